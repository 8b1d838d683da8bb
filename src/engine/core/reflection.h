// What each component class declares once, beside each member: its designer fields, its run-time
// state and the operations other components, content and scripted runs may call by name. Content
// loading, dumps, validation, messages and bindings are all driven from these declarations.
//
//   class Door : public Component {
//    public:
//     WF_COMPONENT(Door);
//     WF_FIELD(float, openTime, range(0, 60)) = 2.0f;  // designer field with its check
//     WF_STATE(bool, isOpen) = false;                   // run-time state, dumped, never read
//     WF_OP(open);                                      // callable by name
//     void open();
//   };
//
// The class's field list is built from these lines in the order they appear. A member whose type
// has no codec does not compile.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/value.h"

namespace wf {

using Json = nlohmann::json;

struct FieldInfo;

// Implemented by the content loader: resolves references inside the file being read and
// collects errors, to which it adds the file, the object path and the field.
class ReadContext {
 public:
  virtual ~ReadContext() = default;
  virtual ObjectHandle findObject(std::string_view ref) = 0;
  virtual bool checkAsset(std::string_view kind, std::string_view path) = 0;
  virtual bool checkTemplate(std::string_view path) = 0;
  virtual void error(const std::string& message) = 0;
};

struct FieldInfo {
  std::string name;
  bool designer = true;
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  std::size_t minCount = 0;
  std::size_t maxCount = std::numeric_limits<std::size_t>::max();
  // One plain function per member, made from the member pointer at compile time.
  bool (*read)(Component&, const Json&, ReadContext&, const FieldInfo&) = nullptr;
  Json (*write)(const Component&) = nullptr;
};

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Value&)> call;
};

struct ClassInfo {
  std::string name;
  const void* typeKey = nullptr;
  int executionOrder = 0;
  std::function<std::unique_ptr<Component>()> create;
  // True for a component of this class or one derived from it.
  bool (*isInstance)(Component&) = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  bool hasUpdate = false;
  bool hasLateUpdate = false;
  bool hasPhysicsStep = false;
  bool hasGui = false;
  // Which component types this class is (or derives from), by cast id: 0 unknown, 1 no, 2 yes.
  // Filled the first time each type is asked for, so typed lookups need no RTTI after that.
  mutable std::vector<std::uint8_t> isA;
  // Index of this class's live registry in a world, once some system asked for one; -1 before.
  mutable int registry = -1;
  // Which trigger and contact hooks the class overrides, one bit each in the order enter, stay,
  // exit of triggers then of contacts: nothing is delivered to a class that hears none.
  std::uint8_t physicsEventHooks = 0;

  const OpInfo* findOp(std::string_view op) const;
  const FieldInfo* findField(std::string_view field) const;
};

template <class T>
const void* typeKeyOf() {
  static const char key = 0;
  return &key;
}

// A small dense number per component type that code looks components up by.
std::size_t nextCastId();
template <class T>
std::size_t castIdOf() {
  static const std::size_t id = nextCastId();
  return id;
}

// ---- field codecs ----------------------------------------------------------------------------

template <class T>
struct FieldCodec;

bool readNumber(const Json& j, double& out, ReadContext& ctx, const FieldInfo& f);

template <>
struct FieldCodec<int> {
  static bool read(const Json& j, int& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const int& v) { return v; }
};
template <>
struct FieldCodec<float> {
  static bool read(const Json& j, float& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const float& v) { return v; }
};
template <>
struct FieldCodec<double> {
  static bool read(const Json& j, double& out, ReadContext& ctx, const FieldInfo& f) {
    return readNumber(j, out, ctx, f);
  }
  static Json write(const double& v) { return v; }
};
template <>
struct FieldCodec<bool> {
  static bool read(const Json& j, bool& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const bool& v) { return v; }
};
template <>
struct FieldCodec<std::string> {
  static bool read(const Json& j, std::string& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const std::string& v) { return v; }
};
template <>
struct FieldCodec<Vec2> {
  static bool read(const Json& j, Vec2& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
  static bool read(const Json& j, Vec3& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Quat> {
  // Euler degrees [x, y, z] or a quaternion [x, y, z, w].
  static bool read(const Json& j, Quat& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const Quat& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
template <>
struct FieldCodec<Color> {
  // [r, g, b], [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
  static bool read(const Json& j, Color& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};
template <>
struct FieldCodec<ObjectHandle> {
  static bool read(const Json& j, ObjectHandle& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const ObjectHandle& v);
};

// The referenced class is looked up among the registered ones when content is read, so a field
// may hold a handle to a class its header only declares.
bool readComponentRef(const Json& j, SlotId& out, ReadContext& ctx, const FieldInfo& f,
                      const void* typeKey);
Json writeComponentRef(SlotId id);

template <class T>
struct FieldCodec<Handle<T>> {
  static bool read(const Json& j, Handle<T>& out, ReadContext& ctx, const FieldInfo& f) {
    SlotId id;
    bool ok = readComponentRef(j, id, ctx, f, typeKeyOf<T>());
    out = Handle<T>(id);
    return ok;
  }
  static Json write(const Handle<T>& v) { return writeComponentRef(v.id()); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static bool read(const Json& j, std::vector<T>& out, ReadContext& ctx, const FieldInfo& f) {
    if (!j.is_array()) {
      ctx.error("expected a list");
      return false;
    }
    if (j.size() < f.minCount || j.size() > f.maxCount) {
      if (f.minCount == f.maxCount) {
        ctx.error("expected " + std::to_string(f.minCount) + " entries, found " +
                  std::to_string(j.size()));
      } else {
        ctx.error("expected at least " + std::to_string(f.minCount) + " entries, found " +
                  std::to_string(j.size()));
      }
      return false;
    }
    out.clear();
    out.resize(j.size());
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i) {
      T item{};
      if (FieldCodec<T>::read(j[i], item, ctx, f)) {
        out[i] = std::move(item);
      } else {
        ok = false;
      }
    }
    return ok;
  }
  static Json write(const std::vector<T>& v) {
    Json a = Json::array();
    for (const auto& item : v)
      a.push_back(FieldCodec<T>::write(item));
    return a;
  }
};

// Empty is null; otherwise the value as its own codec writes it.
template <class T>
struct FieldCodec<std::optional<T>> {
  static bool read(const Json& j, std::optional<T>& out, ReadContext& ctx, const FieldInfo& f) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    T value{};
    if (!FieldCodec<T>::read(j, value, ctx, f)) return false;
    out = std::move(value);
    return true;
  }
  static Json write(const std::optional<T>& v) {
    return v ? FieldCodec<T>::write(*v) : Json(nullptr);
  }
};

// An asset named by its path under content/, checked to exist when content loads.
template <class Tag>
struct AssetRef {
  std::string path;
  bool empty() const { return path.empty(); }
  bool operator==(const AssetRef&) const = default;
};

template <class Tag>
struct FieldCodec<AssetRef<Tag>> {
  static bool read(const Json& j, AssetRef<Tag>& out, ReadContext& ctx, const FieldInfo&) {
    if (j.is_null()) {
      out.path.clear();
      return true;
    }
    if (!j.is_string()) {
      ctx.error(std::string("expected the path of a ") + Tag::kKind);
      return false;
    }
    out.path = j.get<std::string>();
    return out.path.empty() || ctx.checkAsset(Tag::kKind, out.path);
  }
  static Json write(const AssetRef<Tag>& v) {
    return v.path.empty() ? Json(nullptr) : Json(v.path);
  }
};

struct SoundAsset {
  static constexpr const char* kKind = "sound";
};
struct SpriteAsset {
  static constexpr const char* kKind = "sprite";
};
struct ModelAsset {
  static constexpr const char* kKind = "model";
};
struct TextureAsset {
  static constexpr const char* kKind = "texture";
};
struct AnimatorAsset {
  static constexpr const char* kKind = "animator";
};
using SoundRef = AssetRef<SoundAsset>;
using SpriteRef = AssetRef<SpriteAsset>;
using ModelRef = AssetRef<ModelAsset>;
using TextureRef = AssetRef<TextureAsset>;
using AnimatorRef = AssetRef<AnimatorAsset>;

// A template file that can be created at run time.
struct TemplateRef {
  std::string path;
  bool empty() const { return path.empty(); }
  bool operator==(const TemplateRef&) const = default;
};
template <>
struct FieldCodec<TemplateRef> {
  static bool read(const Json& j, TemplateRef& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const TemplateRef& v) { return v.path.empty() ? Json(nullptr) : Json(v.path); }
};

// ---- operations ------------------------------------------------------------------------------

template <class A>
struct ArgTraits;
template <>
struct ArgTraits<int> {
  static constexpr ArgKind kind = ArgKind::Int;
  static int from(const Value& v) { return valueAsInt(v).value_or(0); }
};
template <>
struct ArgTraits<float> {
  static constexpr ArgKind kind = ArgKind::Float;
  static float from(const Value& v) { return valueAsFloat(v).value_or(0.0f); }
};
template <>
struct ArgTraits<bool> {
  static constexpr ArgKind kind = ArgKind::Bool;
  static bool from(const Value& v) { return valueAsBool(v).value_or(false); }
};
template <>
struct ArgTraits<std::string> {
  static constexpr ArgKind kind = ArgKind::String;
  static std::string from(const Value& v) { return valueAsString(v).value_or(std::string()); }
};
template <>
struct ArgTraits<ObjectHandle> {
  static constexpr ArgKind kind = ArgKind::Object;
  static ObjectHandle from(const Value& v) { return valueAsObject(v).value_or(ObjectHandle()); }
};

bool argFits(ArgKind wanted, const Value& given);

template <class M>
struct MemberOf;
template <class C, class F>
struct MemberOf<F C::*> {
  using Class = C;
  using Type = F;
};

template <auto Member>
bool readMember(Component& c, const Json& j, ReadContext& ctx, const FieldInfo& f) {
  using M = MemberOf<decltype(Member)>;
  return FieldCodec<typename M::Type>::read(j, static_cast<typename M::Class&>(c).*Member, ctx, f);
}
template <auto Member>
Json writeMember(const Component& c) {
  using M = MemberOf<decltype(Member)>;
  return FieldCodec<typename M::Type>::write(static_cast<const typename M::Class&>(c).*Member);
}

template <class T>
class FieldBuilder {
 public:
  explicit FieldBuilder(FieldInfo& info) : info_(info) {}
  FieldBuilder& range(double min, double max) {
    info_.min = min;
    info_.max = max;
    return *this;
  }
  FieldBuilder& atLeast(double min) {
    info_.min = min;
    return *this;
  }
  // Lists the code indexes into: exactly n entries, or at least n.
  FieldBuilder& count(std::size_t n) {
    info_.minCount = info_.maxCount = n;
    return *this;
  }
  FieldBuilder& minCount(std::size_t n) {
    info_.minCount = n;
    return *this;
  }

 private:
  FieldInfo& info_;
};

template <class T>
class Describe {
 public:
  explicit Describe(ClassInfo& info) : info_(info) {}

  // Member is a pointer to a member of T or of one of its bases.
  template <auto Member>
  FieldBuilder<T> field(std::string name) {
    return add<Member>(std::move(name), true);
  }
  template <auto Member>
  FieldBuilder<T> state(std::string name) {
    return add<Member>(std::move(name), false);
  }

  template <class R>
  Describe& op(std::string name, R (T::*fn)()) {
    OpInfo op{name, ArgKind::None, {}};
    op.call = [fn, name](Component& c, const Value&) {
      auto& self = static_cast<T&>(c);
      if constexpr (std::is_same_v<R, Routine>) {
        self.startRoutine(name, (self.*fn)());
      } else {
        (self.*fn)();
      }
    };
    info_.ops.push_back(std::move(op));
    return *this;
  }
  template <class R, class A>
  Describe& op(std::string name, R (T::*fn)(A)) {
    using Arg = std::remove_cvref_t<A>;
    OpInfo op{name, ArgTraits<Arg>::kind, {}};
    op.call = [fn, name](Component& c, const Value& v) {
      auto& self = static_cast<T&>(c);
      if constexpr (std::is_same_v<R, Routine>) {
        self.startRoutine(name, (self.*fn)(ArgTraits<Arg>::from(v)));
      } else {
        (self.*fn)(ArgTraits<Arg>::from(v));
      }
    };
    info_.ops.push_back(std::move(op));
    return *this;
  }

 private:
  template <auto Member>
  FieldBuilder<T> add(std::string name, bool designer) {
    static_assert(std::is_base_of_v<typename MemberOf<decltype(Member)>::Class, T>);
    FieldInfo f;
    f.name = std::move(name);
    f.designer = designer;
    f.read = &readMember<Member>;
    f.write = &writeMember<Member>;
    info_.fields.push_back(std::move(f));
    return FieldBuilder<T>(info_.fields.back());
  }

  ClassInfo& info_;
};

// ---- declarations beside the members ---------------------------------------------------------

// True when a field of type F can be read from content and written to a dump.
template <class F>
struct HasCodec {
  static constexpr bool value =
      requires(const F& v, F& out, const Json& j, ReadContext& ctx, const FieldInfo& f) {
    { FieldCodec<F>::write(v) } -> std::convertible_to<Json>;
    { FieldCodec<F>::read(j, out, ctx, f) } -> std::same_as<bool>;
  };
};
template <class F>
struct HasCodec<std::vector<F>> : HasCodec<F> {};
template <class F>
struct HasCodec<std::optional<F>> : HasCodec<F> {};
template <class F>
inline constexpr bool kHasCodec = HasCodec<F>::value;

namespace reflect {
// The member lines of a class are numbered by overload ranking: each line asks which `wfCount`
// declared so far takes the highest rank, and declares the next one. Class scope sees only the
// lines above, so the numbers follow the order of declaration.
inline constexpr int kMaxMembers = 400;
template <int N>
struct Rank : Rank<N - 1> {};
template <>
struct Rank<0> {};
template <int N>
struct Index {
  static constexpr int value = N;
};
template <class C, class Sig>
struct MemberFnOf;
template <class C, class R, class... A>
struct MemberFnOf<C, R(A...)> {
  using type = R (C::*)(A...);
};
}  // namespace reflect

// Walks the member lines of a class, in order, into its ClassInfo.
struct ClassAccess {
  template <class T>
  static void describe(ClassInfo& info) {
    if constexpr (requires { T::kExecutionOrder; }) info.executionOrder = T::kExecutionOrder;
    if constexpr (requires { typename T::WfBase; }) {
      // The base's members write through a view of the base, the type that declares them.
      Describe<typename T::WfBase> base(info);
      members<typename T::WfBase>(base);
    }
    Describe<T> d(info);
    members<T>(d);
    static_assert(
        !requires { T::describe(d); },
        "declare members beside them with WF_FIELD, WF_STATE and WF_OP, not in describe");
  }

 private:
  template <class T>
  static constexpr int memberCount() {
    if constexpr (requires { T::wfCount(reflect::Rank<0>{}); }) {
      return decltype(T::wfCount(reflect::Rank<reflect::kMaxMembers>{}))::value;
    } else {
      return 0;
    }
  }
  template <class T, class D>
  static void members(D& d) {
    static_assert(memberCount<T>() < reflect::kMaxMembers, "too many members in one class");
    walk<T>(d, std::make_integer_sequence<int, memberCount<T>()>{});
  }
  template <class T, class D, int... I>
  static void walk(D& d, std::integer_sequence<int, I...>) {
    (T::wfMember(d, reflect::Index<I>{}), ...);
  }
};

// First in the public section of a component class: its class name for content and the start of
// its member lines. WF_COMPONENT_AS names it differently from the C++ class.
#define WF_COMPONENT(Cls) WF_COMPONENT_AS(Cls, #Cls)
#define WF_COMPONENT_AS(Cls, Name)                     \
  static constexpr std::string_view kClassName = Name; \
  WF_MEMBERS_OF(Cls)
// A class that declares members for the classes derived from it (which say WF_BASE).
#define WF_MEMBERS_OF(Cls)         \
  using WfSelf = Cls;              \
  friend struct ::wf::ClassAccess; \
  static ::wf::reflect::Index<0> wfCount(::wf::reflect::Rank<0>)
// The derived class's list starts with the base's members.
#define WF_BASE(Base) using WfBase = Base
// Execution order among classes for every per-frame hook; lower runs first.
#define WF_ORDER(n) static constexpr int kExecutionOrder = n

#define WF_MEMBER_LINE_(member, ...)                                               \
  static constexpr int wfIndex_##member =                                          \
      decltype(wfCount(::wf::reflect::Rank<::wf::reflect::kMaxMembers>{}))::value; \
  static ::wf::reflect::Index<wfIndex_##member + 1> wfCount(                       \
      ::wf::reflect::Rank<wfIndex_##member + 1>);                                  \
  template <class WfDescribe>                                                      \
  static void wfMember(WfDescribe& wfD, ::wf::reflect::Index<wfIndex_##member>) {  \
    __VA_ARGS__;                                                                   \
  }

// A designer field: read from content, validated, dumped. Checks follow the member name:
// range(min, max), atLeast(min), count(n), minCount(n). The line ends in the member's
// declarator, so an initializer follows: `WF_FIELD(float, speed, atLeast(0)) = 4;`.
#define WF_FIELD(Type, member, ...) WF_FIELD_AS(#member, Type, member __VA_OPT__(, ) __VA_ARGS__)
#define WF_FIELD_AS(name, Type, member, ...) \
  WF_DECLARE_(field, name, Type, member __VA_OPT__(, ) __VA_ARGS__)
// Run-time state: dumped and shown, never read from content.
#define WF_STATE(Type, member, ...) WF_STATE_AS(#member, Type, member __VA_OPT__(, ) __VA_ARGS__)
#define WF_STATE_AS(name, Type, member, ...) \
  WF_DECLARE_(state, name, Type, member __VA_OPT__(, ) __VA_ARGS__)
#define WF_DECLARE_(kind, name, Type, member, ...)                                             \
  WF_MEMBER_LINE_(member, wfD.template kind<&WfSelf::member>(name) __VA_OPT__(.__VA_ARGS__))   \
  static_assert(::wf::kHasCodec<Type>, "no field codec reads or writes the type of " #member); \
  Type member

// An operation content, messages and scripted runs may call by name; goes beside the function.
// WF_OP_SIG picks one of overloaded functions: WF_OP_SIG(play, void(float)).
#define WF_OP(member) WF_OP_AS(#member, member)
#define WF_OP_AS(name, member)                           \
  WF_MEMBER_LINE_(member, wfD.op(name, &WfSelf::member)) \
  static_assert(true)
#define WF_OP_SIG(member, Sig)                                                                    \
  WF_MEMBER_LINE_(                                                                                \
      member, wfD.op(#member, static_cast<typename ::wf::reflect::MemberFnOf<WfSelf, Sig>::type>( \
                                  &WfSelf::member)))                                              \
  static_assert(true)

// ---- the registry of component classes -------------------------------------------------------

class ClassRegistry {
 public:
  static ClassRegistry& global();

  // T declares its class name and members with the WF_ macros above.
  template <class T>
  const ClassInfo& add() {
    if (const ClassInfo* existing = find(T::kClassName)) return *existing;
    auto info = std::make_unique<ClassInfo>();
    info->name = std::string(T::kClassName);
    info->typeKey = typeKeyOf<T>();
    info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info->isInstance = [](Component& c) { return componentCast<T>(&c) != nullptr; };
    using Base = void (Component::*)();
    info->hasUpdate = !std::is_same_v<decltype(&T::onUpdate), Base>;
    info->hasLateUpdate = !std::is_same_v<decltype(&T::onLateUpdate), Base>;
    info->hasPhysicsStep = !std::is_same_v<decltype(&T::onPhysicsStep), Base>;
    info->hasGui = !std::is_same_v<decltype(&T::onGui), Base>;
    using TriggerHook = void (Component::*)(Collider&);
    using ContactHook = void (Component::*)(const Contact&);
    info->physicsEventHooks =
        static_cast<std::uint8_t>(!std::is_same_v<decltype(&T::onTriggerEnter), TriggerHook> << 0 |
                                  !std::is_same_v<decltype(&T::onTriggerStay), TriggerHook> << 1 |
                                  !std::is_same_v<decltype(&T::onTriggerExit), TriggerHook> << 2 |
                                  !std::is_same_v<decltype(&T::onContactEnter), ContactHook> << 3 |
                                  !std::is_same_v<decltype(&T::onContactStay), ContactHook> << 4 |
                                  !std::is_same_v<decltype(&T::onContactExit), ContactHook> << 5);
    ClassAccess::describe<T>(*info);
    return insert(std::move(info));
  }

  // A folder's whole list in one call.
  template <class... T>
  void addAll() {
    (add<T>(), ...);
  }

  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* findByKey(const void* typeKey) const;
  template <class T>
  const ClassInfo& of() {
    return add<T>();
  }
  const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }

 private:
  const ClassInfo& insert(std::unique_ptr<ClassInfo> info);
  std::vector<std::unique_ptr<ClassInfo>> classes_;
};

// ---- typed component access ------------------------------------------------------------------

// Every component class derives from Component alone, so a yes from the class's table makes the
// static cast exact; the one dynamic_cast per (class, type) pair fills that table.
template <class T>
T* componentCast(Component* c) {
  if (!c) return nullptr;
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    const ClassInfo& info = c->classInfo();
    if (info.typeKey == typeKeyOf<T>()) return static_cast<T*>(c);
    const std::size_t id = castIdOf<T>();
    if (id >= info.isA.size()) info.isA.resize(id + 1, 0);
    if (info.isA[id] == 0) info.isA[id] = dynamic_cast<T*>(c) ? 2 : 1;
    return info.isA[id] == 2 ? static_cast<T*>(c) : nullptr;
  }
}

template <class T>
T* Handle<T>::get() const {
  static_assert(std::is_base_of_v<Component, T>);
  if (!id_.valid()) return nullptr;
  return componentCast<T>(resolveComponent(id_));
}

template <class T>
Handle<T>::Handle(const T& component) : id_(component.id()) {}

template <class T>
T* SceneObject::getComponent() const {
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (T* t = componentCast<T>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (T* t = componentCast<T>(c.get())) out.push_back(t);
  }
  return out;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = getComponent<T>()) return t;
  for (SceneObject* child : transform_.children()) {
    if (T* t = child->getComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  getComponentsInChildren(out, includeInactive);
  return out;
}

template <class T>
void SceneObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (T* t = componentCast<T>(c.get())) out.push_back(t);
  }
  for (SceneObject* child : transform_.children())
    child->getComponentsInChildren(out, includeInactive);
}

template <class T>
T* SceneObject::getComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->transform_.parent()) {
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
T& SceneObject::addComponent() {
  const ClassInfo& info = ClassRegistry::global().add<T>();
  return static_cast<T&>(*addComponent(info.name));
}

}  // namespace wf

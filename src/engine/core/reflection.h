// What each component class declares once: its designer fields, its run-time state and the
// operations other components, content and scripted runs may call by name. Content loading,
// dumps, validation, messages and bindings are all driven from this one declaration.
//
//   static void describe(Describe<Door>& d) {
//     d.field("openTime", &Door::openTime).range(0, 60);
//     d.state("isOpen", &Door::isOpen);
//     d.op("open", &Door::open);
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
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
  std::function<bool(Component&, const Json&, ReadContext&, const FieldInfo&)> read;
  std::function<Json(const Component&)> write;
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

bool readComponentRef(const Json& j, SlotId& out, ReadContext& ctx, const FieldInfo& f,
                      const void* typeKey, std::string_view className,
                      Component* (*pick)(SceneObject&));
Json writeComponentRef(SlotId id);

template <class T>
struct FieldCodec<Handle<T>> {
  static bool read(const Json& j, Handle<T>& out, ReadContext& ctx, const FieldInfo& f) {
    SlotId id;
    bool ok = readComponentRef(j, id, ctx, f, typeKeyOf<T>(), T::kClassName,
                               [](SceneObject& o) -> Component* { return o.getComponent<T>(); });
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

  // Execution order among classes for every per-frame hook; lower runs first.
  Describe& order(int executionOrder) {
    info_.executionOrder = executionOrder;
    return *this;
  }

  template <class F>
  FieldBuilder<T> field(std::string name, F T::*member) {
    return add(std::move(name), member, true);
  }
  template <class F>
  FieldBuilder<T> state(std::string name, F T::*member) {
    return add(std::move(name), member, false);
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
  template <class F>
  FieldBuilder<T> add(std::string name, F T::*member, bool designer) {
    FieldInfo f;
    f.name = std::move(name);
    f.designer = designer;
    f.read = [member](Component& c, const Json& j, ReadContext& ctx, const FieldInfo& fi) {
      return FieldCodec<F>::read(j, static_cast<T&>(c).*member, ctx, fi);
    };
    f.write = [member](const Component& c) {
      return FieldCodec<F>::write(static_cast<const T&>(c).*member);
    };
    info_.fields.push_back(std::move(f));
    return FieldBuilder<T>(info_.fields.back());
  }

  ClassInfo& info_;
};

// ---- the registry of component classes -------------------------------------------------------

class ClassRegistry {
 public:
  static ClassRegistry& global();

  // T needs `static constexpr std::string_view kClassName` and `static void
  // describe(Describe<T>&)`.
  template <class T>
  const ClassInfo& add() {
    if (const ClassInfo* existing = find(T::kClassName)) return *existing;
    auto info = std::make_unique<ClassInfo>();
    info->name = std::string(T::kClassName);
    info->typeKey = typeKeyOf<T>();
    info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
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
    Describe<T> d(*info);
    T::describe(d);
    return insert(std::move(info));
  }

  const ClassInfo* find(std::string_view name) const;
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
  if (!includeInactive && !activeInHierarchy_) return out;
  auto mine = getComponents<T>();
  out.insert(out.end(), mine.begin(), mine.end());
  for (SceneObject* child : transform_.children()) {
    auto theirs = child->getComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), theirs.begin(), theirs.end());
  }
  return out;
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

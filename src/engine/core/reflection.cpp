/*
 * Turns JSON values into component fields and back, and keeps the list of classes those fields
 * belong to. A field's read function, made from its member pointer, ends in the codec for its
 * type, which checks the JSON and returns false for what it refuses, with messages going to the
 * ReadContext. Codecs for object and component references ask that context for the object.
 * Component references also search the global registry, so a class must be registered before a
 * non-null reference to it can be read.
 */
#include "engine/core/reflection.h"

#include <cmath>
#include <limits>

#include "engine/core/world.h"

namespace wf {

const OpInfo* ClassInfo::findOp(std::string_view op) const {
  for (const auto& o : ops) {
    if (o.name == op) return &o;
  }
  return nullptr;
}

const FieldInfo* ClassInfo::findField(std::string_view field) const {
  for (const auto& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

// Ids count up from 0 in the order types are first asked for, which lets componentCast use them as
// indexes into ClassInfo::isA. They can differ between runs, so they must not be stored.
std::size_t nextCastId() {
  static std::size_t next = 0;
  return next++;
}

ClassRegistry& ClassRegistry::global() {
  static ClassRegistry registry;
  return registry;
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
  for (const auto& c : classes_) {
    if (c->name == name) return c.get();
  }
  return nullptr;
}

// Compares addresses: typeKeyOf<T>() yields one distinct static per type, so no name is needed.
const ClassInfo* ClassRegistry::findByKey(const void* typeKey) const {
  for (const auto& c : classes_) {
    if (c->typeKey == typeKey) return c.get();
  }
  return nullptr;
}

// The list holds pointers, so its growth moves no ClassInfo and references handed out earlier stay
// valid. Duplicate names are turned away in add(), not here.
const ClassInfo& ClassRegistry::insert(std::unique_ptr<ClassInfo> info) {
  classes_.push_back(std::move(info));
  return *classes_.back();
}

bool argFits(ArgKind wanted, const Value& given) {
  switch (wanted) {
    case ArgKind::None:
      return std::holds_alternative<std::monostate>(given);
    case ArgKind::Int:
      return valueAsInt(given).has_value();
    case ArgKind::Float:
      return valueAsFloat(given).has_value();
    case ArgKind::Bool:
      return valueAsBool(given).has_value();
    case ArgKind::String:
      return valueAsString(given).has_value();
    case ArgKind::Object:
      return valueAsObject(given).has_value();
  }
  return false;
}

// ---- codecs ------------------------------------------------------------------------------------

namespace {
// std::to_string gives six decimals, so trailing zeros and then a bare point are cut: 60 goes from
// "60.000000" through "60." to "60", and 0.5 ends as "0.5". An open bound prints as "inf", which
// has nothing to cut.
std::string rangeText(const FieldInfo& f) {
  auto num = [](double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  return "[" + num(f.min) + ", " + num(f.max) + "]";
}

// Entries are stored one by one, so a failure can leave `out` partly filled. The callers pass a
// local array and copy it to the field only on success.
bool readFloats(const Json& j, float* out, std::size_t n, ReadContext& ctx, const char* what) {
  if (!j.is_array() || j.size() != n) {
    ctx.error(std::string("expected ") + what);
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) {
      ctx.error(std::string("expected ") + what);
      return false;
    }
    const double d = j[i].get<double>();
    // Tested before the cast, because converting a double beyond float's range is undefined.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
      ctx.error("value " + j[i].dump() + " is outside the range of a float");
      return false;
    }
    out[i] = static_cast<float>(d);
  }
  return true;
}
}  // namespace

// Both bounds are inclusive, and a field without a range has infinite ones, which let every finite
// number through. `out` is assigned before the checks, so its value counts only when the result is
// true.
bool readNumber(const Json& j, double& out, ReadContext& ctx, const FieldInfo& f) {
  if (!j.is_number()) {
    ctx.error("expected a number, found " + std::string(j.type_name()));
    return false;
  }
  out = j.get<double>();
  if (!std::isfinite(out)) {
    ctx.error("value is not a finite number");
    return false;
  }
  if (out < f.min || out > f.max) {
    ctx.error("value " + j.dump() + " is outside " + rangeText(f));
    return false;
  }
  return true;
}

bool FieldCodec<int>::read(const Json& j, int& out, ReadContext& ctx, const FieldInfo& f) {
  // The test is on how the JSON stores the number, so 3.0 is refused like 3.5.
  if (!j.is_number_integer()) {
    ctx.error("expected a whole number, found " +
              std::string(j.is_number() ? "a fraction" : j.type_name()));
    return false;
  }
  double d;
  if (!readNumber(j, d, ctx, f)) return false;
  // A double holds every 32-bit whole number exactly, so the limits are precise: 2147483647 passes
  // and 2147483648 is refused before the cast.
  if (d < -2147483648.0 || d > 2147483647.0) {
    ctx.error("value " + j.dump() + " is outside the range of a 32-bit whole number");
    return false;
  }
  out = static_cast<int>(d);
  return true;
}

bool FieldCodec<float>::read(const Json& j, float& out, ReadContext& ctx, const FieldInfo& f) {
  double d;
  if (!readNumber(j, d, ctx, f)) return false;
  // Finite as a double is not enough: past float's range the game would run on infinity.
  if (std::fabs(d) > std::numeric_limits<float>::max()) {
    ctx.error("value " + j.dump() + " is outside the range of a float");
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

bool FieldCodec<bool>::read(const Json& j, bool& out, ReadContext& ctx, const FieldInfo&) {
  if (!j.is_boolean()) {
    ctx.error("expected true or false, found " + std::string(j.type_name()));
    return false;
  }
  out = j.get<bool>();
  return true;
}

bool FieldCodec<std::string>::read(const Json& j, std::string& out, ReadContext& ctx,
                                   const FieldInfo&) {
  if (!j.is_string()) {
    ctx.error("expected a text, found " + std::string(j.type_name()));
    return false;
  }
  out = j.get<std::string>();
  return true;
}

bool FieldCodec<Vec2>::read(const Json& j, Vec2& out, ReadContext& ctx, const FieldInfo&) {
  float v[2];
  if (!readFloats(j, v, 2, ctx, "[x, y]")) return false;
  out = {v[0], v[1]};
  return true;
}

bool FieldCodec<Vec3>::read(const Json& j, Vec3& out, ReadContext& ctx, const FieldInfo&) {
  float v[3];
  if (!readFloats(j, v, 3, ctx, "[x, y, z]")) return false;
  out = {v[0], v[1], v[2]};
  return true;
}

bool FieldCodec<Quat>::read(const Json& j, Quat& out, ReadContext& ctx, const FieldInfo&) {
  // Four entries mean a quaternion, brought to unit length here. Any other shape falls through to
  // the Euler reading, whose error message names both forms.
  if (j.is_array() && j.size() == 4) {
    float v[4];
    if (!readFloats(j, v, 4, ctx, "[x, y, z, w]")) return false;
    out = Quat{v[0], v[1], v[2], v[3]}.normalized();
    return true;
  }
  float v[3];
  if (!readFloats(j, v, 3, ctx, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]")) {
    return false;
  }
  out = Quat::euler({v[0], v[1], v[2]});
  return true;
}

bool FieldCodec<Color>::read(const Json& j, Color& out, ReadContext& ctx, const FieldInfo&) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // Only odd lengths pass, so after the '#' the digits always form whole pairs.
    if (s.size() != 7 && s.size() != 9) {
      ctx.error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
      return false;
    }
    // Alpha stays 1 when the text has only three pairs.
    float parts[4] = {1, 1, 1, 1};
    // For "#ff8000", i = 0 reads "ff" into parts[0] as 1, i = 2 reads "80" as 128/255, about
    // 0.502, and i = 4 reads "00" as 0. At i = 6 the loop ends.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      int hi = hex(s[i + 1]), lo = i + 2 < s.size() ? hex(s[i + 2]) : -1;
      if (s[0] != '#' || hi < 0 || lo < 0) {
        ctx.error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        return false;
      }
      parts[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
  }
  float v[4] = {1, 1, 1, 1};
  // Anything but a list counts as length 0 and so gets the same error as a wrong length. The check
  // also keeps n within v.
  std::size_t n = j.is_array() ? j.size() : 0;
  if (n != 3 && n != 4) {
    ctx.error("expected a colour [r, g, b] or [r, g, b, a]");
    return false;
  }
  if (!readFloats(j, v, n, ctx, "a colour [r, g, b] or [r, g, b, a]")) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

bool FieldCodec<ObjectHandle>::read(const Json& j, ObjectHandle& out, ReadContext& ctx,
                                    const FieldInfo&) {
  if (j.is_null()) {
    out = {};
    return true;
  }
  if (!j.is_string()) {
    ctx.error("expected an object reference (a path or \"#id\")");
    return false;
  }
  // Assigned before the test, so a failed lookup leaves the field empty rather than with its old
  // target.
  out = ctx.findObject(j.get<std::string>());
  if (!out) {
    ctx.error("no object \"" + j.get<std::string>() + "\" in this file");
    return false;
  }
  return true;
}

Json FieldCodec<ObjectHandle>::write(const ObjectHandle& v) {
  SceneObject* o = v.get();
  return o ? Json(o->path()) : Json(nullptr);
}

bool readComponentRef(const Json& j, SlotId& out, ReadContext& ctx, const FieldInfo&,
                      const void* typeKey) {
  // Cleared first, so null and every failure leave an empty reference.
  out = {};
  const ClassInfo* target = ClassRegistry::global().findByKey(typeKey);
  std::string className = target ? target->name : std::string("component of an unregistered class");
  if (j.is_null()) return true;
  if (!j.is_string()) {
    ctx.error("expected a reference to an object with a " + std::string(className));
    return false;
  }
  ObjectHandle h = ctx.findObject(j.get<std::string>());
  if (!h) {
    ctx.error("no object \"" + j.get<std::string>() + "\" in this file");
    return false;
  }
  Component* c = nullptr;
  // An unregistered class has no isInstance to ask, so `c` stays null and the error below reports
  // it.
  if (target) {
    for (Component* candidate : h->getComponents<Component>()) {
      // Accepts derived classes too. With several matches the first in the object's component
      // order wins.
      if (target->isInstance(*candidate)) {
        c = candidate;
        break;
      }
    }
  }
  if (!c) {
    ctx.error("object \"" + j.get<std::string>() + "\" has no " + std::string(className));
    return false;
  }
  out = c->id();
  return true;
}

// Writes the path of the object holding the component, or null when the id no longer resolves.
Json writeComponentRef(SlotId id) {
  Component* c = resolveComponent(id);
  return c ? Json(c->object().path()) : Json(nullptr);
}

bool FieldCodec<TemplateRef>::read(const Json& j, TemplateRef& out, ReadContext& ctx,
                                   const FieldInfo&) {
  if (j.is_null()) {
    out.path.clear();
    return true;
  }
  if (!j.is_string()) {
    ctx.error("expected the path of a template");
    return false;
  }
  out.path = j.get<std::string>();
  // The path is kept even if this check fails. An empty text is checked as well; only null skips
  // it.
  return ctx.checkTemplate(out.path);
}

}  // namespace wf

/*
 * Converts light, fog, shape and material fields to and from JSON, tracks enabled lights, cameras
 * and mesh renderers, and gives access to a renderer's materials. onEnable and onDisable add a
 * component to its type's registry and remove it, and the static lookups search that registry.
 * Material setters go through writable, which may create the first material; getters go through
 * materialFor, which falls back to the last material or a default one.
 */
#include "engine/scene/scene_components.h"

#include <algorithm>
#include <array>

#include "engine/scene/enum_codec.h"
#include "engine/scene/live_list.h"

namespace wf {
namespace {

// The codecs use these tables for both reading and writing, so a renamed entry no longer matches
// values saved under its old name.
constexpr std::array<EnumName<LightType>, 3> kLightTypes{{{"directional", LightType::Directional},
                                                          {"point", LightType::Point},
                                                          {"spot", LightType::Spot}}};
constexpr std::array<EnumName<FogMode>, 3> kFogModes{{{"linear", FogMode::Linear},
                                                      {"exponential", FogMode::Exponential},
                                                      {"exp2", FogMode::ExponentialSquared}}};
constexpr std::array<EnumName<MeshPrimitive>, 6> kShapes{{{"none", MeshPrimitive::None},
                                                          {"box", MeshPrimitive::Box},
                                                          {"sphere", MeshPrimitive::Sphere},
                                                          {"capsule", MeshPrimitive::Capsule},
                                                          {"cylinder", MeshPrimitive::Cylinder},
                                                          {"plane", MeshPrimitive::Plane}}};

// One list per component type, created on first use, so it exists however early a component
// registers.
template <class T>
LiveList<T>& registry() {
  static LiveList<T> list;
  return list;
}

}  // namespace

// ---- codecs ----------------------------------------------------------------------------------

bool FieldCodec<LightType>::read(const Json& j, LightType& out, ReadContext& ctx,
                                 const FieldInfo&) {
  return readEnum<LightType>(j, out, ctx, kLightTypes);
}
Json FieldCodec<LightType>::write(const LightType& v) {
  return writeEnum<LightType>(v, kLightTypes);
}
bool FieldCodec<FogMode>::read(const Json& j, FogMode& out, ReadContext& ctx, const FieldInfo&) {
  return readEnum<FogMode>(j, out, ctx, kFogModes);
}
Json FieldCodec<FogMode>::write(const FogMode& v) {
  return writeEnum<FogMode>(v, kFogModes);
}
bool FieldCodec<MeshPrimitive>::read(const Json& j, MeshPrimitive& out, ReadContext& ctx,
                                     const FieldInfo&) {
  // null means no shape and is what write produces for None; kShapes also has a text form for it.
  if (j.is_null()) {
    out = MeshPrimitive::None;
    return true;
  }
  return readEnum<MeshPrimitive>(j, out, ctx, kShapes);
}
Json FieldCodec<MeshPrimitive>::write(const MeshPrimitive& v) {
  return v == MeshPrimitive::None ? Json(nullptr) : writeEnum<MeshPrimitive>(v, kShapes);
}

// Absent keys leave their values in out as they were. A bad key makes the result false but does
// not end the loop, so good keys are still stored. Each nested read stands before "&& ok" so that
// it runs even after an earlier failure.
bool FieldCodec<Material>::read(const Json& j, Material& out, ReadContext& ctx,
                                const FieldInfo& f) {
  if (!j.is_object()) {
    ctx.error("expected a material {\"color\", \"texture\", \"alpha\", \"cutoff\"}");
    return false;
  }
  bool ok = true;
  for (const auto& [key, value] : j.items()) {
    if (key == "color") {
      ok = FieldCodec<Color>::read(value, out.color, ctx, f) && ok;
    } else if (key == "texture") {
      ok = FieldCodec<TextureRef>::read(value, out.texture, ctx, f) && ok;
    } else if (key == "alpha") {
      double a = 1;
      if (readNumber(value, a, ctx, f) && a >= 0 && a <= 1) {
        out.alpha = static_cast<float>(a);
      } else {
        // A value of 1.5 gets the range message and leaves out.alpha unchanged; a string fails
        // too, but without a message about the range.
        if (value.is_number()) ctx.error("material alpha must be within [0, 1]");
        ok = false;
      }
    } else if (key == "cutoff") {
      double c = 0;
      if (readNumber(value, c, ctx, f) && c >= 0 && c <= 1) {
        out.cutoff = static_cast<float>(c);
      } else {
        if (value.is_number()) ctx.error("material cutoff must be within [0, 1]");
        ok = false;
      }
    } else {
      ctx.error("unknown material key \"" + key + "\"");
      ok = false;
    }
  }
  return ok;
}
Json FieldCodec<Material>::write(const Material& v) {
  return Json{{"color", FieldCodec<Color>::write(v.color)},
              {"texture", FieldCodec<TextureRef>::write(v.texture)},
              {"alpha", v.alpha},
              {"cutoff", v.cutoff}};
}

// ---- Light -----------------------------------------------------------------------------------

std::vector<Light*> Light::allLights() {
  return registry<Light>().live();
}
Light* Light::firstDirectional() {
  return registry<Light>().findFirst(
      [](const Light& l) { return l.type == LightType::Directional; });
}
void Light::onEnable() {
  registry<Light>().add(*this);
}
void Light::onDisable() {
  registry<Light>().remove(*this);
}

// ---- Camera ----------------------------------------------------------------------------------

Camera* Camera::main() {
  return registry<Camera>().findFirst(
      [](const Camera& c) { return c.object().compareTag("MainCamera"); });
}
std::vector<Camera*> Camera::allCameras() {
  // The sort works on a local copy, so the registry keeps its order. Lower depth comes first, and
  // cameras of equal depth stay in registry order.
  auto cams = registry<Camera>().live();
  std::stable_sort(cams.begin(), cams.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cams;
}
void Camera::onEnable() {
  registry<Camera>().add(*this);
}
void Camera::onDisable() {
  registry<Camera>().remove(*this);
}

// ---- MeshRenderer ----------------------------------------------------------------------------

std::vector<MeshRenderer*> MeshRenderer::allRenderers() {
  return registry<MeshRenderer>().live();
}
void MeshRenderer::onEnable() {
  registry<MeshRenderer>().add(*this);
}
void MeshRenderer::onDisable() {
  registry<MeshRenderer>().remove(*this);
}

// Finds the material a setter may change, or null when there is none. An empty list gains a
// default material for index 0, but index 1 on an empty list gives null and adds nothing. The
// pointer leads into the vector, so use it before materials changes size.
Material* MeshRenderer::writable(int materialIndex) {
  if (materialIndex < 0) return nullptr;
  if (materials.empty() && materialIndex == 0) materials.emplace_back();
  if (static_cast<std::size_t>(materialIndex) >= materials.size()) return nullptr;
  return &materials[materialIndex];
}

bool MeshRenderer::setColor(std::string_view property, Color value, int materialIndex) {
  // Both names set the same colour. The name is checked before writable runs, so an unknown one
  // cannot add a material.
  if (property != "_Color" && property != "_TintColor") return false;
  Material* m = writable(materialIndex);
  if (!m) return false;
  m->color = value;
  return true;
}

bool MeshRenderer::setFloat(std::string_view property, float value, int materialIndex) {
  if (property != "_Alpha") return false;
  Material* m = writable(materialIndex);
  if (!m) return false;
  // Out-of-range values are clamped here, so 1.5 becomes 1, whereas the JSON reader refuses them.
  m->alpha = clamp01(value);
  return true;
}

bool MeshRenderer::setTexture(std::string_view property, const TextureRef& value,
                              int materialIndex) {
  if (property != "_MainTex") return false;
  Material* m = writable(materialIndex);
  if (!m) return false;
  m->texture = value;
  return true;
}

// The property name is ignored. With two materials, index 5 reads the second one, though setColor
// returns false for that index.
Color MeshRenderer::getColor(std::string_view, int materialIndex) const {
  return materialFor(materialIndex).color;
}

float MeshRenderer::getFloat(std::string_view, int materialIndex) const {
  return materialFor(materialIndex).alpha;
}

Material MeshRenderer::materialFor(int part) const {
  // The negative test must come before the conversion to size_t, where -1 would become a huge
  // number and pick the last material. Parts beyond the list share its last entry: with two
  // materials, part 4 gets index 1.
  if (materials.empty() || part < 0) return {};
  return materials[std::min<std::size_t>(part, materials.size() - 1)];
}

// ---- render settings -------------------------------------------------------------------------

RenderSettings& RenderSettings::active() {
  static RenderSettings settings;
  return settings;
}

// Fills a separate RenderSettings and leaves active() untouched. A setting not copied here would
// keep its default value in the result.
RenderSettings RenderSettingsSource::values() const {
  RenderSettings s;
  s.fog = fog;
  s.fogMode = fogMode;
  s.fogColor = fogColor;
  s.fogDensity = fogDensity;
  s.fogStartDistance = fogStartDistance;
  s.fogEndDistance = fogEndDistance;
  s.ambientLight = ambientLight;
  s.skyColor = skyColor;
  s.skyTexture = skyTexture;
  return s;
}

}  // namespace wf

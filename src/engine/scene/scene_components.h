// What the renderer draws and how: lights, cameras, mesh renderers and the scene-wide render
// settings (fog, ambient light, sky). These are data; the renderer reads them each frame.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/scene/primitive_mesh.h"

namespace wf {

enum class LightType { Directional, Point, Spot };
enum class FogMode { Linear, Exponential, ExponentialSquared };

template <>
struct FieldCodec<LightType> {
  static bool read(const Json& j, LightType& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const LightType& v);
};
template <>
struct FieldCodec<FogMode> {
  // "linear" | "exponential" | "exp2"
  static bool read(const Json& j, FogMode& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const FogMode& v);
};
template <>
struct FieldCodec<MeshPrimitive> {
  // "box" | "sphere" | "capsule" | "cylinder" | "plane"; null or "none" for no primitive
  static bool read(const Json& j, MeshPrimitive& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const MeshPrimitive& v);
};

class Light : public Component {
 public:
  WF_COMPONENT(Light);

  WF_FIELD(LightType, type) = LightType::Point;
  WF_FIELD(Color, color);
  WF_FIELD(float, intensity, range(0, 1000)) = 1;
  WF_FIELD(float, range, range(0, 100000)) = 10;   // point and spot
  WF_FIELD(float, spotAngle, range(1, 179)) = 30;  // degrees, the full cone
  WF_FIELD(bool, shadows) = false;
  WF_FIELD(TextureRef, cookie);  // projected texture (the caustics under water swap its frames)

  // Live lights in the order they were switched on.
  static std::vector<Light*> allLights();
  static Light* firstDirectional();

  void setCookie(const TextureRef& texture) { cookie = texture; }
  void onEnable() override;
  void onDisable() override;
};

class Camera : public Component {
 public:
  WF_COMPONENT(Camera);

  WF_FIELD(float, fieldOfView, range(1, 179)) = 60;  // vertical, degrees
  WF_FIELD(float, nearClipPlane, range(0.001, 100000)) = 0.3f;
  WF_FIELD(float, farClipPlane, range(0.01, 1000000)) = 1000;
  WF_FIELD(int, cullingMask) = -1;               // bit per layer drawn
  WF_FIELD(float, depth, range(-100, 100)) = 0;  // cameras draw in rising depth
  WF_FIELD(Color, clearColor){0.19f, 0.3f, 0.47f, 1};
  WF_FIELD(bool, clearDepthOnly) = false;  // a weapon camera draws over the main view

  // The first live camera whose object is tagged "MainCamera"; null when there is none.
  static Camera* main();
  // Live cameras by rising depth (ties in the order they were switched on).
  static std::vector<Camera*> allCameras();

  bool drawsLayer(int layer) const {
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(cullingMask) >> layer) & 1u);
  }
  void onEnable() override;
  void onDisable() override;
};

struct Material {
  Color color;
  TextureRef texture;
  float alpha = 1;
  // Above 0: texels whose alpha is below it are not drawn (leaves, fences); the rest is solid.
  float cutoff = 0;
  bool operator==(const Material&) const = default;
};
template <>
struct FieldCodec<Material> {
  // {"color": colour, "texture": path, "alpha": 0..1, "cutoff": 0..1}; every key optional
  static bool read(const Json& j, Material& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const Material& v);
};

class MeshRenderer : public Component {
 public:
  WF_COMPONENT(MeshRenderer);

  WF_FIELD(MeshPrimitive, mesh) = MeshPrimitive::None;  // drawn when no model is set
  WF_FIELD(ModelRef, model);
  WF_FIELD(std::vector<Material>, materials);  // one per model part; the last repeats
  WF_FIELD(bool, castShadows) = true;
  WF_FIELD(bool, receiveShadows) = true;

  static std::vector<MeshRenderer*> allRenderers();

  // Material properties by their shader names: "_Color" (also "_TintColor"), "_MainTex",
  // "_Alpha". False for a property the materials do not have. A renderer without materials
  // gets one on the first write.
  bool setColor(std::string_view property, Color value, int materialIndex = 0);
  bool setFloat(std::string_view property, float value, int materialIndex = 0);
  bool setTexture(std::string_view property, const TextureRef& value, int materialIndex = 0);
  Color getColor(std::string_view property, int materialIndex = 0) const;
  float getFloat(std::string_view property, int materialIndex = 0) const;
  // The material a model part or the primitive is drawn with (defaults when none is set).
  Material materialFor(int part) const;

  void onEnable() override;
  void onDisable() override;

 private:
  Material* writable(int materialIndex);
};

// The scene-wide look, one for the run. Effects that change it for a while (the underwater
// look) take a snapshot with capture() and put it back with restore().
struct RenderSettings {
  bool fog = false;
  FogMode fogMode = FogMode::ExponentialSquared;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogDensity = 0.01f;
  float fogStartDistance = 0;
  float fogEndDistance = 300;
  Color ambientLight{0.21f, 0.23f, 0.26f, 1};
  Color skyColor{0.5f, 0.6f, 0.75f, 1};
  TextureRef skyTexture;

  bool operator==(const RenderSettings&) const = default;

  static RenderSettings& active();
  static RenderSettings capture() { return active(); }
  static void restore(const RenderSettings& snapshot) { active() = snapshot; }
  static void resetToDefaults() { active() = RenderSettings{}; }
};

// A scene's designer values for the render settings, applied when the scene loads. A scene
// without one keeps what the last scene set.
class RenderSettingsSource : public Component {
 public:
  WF_COMPONENT(RenderSettingsSource);

  WF_FIELD(bool, fog) = false;
  WF_FIELD(FogMode, fogMode) = FogMode::ExponentialSquared;
  WF_FIELD(Color, fogColor){0.5f, 0.5f, 0.5f, 1};
  WF_FIELD(float, fogDensity, range(0, 10)) = 0.01f;
  WF_FIELD(float, fogStartDistance, range(0, 100000)) = 0;
  WF_FIELD(float, fogEndDistance, range(0, 100000)) = 300;
  WF_FIELD(Color, ambientLight){0.21f, 0.23f, 0.26f, 1};
  WF_FIELD(Color, skyColor){0.5f, 0.6f, 0.75f, 1};
  WF_FIELD(TextureRef, skyTexture);

  WF_OP(apply);
  void onCreate() override { apply(); }
  RenderSettings values() const;
  void apply() { RenderSettings::restore(values()); }
};

void registerSceneComponents();

}  // namespace wf

#include "player/player_stubs.h"

#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "player/fps_walker.h"

namespace wf {

void Ironsights::describe(Describe<Ironsights>& d) {
  d.field("zoomMode", &Ironsights::zoomMode).range(0, 2);
  d.state("reloading", &Ironsights::reloading);
  d.state("dzAiming", &Ironsights::dzAiming);
  d.field("zoomSensitivity", &Ironsights::zoomSensitivity);
  d.field("WeaponPivotComponent", &Ironsights::WeaponPivotComponent);
}

void CameraControl::describe(Describe<CameraControl>& d) {
  d.order(50);
  d.field("playerObj", &CameraControl::playerObj);
  d.field("weaponObj", &CameraControl::weaponObj);
  d.state("thirdPersonActive", &CameraControl::thirdPersonActive);
  d.state("zoomDistance", &CameraControl::zoomDistance);
  d.state("currentDistance", &CameraControl::currentDistance);
  d.field("camSmoothSpeed", &CameraControl::camSmoothSpeed);
}

void CameraControl::onLateUpdate() {
  SceneObject* player = playerObj.get();
  SceneObject* parent = transform().parent();
  if (!player || !parent) return;
  auto* walker = player->getComponent<FPSRigidBodyWalker>();
  float eye = walker ? walker->midPos : 0.9f;
  Vec3 lean = walker ? player->transform().right() * walker->leanPos : Vec3{};
  parent->transform().setPosition(player->transform().position() + Vec3{0, eye, 0} + lean);
}

void MainMenu::describe(Describe<MainMenu>& d) {
  d.field("useMainMenu", &MainMenu::useMainMenu);
}

void DragRigidbody::describe(Describe<DragRigidbody>& d) {
  d.field("reachDistance", &DragRigidbody::reachDistance);
}

void WeaponPivot::describe(Describe<WeaponPivot>& d) {
  d.field("deadzoneZooming", &WeaponPivot::deadzoneZooming);
  d.field("deadzoneLooking", &WeaponPivot::deadzoneLooking);
  d.field("swayLeadingMode", &WeaponPivot::swayLeadingMode);
  d.field("childTransform", &WeaponPivot::childTransform);
  d.state("jumpAnims", &WeaponPivot::jumpAnims);
  d.state("landAnims", &WeaponPivot::landAnims);
  d.op("PlayJumpAnim", &WeaponPivot::PlayJumpAnim);
  d.op("PlayLandAnim", &WeaponPivot::PlayLandAnim);
}

void GunSway::describe(Describe<GunSway>& d) {
  d.field("swayAmount", &GunSway::swayAmount);
}

void Footsteps::describe(Describe<Footsteps>& d) {
  d.field("dirtLand", &Footsteps::dirtLand);
  d.field("metalLand", &Footsteps::metalLand);
  d.field("woodLand", &Footsteps::woodLand);
  d.field("waterLand", &Footsteps::waterLand);
  d.field("stoneLand", &Footsteps::stoneLand);
  d.state("materialType", &Footsteps::materialType);
  d.state("onTerrain", &Footsteps::onTerrain);
  d.field("volumeAmt", &Footsteps::volumeAmt);
}

void PlayerCharacter::describe(Describe<PlayerCharacter>& d) {
  d.field("fpBodyActive", &PlayerCharacter::fpBodyActive);
}

void MovingPlatform::describe(Describe<MovingPlatform>& d) {
  d.field("pointA", &MovingPlatform::pointA);
  d.field("pointB", &MovingPlatform::pointB);
  d.field("speed", &MovingPlatform::speed).atLeast(0);
  d.state("direction", &MovingPlatform::direction);
}

void MovingPlatform::onPhysicsStep() {
  SceneObject* a = pointA.get();
  SceneObject* b = pointB.get();
  auto* body = getComponent<Rigidbody>();
  if (!a || !b || !body) return;
  Vec3 p = transform().position();
  float za = a->transform().position().z, zb = b->transform().position().z;
  if (p.z >= std::max(za, zb)) direction = za > zb ? 1.0f : -1.0f;
  if (p.z <= std::min(za, zb)) direction = za > zb ? -1.0f : 1.0f;
  // direction +1 travels toward the higher end
  p.z += direction * speed * fixedDeltaTime();
  body->movePosition(p);
}

void MovingElevator::describe(Describe<MovingElevator>& d) {
  d.field("pointB", &MovingElevator::pointB);
  d.state("pointA", &MovingElevator::pointA);
  d.field("speed", &MovingElevator::speed).atLeast(0);
  d.state("direction", &MovingElevator::direction);
}

void MovingElevator::onStart() {
  pointA = transform().position();
}

void MovingElevator::onPhysicsStep() {
  SceneObject* b = pointB.get();
  auto* body = getComponent<Rigidbody>();
  if (!b || !body || !hasStarted()) return;
  Vec3 p = transform().position();
  float top = b->transform().position().y;
  if (p.y >= top) direction = -1;
  if (p.y <= pointA.y) direction = 1;
  p.y += direction * speed * fixedDeltaTime();
  body->movePosition(p);
}

void registerPlayerStubs() {
  auto& r = ClassRegistry::global();
  r.add<Ironsights>();
  r.add<CameraControl>();
  r.add<MainMenu>();
  r.add<DragRigidbody>();
  r.add<WeaponPivot>();
  r.add<GunSway>();
  r.add<Footsteps>();
  r.add<PlayerCharacter>();
  r.add<MovingPlatform>();
  r.add<MovingElevator>();
}

}  // namespace wf

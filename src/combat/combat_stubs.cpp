#include "combat/combat_stubs.h"

namespace wf {

void WeaponBehavior::describe(Describe<WeaponBehavior>& d) {
  d.field("weaponNumber", &WeaponBehavior::weaponNumber);
  d.field("haveWeapon", &WeaponBehavior::haveWeapon);
  d.field("addsToTotalWeaps", &WeaponBehavior::addsToTotalWeaps);
  d.field("dropWillDupe", &WeaponBehavior::dropWillDupe);
  d.field("canZoom", &WeaponBehavior::canZoom);
  d.field("zoomIsBlock", &WeaponBehavior::zoomIsBlock);
  d.field("onlyBlockMelee", &WeaponBehavior::onlyBlockMelee);
  d.field("hitCancelsBlock", &WeaponBehavior::hitCancelsBlock);
  d.field("blockDefenseAmt", &WeaponBehavior::blockDefenseAmt).range(0, 1);
  d.field("blockCoverage", &WeaponBehavior::blockCoverage).range(-1, 1);
  d.field("blockSound", &WeaponBehavior::blockSound);
  d.field("fireRate", &WeaponBehavior::fireRate).atLeast(0);
  d.state("shootStartTime", &WeaponBehavior::shootStartTime);
  d.state("shooting", &WeaponBehavior::shooting);
  d.field("showZoomedCrosshair", &WeaponBehavior::showZoomedCrosshair);
  d.field("showAimingCrosshair", &WeaponBehavior::showAimingCrosshair);
  d.field("unarmed", &WeaponBehavior::unarmed);
  d.field("meleeSwingDelay", &WeaponBehavior::meleeSwingDelay).atLeast(0);
  d.field("bulletsPerClip", &WeaponBehavior::bulletsPerClip).atLeast(0);
  d.state("bulletsToReload", &WeaponBehavior::bulletsToReload);
  d.state("reloadLastStartTime", &WeaponBehavior::reloadLastStartTime);
  d.field("reloadLastTime", &WeaponBehavior::reloadLastTime).atLeast(0);
  d.state("lastReload", &WeaponBehavior::lastReload);
  d.field("canJumpZoom", &WeaponBehavior::canJumpZoom);
  d.state("weaponLookDirection", &WeaponBehavior::weaponLookDirection);
  d.state("origin", &WeaponBehavior::origin);
  d.op("CancelWeaponPull", &WeaponBehavior::CancelWeaponPull);
  d.op("CheckForReload", &WeaponBehavior::CheckForReload);
}

void PlayerWeapons::describe(Describe<PlayerWeapons>& d) {
  d.field("CurrentWeaponBehaviorComponent", &PlayerWeapons::CurrentWeaponBehaviorComponent);
  d.field("weaponOrder", &PlayerWeapons::weaponOrder);
  d.field("currentWeapon", &PlayerWeapons::currentWeapon);
  d.state("totalWeapons", &PlayerWeapons::totalWeapons);
  d.field("maxWeapons", &PlayerWeapons::maxWeapons).atLeast(0);
  d.state("switching", &PlayerWeapons::switching);
  d.state("pullGrenadeState", &PlayerWeapons::pullGrenadeState);
  d.state("pullWeaponState", &PlayerWeapons::pullWeaponState);
  d.state("pullWeaponDelay", &PlayerWeapons::pullWeaponDelay);
  d.field("playerObj", &PlayerWeapons::playerObj);
}

void WeaponEffects::describe(Describe<WeaponEffects>& d) {
  d.field("playerObj", &WeaponEffects::playerObj);
}

void NPCRegistry::describe(Describe<NPCRegistry>& d) {
  d.field("Npcs", &NPCRegistry::Npcs);
  d.state("lastMovePoint", &NPCRegistry::lastMovePoint);
  d.state("moveOrders", &NPCRegistry::moveOrders);
}

void NPCRegistry::MoveFolowingNpcs(Vec3 position) {
  lastMovePoint = position;
  ++moveOrders;
}

void AI::describe(Describe<AI>& d) {
  d.field("factionNum", &AI::factionNum);
  d.field("followOnUse", &AI::followOnUse);
  d.state("playerIsBehind", &AI::playerIsBehind);
  d.field("hitPoints", &AI::hitPoints);
  d.state("commandsReceived", &AI::commandsReceived);
  d.op("CommandNPC", &AI::CommandNPC);
}

void registerCombatStubs() {
  auto& r = ClassRegistry::global();
  r.add<WeaponBehavior>();
  r.add<PlayerWeapons>();
  r.add<WeaponEffects>();
  r.add<NPCRegistry>();
  r.add<AI>();
}

}  // namespace wf

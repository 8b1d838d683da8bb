// Characters hurt by body part, dying once, falling and being cleared away, on a rig built in code:
// a character with a few body parts, a registry and a probe bound to its death event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/damage.h"
#include "combat/enemies.h"
#include "combat/npc_registry.h"
#include "combat/weapons.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/ui/button.h"
#include "registration/registration.h"

namespace wf {
namespace {

constexpr float kFrame = 1.0f / 60;

// The ai and health pointers refer to the character made last, so a test calls makeCharacter
// before using them or part(), and must not touch them once that character is destroyed.
struct Character : ::testing::Test {
  World world;
  NPCRegistry* registry = nullptr;
  AI* ai = nullptr;
  CharacterDamage* health = nullptr;
  Button* deaths = nullptr;  // counts the raises of onDie

  void SetUp() override {
    registerAll();
    // The log outlives a single test, so old lines are dropped before a test searches it for a
    // message.
    log::clear();
    registry = &world.createObject("NPC Manager").addComponent<NPCRegistry>();
    deaths = &world.createObject("Mission script").addComponent<Button>();
  }
  void TearDown() override { world.clearQuietly(); }

  // A character; with `ragdoll` its body parts carry physics bodies of their own.
  void makeCharacter(bool ragdoll, bool withTimer = false) {
    SceneObject& c = world.createObject("Enemy");
    c.setLayer(13);
    ai = &c.addComponent<AI>();
    if (withTimer) c.addComponent<RemoveBody>();
    health = &c.addComponent<CharacterDamage>();
    // The binding finds its receiver by component and operation name, so each raise of onDie calls
    // click on the Button and adds to its count.
    health->onDie.add({deaths->object().handle(), "Button", "click", {}});
    for (auto [name, factor] : kParts) {
      SceneObject& part = world.createObject(name);
      part.setLayer(13);
      part.transform().setParent(&c);
      // Kinematic bodies stay where the character puts them. Death is expected to switch this off,
      // which the ragdoll cases check.
      if (ragdoll) part.addComponent<Rigidbody>().setKinematic(true);
      part.addComponent<BoxCollider>();
      LocationDamage& relay = part.addComponent<LocationDamage>();
      // A part holds no health of its own. It passes hits on through this reference, and without
      // it the hit is dropped.
      relay.AIComponent = Handle<AI>(*ai);
      relay.damageMultiplier = factor;
    }
    // One frame lets the new components start, which is when the brain enters itself in the
    // registry.
    frames(1);
  }
  LocationDamage& part(const std::string& name) {
    // Neither lookup is checked, so the name must be one of kParts and an "Enemy" must exist.
    return *world.findPath("Enemy/" + name)->getComponent<LocationDamage>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      world.runFrame(kFrame);
  }

  static constexpr std::pair<const char*, float> kParts[] = {
      {"Head", 3.0f}, {"Chest", 1.0f}, {"LeftUpperArm", 0.6f}, {"RightLowerLeg", 0.5f}};
};

// ---- body parts ---------------------------------------------------------------------------

struct PartHit {
  const char* part;
  bool isPlayer;
  bool isExplosion;
  float damage;
  // Hit points lost from full health. For the player's shots this is damage times the part's
  // factor: 20 on the upper arm gives 20 * 0.6 = 12.
  float expectedLoss;
};

TEST_F(Character, ABodyPartScalesOnlyThePlayersHitsByItsMultiplier) {
  const PartHit table[] = {
      {"Head", true, false, 20, 60},         {"Chest", true, false, 20, 20},
      {"LeftUpperArm", true, false, 20, 12}, {"RightLowerLeg", true, false, 20, 10},
      {"Head", false, false, 20, 20},  // another character's shot: plain damage
      {"Head", false, true, 20, 20},   // a blast: plain damage
      {"LeftUpperArm", false, true, 20, 20},
  };
  for (const PartHit& h : table) {
    SCOPED_TRACE(std::string(h.part) + (h.isPlayer ? " player" : " other") +
                 (h.isExplosion ? " blast" : ""));
    makeCharacter(false);
    part(h.part).ApplyDamage(h.damage, {0, 0, 1}, {0, 0, -5}, nullptr, h.isPlayer, h.isExplosion);
    EXPECT_FLOAT_EQ(health->initialHitPoints - health->hitPoints, h.expectedLoss);
    EXPECT_FLOAT_EQ(ai->hitPoints, health->hitPoints) << "the brain sees the same health";
    // Each row needs a character at full health. Destruction waits for the end of a frame, so one
    // is run here; otherwise the next path lookup could still find the old "Enemy".
    world.destroy(health->object());
    frames(1);
  }
}

TEST_F(Character, AWeaponsHitByNameIsThePlayersAndHeadShotsKillSoonerThanLimbShots) {
  makeCharacter(false);
  // Two 20-point head shots by name (as a weapon sends them) kill: 120 > 100.
  ASSERT_TRUE(World::invoke(part("Head"), "ApplyDamage", 20.0f));
  // Only the damage is passed, yet the head's factor applies: 100 - 20 * 3 = 40. That shows a hit
  // sent by name counts as the player's.
  EXPECT_FLOAT_EQ(health->hitPoints, 40);
  ASSERT_TRUE(World::invoke(part("Head"), "ApplyDamage", 20.0f));
  EXPECT_TRUE(health->isDead());
  EXPECT_EQ(deaths->clicks, 1);
}

TEST_F(Character, AMeleeHitInTheBackIsABackstabOfThirtyTwoTimesTheDamage) {
  struct C {
    const char* name;
    float swingDelay;  // a melee weapon has one
    bool quickMelee;   // a gun's butt
    bool behind;
    float expectedLoss;
  };
  // The bonus needs both a position behind the target and a melee attack, shown by either a swing
  // delay or an active quick melee: 2 * 32 = 64. With one of the two missing, the loss stays 2.
  const C table[] = {{"knife in the back", 0.12f, false, true, 64},
                     {"knife in the face", 0.12f, false, false, 2},
                     {"a gun's quick melee in the back", 0, true, true, 64},
                     {"a bullet in the back", 0, false, true, 2}};
  for (const C& c : table) {
    makeCharacter(false);
    SceneObject& weaponObj = world.createObject("Weapon");
    WeaponBehavior& w = weaponObj.addComponent<WeaponBehavior>();
    w.meleeSwingDelay = c.swingDelay;
    w.meleeActive = c.quickMelee;
    // Set by hand after the character's first frame. No further frame runs before the hit, so the
    // brain has no update in which to change it.
    ai->playerIsBehind = c.behind;
    // Sent straight to the character's health, so no body part multiplier enters the result.
    health->ApplyDamage(2, {0, 0, 1}, {}, &weaponObj, true, false, nullptr, 0);
    EXPECT_FLOAT_EQ(health->hitPoints, 100 - c.expectedLoss) << c.name;
    // Clearing the world also takes the registry and the death counter, so both pointers are
    // renewed for the next row.
    world.clearQuietly();
    registry = &world.createObject("NPC Manager").addComponent<NPCRegistry>();
    deaths = &world.createObject("Mission script").addComponent<Button>();
  }
}

TEST_F(Character, APartWithoutItsOwnerSaysSoAndIgnoresTheHit) {
  makeCharacter(false);
  part("Chest").AIComponent.reset();
  part("Chest").ApplyDamage(50, {}, {}, nullptr, true, false);
  EXPECT_FLOAT_EQ(health->hitPoints, 100);
  EXPECT_TRUE(log::contains("NPC body part hit without reference to its main AI script component"));
}

// ---- death --------------------------------------------------------------------------------

TEST_F(Character, DeathRaisesOnDieOnceWhateverTheOverkillAndStopsTheBrain) {
  struct Case {
    bool ragdoll;
    std::vector<float> hits;  // on the chest by the player, one frame apart
  };
  // The rows cover an exact kill, a kill in small steps (99.5 + 0.5 reaches 100), huge overkill,
  // and hits that land on a corpse: with four hits of 60 the second one kills and two more follow.
  const Case cases[] = {{false, {100}}, {false, {99.5f, 0.5f, 1000}}, {false, {1e9f, 1e9f}},
                        {true, {100}},  {true, {250, 250, 250}},      {true, {60, 60, 60, 60}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ragdoll ? "ragdoll, " : "plain, ") + std::to_string(c.hits.size()) +
                 " hits");
    // The counter object is shared by all rows, so its count starts again for each character.
    deaths->clicks = 0;
    makeCharacter(c.ragdoll);
    ASSERT_EQ(registry->Npcs.size(), 1u) << "the brain joins the registry when it starts";
    for (float d : c.hits) {
      part("Chest").ApplyDamage(d, {0, 0, 1}, {0, 0, -5}, nullptr, true, false);
      // A frame between hits lets the effects of death take hold before the next hit arrives.
      frames(1);
    }
    // Health stops at exactly zero and does not go negative, however large the hit.
    EXPECT_EQ(health->hitPoints, 0);
    EXPECT_EQ(deaths->clicks, 1);
    EXPECT_FALSE(ai->enabled()) << "a dead character's behaviour stops";
    EXPECT_TRUE(registry->Npcs.empty()) << "the dead leave the registry";
    if (c.ragdoll) {
      EXPECT_TRUE(health->ragdollActive);
      frames(30);
      for (const Handle<Rigidbody>& b : health->bodies)
        EXPECT_FALSE(b->isKinematic) << "the body falls under physics";
    }
    world.destroy(health->object());
    frames(1);
  }
}

// ---- removing the body --------------------------------------------------------------------

TEST_F(Character, ABodyIsRemovedItsStayTimeAfterDeathAndNeverWhileAlive) {
  makeCharacter(true, true);
  health->removeBody = true;
  health->bodyStayTime = 2;
  // A handle reads as empty once its object is destroyed, so it can be tested safely where a plain
  // pointer would dangle.
  ObjectHandle body = health->object().handle();
  frames(60 * 20);  // longer than its stay time, alive
  ASSERT_TRUE(body) << "a living character is never cleared away";
  part("Head").ApplyDamage(500, {0, 0, 1}, {0, 0, -5}, nullptr, true, false);
  const double died = world.clock().time;
  // The limit of 5 seconds ends the loop even if the body is never removed, so a failure shows up
  // as a failed check and not as a hang.
  while (body && world.clock().time < died + 5)
    frames(1);
  EXPECT_FALSE(body);
  // Time advances in whole frames, so the removal may land up to three frames, 0.05 s, away from
  // the 2 seconds.
  EXPECT_NEAR(world.clock().time - died, 2.0, 3 * kFrame);
}

TEST_F(Character, WithoutRemoveBodyTheCorpseStays) {
  // The removal component is present here, so it is the removeBody flag alone that keeps the
  // corpse, well past its stay time of 1 second.
  makeCharacter(true, true);
  health->removeBody = false;
  health->bodyStayTime = 1;
  part("Head").ApplyDamage(500, {0, 0, 1}, {0, 0, -5}, nullptr, true, false);
  frames(60 * 5);
  EXPECT_NE(world.findPath("Enemy"), nullptr);
}

// ---- the registry -------------------------------------------------------------------------

TEST_F(Character, UnregisteringRemovesEveryEntryOfThatNpcAndKeepsTheOthersInOrder) {
  std::vector<AI*> npcs;
  for (int i = 0; i < 3; ++i)
    npcs.push_back(&world.createObject("Npc" + std::to_string(i)).addComponent<AI>());
  // The three brains register themselves when they start, in this frame.
  frames(1);
  ASSERT_EQ(registry->Npcs.size(), 3u);
  AI& a = *npcs[0];
  AI& b = *npcs[1];
  AI& c = *npcs[2];
  // Entries side by side are the case a walk by index gets wrong.
  registry->Npcs = {Handle<AI>(a), Handle<AI>(b), Handle<AI>(b), Handle<AI>(c), Handle<AI>(b)};
  // From a, b, b, c, b all three entries of b must go, leaving a, c.
  registry->UnregisterNPC(b);
  EXPECT_EQ(registry->Npcs, (std::vector<Handle<AI>>{Handle<AI>(a), Handle<AI>(c)}));
  // No frame runs after this, so the stranger has not started and is not in the list, which is
  // then set by hand.
  AI& stranger = world.createObject("Stranger").addComponent<AI>();
  registry->Npcs = {Handle<AI>(a), Handle<AI>(c)};
  registry->UnregisterNPC(stranger);
  EXPECT_EQ(registry->Npcs.size(), 2u) << "an NPC that is not listed changes nothing";
}

}  // namespace
}  // namespace wf

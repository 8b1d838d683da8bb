#!/usr/bin/env python3
"""Writes the NPC templates (content/templates/enemies/) and gives every NPC of the ten missions
the same brain, weapon, navigation agent and animator as its template, keeping its name, place,
faction, death binding and body parts. Run from the repository root: tools/make_enemies.py
The same input always writes the same files."""
import copy
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")

BONES = {
    "hips": "Armature/Hips",
    "spine": "Armature/Hips/Spine",
    "chest": "Armature/Hips/Spine/Chest",
    "head": "Armature/Hips/Spine/Chest/Neck/Head",
    "leftUpperArm": "Armature/Hips/Spine/Chest/LeftUpperArm",
    "leftLowerArm": "Armature/Hips/Spine/Chest/LeftUpperArm/LeftLowerArm",
    "leftHand": "Armature/Hips/Spine/Chest/LeftUpperArm/LeftLowerArm/LeftHand",
    "leftUpperLeg": "Armature/Hips/LeftUpperLeg",
    "leftLowerLeg": "Armature/Hips/LeftUpperLeg/LeftLowerLeg",
    "leftFoot": "Armature/Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot",
    "rightUpperArm": "Armature/Hips/Spine/Chest/RightUpperArm",
    "rightLowerArm": "Armature/Hips/Spine/Chest/RightUpperArm/RightLowerArm",
    "rightHand": "Armature/Hips/Spine/Chest/RightUpperArm/RightLowerArm/RightHand",
    "rightUpperLeg": "Armature/Hips/RightUpperLeg",
    "rightLowerLeg": "Armature/Hips/RightUpperLeg/RightLowerLeg",
    "rightFoot": "Armature/Hips/RightUpperLeg/RightLowerLeg/RightFoot",
}

# Body parts that take hits, with the player's damage multiplier.
PARTS = {
    "Armature/Hips": 1.0,
    "Armature/Hips/Spine/Chest": 1.0,
    "Armature/Hips/Spine/Chest/Neck/Head": 3.0,
    "Armature/Hips/Spine/Chest/LeftUpperArm": 0.6,
    "Armature/Hips/Spine/Chest/RightUpperArm": 0.6,
    "Armature/Hips/LeftUpperLeg": 0.6,
    "Armature/Hips/RightUpperLeg": 0.6,
}
HAND = "Armature/Hips/Spine/Chest/RightUpperArm/RightLowerArm/RightHand/RightHandSocket"

# What each kind of NPC carries and how it moves, sees and fights.
KINDS = {
    "soldier": {"gun": "models/tp_rifle_assault.glb", "shot": "sounds/shot_rifle.wav",
                "drop": "templates/weapons/drop_rifle_assault.json",
                "attack": {"burstShots": 3, "randomShots": 3, "fireRate": 0.12,
                           "inaccuracy": 0.7, "damage": 2}},
    "gang_member": {"gun": "models/tp_pistol.glb", "shot": "sounds/shot_pistol.wav",
                    "attack": {"burstShots": 2, "randomShots": 2, "fireRate": 0.3,
                               "inaccuracy": 0.9, "damage": 2}},
    "friend": {"gun": "models/tp_rifle_carbine.glb", "shot": "sounds/shot_rifle.wav",
               "attack": {"burstShots": 3, "randomShots": 2, "fireRate": 0.12,
                          "inaccuracy": 0.5, "damage": 6}},
    "wolf": {"attack": {"burstShots": 1, "randomShots": 0, "fireRate": 0.8, "inaccuracy": 0,
                        "damage": 5, "isMeleeAttack": True, "firesnd": "sounds/melee_swing.wav"}},
    "boar": {"attack": {"burstShots": 1, "randomShots": 0, "fireRate": 1.0, "inaccuracy": 0,
                        "damage": 7, "isMeleeAttack": True, "firesnd": "sounds/melee_swing.wav"}},
}
HUMANOID_AI = {"eyeHeight": 1.6, "runSpeed": 4.0, "walkSpeed": 1.4, "shootRange": 15,
               "attackRange": 30, "listenRange": 30, "shootAngle": 6, "walkStepTime": 0.55,
               "runStepTime": 0.33, "footSteps": ["sounds/footstep_dirt.wav",
                                                  "sounds/footstep_gravel.wav"]}
ANIMAL_AI = {"eyeHeight": 0.6, "runSpeed": 6.0, "walkSpeed": 1.5, "shootRange": 2.2,
             "attackRange": 25, "listenRange": 25, "shootAngle": 25, "delayShootTime": 0.25,
             "shotDuration": 0.3, "walkStepTime": 0.4, "runStepTime": 0.25,
             "footSteps": ["sounds/footstep_grass.wav"]}
FRIEND_AI = {"followOnUse": True, "pickNextDestDist": 2.5,
             "followFx1": "sounds/friend_follow_1.wav", "followFx2": "sounds/friend_follow_2.wav",
             "stayFx1": "sounds/friend_stay_1.wav", "stayFx2": "sounds/friend_stay_2.wav",
             "moveToFx1": "sounds/friend_move_1.wav", "moveToFx2": "sounds/friend_move_2.wav",
             "jokeFx": "sounds/friend_joke_1.wav", "jokeFx2": "sounds/friend_joke_2.wav"}
# What each kind says: on noticing a target, in a fight, and as it dies.
VOICES = {
    "soldier": {"alertSnds": ["sounds/npc_alert_1.wav", "sounds/npc_alert_2.wav"],
                "tauntSnds": ["sounds/npc_taunt_1.wav", "sounds/npc_taunt_2.wav"],
                "die": "sounds/npc_death.wav"},
    "gang_member": {"alertSnds": ["sounds/npc_alert_2.wav", "sounds/npc_alert_1.wav"],
                    "tauntSnds": ["sounds/npc_taunt_2.wav", "sounds/npc_taunt_1.wav"],
                    "die": "sounds/npc_death.wav"},
    "friend": {"alertSnds": ["sounds/npc_alert_1.wav"], "tauntSnds": ["sounds/npc_taunt_1.wav"],
               "die": "sounds/npc_death.wav"},
    "wolf": {"alertSnds": ["sounds/wolf_growl.wav"], "tauntSnds": ["sounds/wolf_snarl.wav"],
             "die": "sounds/wolf_yelp.wav"},
    "boar": {"alertSnds": ["sounds/boar_grunt.wav"], "tauntSnds": ["sounds/boar_grunt.wav"],
             "die": "sounds/boar_squeal.wav"},
}
# Per mission: the first group of the hidden city and the two friends keep to a shorter watch, so
# the first fight starts when the player walks up to it rather than at the start.
OVERRIDES = {"Mission1/Enemies/": {"attackRange": 15},
             "Mission1/Friends/": {"attackRange": 15}}
# The later missions' soldiers are better armed: they hit harder and aim closer.
ATTACK_OVERRIDES = {"Mission7/": {"inaccuracy": 0.65},
                    "Mission8/": {"damage": 3, "inaccuracy": 0.65},
                    "Mission9/": {"damage": 3, "inaccuracy": 0.6, "burstShots": 4},
                    "Mission10/": {"damage": 3, "inaccuracy": 0.55, "burstShots": 4}}
# And more of them: extra guards made from a group member, standing with that group (switched on
# with it) but bound to no counter, so every chain keeps its count. (level file, model, new name)
EXTRA_GUARDS = {
    "mission_07.json": [("Mission7/Objectives/Objective3/Keep9", "Keep10")],
    "mission_08.json": [("Mission8/Objectives/Objective2/Jailer3", "Jailer4")],
    "mission_09.json": [("Mission9/Objectives/Objective1/Bank3", "Bank4"),
                        ("Mission9/Objectives/Objective2/Ambush2", "Ambush3")],
    "mission_10.json": [("Mission10/Enemies/Outpost7", "Outpost8"),
                        ("Mission10/Objectives/Objective1/Base4", "Base5"),
                        ("Mission10/Objectives/Objective1/Base4", "Base6")],
}


def kind_of(obj):
    for c in obj.get("components", []):
        if c["type"] == "SkinnedMeshRenderer":
            return os.path.splitext(os.path.basename(c["fields"]["model"]))[0]
    return None


def component(obj, type_):
    for c in obj.get("components", []):
        if c["type"] == type_:
            return c
    return None


def child_path(obj, path, layer):
    """The child at a slash path below obj, made (on `layer`) where missing."""
    node = obj
    for name in path.split("/"):
        kids = node.setdefault("children", [])
        found = next((k for k in kids if k["name"] == name), None)
        if found is None:
            found = {"name": name, "layer": layer}
            kids.append(found)
        node = found
    return node


def dress(obj, obj_path):
    """Gives one NPC object its behaviour; obj_path is its path inside its file."""
    kind = kind_of(obj)
    spec = KINDS[kind]
    humanoid = kind not in ("wolf", "boar")
    ai = component(obj, "AI")
    faction = ai.get("fields", {}).get("factionNum", 2)
    fields = dict(HUMANOID_AI if humanoid else ANIMAL_AI)
    if kind == "friend":
        fields.update(FRIEND_AI)
    fields["alertSnds"] = VOICES[kind]["alertSnds"]
    fields["tauntSnds"] = VOICES[kind]["tauntSnds"]
    fields["factionNum"] = faction
    for prefix, values in OVERRIDES.items():
        if obj_path.startswith(prefix):
            fields.update(values)
    ai["fields"] = fields
    anim = component(obj, "Animator")
    anim["fields"] = {"controller": "animators/npc/%s.json" % ("humanoid" if humanoid else kind)}
    comps = [c for c in obj["components"]
             if c["type"] not in ("NavMeshAgent", "NPCAttack", "CapsuleCollider", "Rigidbody")]
    i = next(n for n, c in enumerate(comps) if c["type"] == "AI")
    agent = {"type": "NavMeshAgent", "fields": {"speed": fields["runSpeed"], "radius": 0.4,
                                                "height": 1.8, "angularSpeed": 360,
                                                "acceleration": 60}}
    attack = dict(spec["attack"])
    if humanoid and faction == 2:
        for prefix, values in ATTACK_OVERRIDES.items():
            if obj_path.startswith(prefix):
                attack.update(values)
    if humanoid:
        attack["firesnd"] = spec["shot"]
        attack["muzzleFlash"] = obj_path + "/" + HAND + "/Gun/Flash"
    comps.insert(i, agent)
    comps.insert(i + 2, {"type": "NPCAttack", "fields": attack})
    if not humanoid:
        # Animals have no ragdoll: one capsule takes their hits and blocks sight.
        comps[0:0] = [{"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1.0,
                                                             "center": [0, 0.5, 0],
                                                             "direction": 2}},
                      {"type": "Rigidbody", "fields": {"isKinematic": True,
                                                       "useGravity": False}}]
    obj["components"] = comps
    damage = component(obj, "CharacterDamage")
    dfields = damage.setdefault("fields", {})
    dfields["dieSound"] = VOICES[kind]["die"]
    if kind == "friend":
        # The player's friends must live through the fights the mission puts them in.
        dfields["hitPoints"] = 250
    if humanoid:
        dfields["gunObj"] = obj_path + "/" + HAND + "/Gun"
        if "drop" in spec:
            # The rifle falls from the hand as a pickup, and goes after a while.
            dfields["gunItem"] = spec["drop"]
            dfields["gunStayTime"] = 60
        for part, mult in PARTS.items():
            node = child_path(obj, part, 13)
            node["components"] = [{"type": "LocationDamage",
                                   "fields": {"AIComponent": obj_path,
                                              "damageMultiplier": mult}}]
        hand = child_path(obj, HAND, 13)
        hand["children"] = [{
            "name": "Gun", "layer": 13,
            "components": [{"type": "MeshRenderer", "fields": {"model": spec["gun"]}}],
            "children": [{"name": "Flash", "position": [0, 0.05, 0.6], "active": False,
                          "components": [{"type": "Light", "fields": {
                              "type": "point", "color": [1, 0.8, 0.45], "intensity": 3,
                              "range": 4}}]}]}]
    else:
        dfields["deadReplacement"] = "templates/enemies/%s_dead.json" % kind
        dfields["removeBody"] = True
    obj["layer"] = 13
    return obj


def npc_template(kind, faction):
    root = {"name": kind.replace("_", " ").title().replace(" ", ""), "layer": 13,
            "components": [{"type": "SkinnedMeshRenderer",
                            "fields": {"model": "models/%s.glb" % kind}},
                           {"type": "Animator", "fields": {}},
                           {"type": "AI", "fields": {"factionNum": faction}},
                           {"type": "CharacterDamage", "fields": {}}]}
    if kind not in ("wolf", "boar"):
        root["components"].insert(2, {"type": "HumanoidRagdoll", "fields": {"bones": BONES}})
    dress(root, root["name"])
    return {"template": root["name"], "root": root}


def dead_template(kind):
    name = kind.title() + "Dead"
    return {"template": name, "root": {
        "name": name, "layer": 13,
        "components": [{"type": "SkinnedMeshRenderer", "fields": {"model": "models/%s.glb" % kind}},
                       {"type": "Animator", "fields": {
                           "controller": "animators/gallery/%s.json" % kind,
                           "startState": "death"}},
                       {"type": "RemoveBody", "fields": {"bodyStayTime": 15}}]}}


def write(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = json.dumps(doc, indent=1) + "\n"
    old = open(path).read() if os.path.exists(path) else None
    if old != text:
        with open(path, "w") as f:
            f.write(text)
        print("wrote", os.path.relpath(path, ROOT))


def add_extra_guards(doc, name):
    for model, new in EXTRA_GUARDS.get(name, []):
        parts = model.split("/")[1:]
        parent = doc["root"]
        for part in parts[:-1]:
            parent = next(c for c in parent["children"] if c["name"] == part)
        kids = parent["children"]
        if any(c["name"] == new for c in kids):
            continue
        guard = copy.deepcopy(next(c for c in kids if c["name"] == parts[-1]))
        guard["name"] = new
        component(guard, "CharacterDamage").get("fields", {}).pop("onDie", None)
        guard["children"] = []  # the body parts are made again for the new path
        kids.append(guard)


def patch_level(path):
    doc = json.load(open(path))
    add_extra_guards(doc, os.path.basename(path))

    def walk(obj, parent_path):
        here = obj["name"] if not parent_path else parent_path + "/" + obj["name"]
        ai = component(obj, "AI")
        if ai is not None and kind_of(obj):
            if "CutScene" in here:
                # The cut-scene actor only plays its part: its brain stays off.
                ai["enabled"] = False
            else:
                dress(obj, here)
                return
        for c in obj.get("children", []):
            walk(c, here)

    walk(doc["root"], "")
    write(path, doc)


def main():
    templates = os.path.join(CONTENT, "templates", "enemies")
    for kind, faction in (("soldier", 2), ("gang_member", 2), ("friend", 1), ("wolf", 3),
                          ("boar", 3)):
        write(os.path.join(templates, kind + ".json"), npc_template(kind, faction))
    for kind in ("wolf", "boar"):
        write(os.path.join(templates, kind + "_dead.json"), dead_template(kind))
    levels = os.path.join(CONTENT, "levels")
    for name in sorted(os.listdir(levels)):
        if name.endswith(".json"):
            patch_level(os.path.join(levels, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())

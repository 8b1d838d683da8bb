# Characters on the one humanoid skeleton: enemy soldier, gang member, friend (the followers),
# the player's body and the player's first-person body (no head, no arms: the camera sits where
# the head would be and the weapon's own arms are drawn). Each mesh piece follows one bone
# (rigid skinning, the low-poly look); every character carries the same clips.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wf_art as A  # noqa: E402

OUT = A.output_dir()
BONES = {name: (head, tail) for name, _, head, tail in A.SKELETON}


def limb(m, bone, r0, r1, mat, seg=6, extend=0.02):
    """A tapered prism from the bone's head to its tail."""
    head, tail = (A.Vector(p) for p in BONES[bone])
    d = tail - head
    ln = d.length + extend
    pitch = math.degrees(math.acos(max(-1, min(1, d.z / d.length))))
    yaw = math.degrees(math.atan2(d.y, d.x))
    m.cyl(r0, ln, tuple(head - d.normalized() * extend / 2), rot=(0, pitch, yaw), mat=mat,
          bone=bone, seg=seg, r2=r1, uv=3)


def body(m, look, head=True, arms=True):
    skin, top, legs, boots = look["skin"], look["top"], look["legs"], look["boots"]
    hands = look.get("gloves", skin)
    m.box((0.34, 0.22, 0.2), (0, 0, 0.99), mat=legs, bone="Hips", uv=3)
    m.box((0.32, 0.2, 0.2), (0, 0, 1.19), mat=top, bone="Spine", uv=3)
    m.box((0.32, 0.22, 0.24), (0, 0, 1.38), mat=top, bone="Chest", uv=3, taper=1.25)
    if head:
        m.cyl(0.055, 0.1, (0, 0, 1.47), mat=skin, bone="Neck", seg=6)
        m.box((0.19, 0.22, 0.24), (0, -0.01, 1.67), mat=skin, bone="Head", uv=3, taper=0.92)
        m.box((0.04, 0.04, 0.06), (0, -0.13, 1.66), mat=skin, bone="Head")  # nose
        for x in (-0.045, 0.045):
            m.box((0.035, 0.01, 0.02), (x, -0.121, 1.71), mat=A.plain("eyes", "#1a1a1a"),
                  bone="Head")
        m.box((0.2, 0.23, 0.06), (0, 0.0, 1.79), mat=look.get("hair", A.plain("hair", "#2a1e14")),
              bone="Head")
    if arms:
        for side in ("Left", "Right"):
            limb(m, side + "UpperArm", 0.065, 0.055, top)
            limb(m, side + "LowerArm", 0.05, 0.04, look.get("sleeves", top))
            h, t = BONES[side + "Hand"]
            m.box((0.06, 0.09, 0.14), ((h[0] + t[0]) / 2, (h[1] + t[1]) / 2, (h[2] + t[2]) / 2),
                  mat=hands, bone=side + "Hand")
    for side in ("Left", "Right"):
        limb(m, side + "UpperLeg", 0.09, 0.07, legs)
        limb(m, side + "LowerLeg", 0.065, 0.05, legs)
        x = BONES[side + "Foot"][0][0]
        m.box((0.11, 0.26, 0.1), (x, -0.05, 0.05), mat=boots, bone=side + "Foot")


def look_soldier():
    camo = A.textured("camo", A.tex_camo(), roughness=0.9)
    return {"skin": A.textured("skin", A.tex_noise(A.hexcol("#c89a78"), 0.08, seed=70)),
            "top": camo, "legs": camo, "boots": A.plain("boots", "#1e1a16"),
            "gloves": A.plain("gloves", "#2a2a22")}


def soldier(m, head=True, arms=True):
    look = look_soldier()
    body(m, look, head, arms)
    vest = A.textured("vest", A.tex_cloth("#4a4a30", seed=71), roughness=0.9)
    m.box((0.36, 0.27, 0.3), (0, 0, 1.33), mat=vest, bone="Chest", uv=3, taper=1.1)
    for x in (-0.09, 0.0, 0.09):  # magazine pouches
        m.box((0.07, 0.05, 0.1), (x, -0.15, 1.22), mat=vest, bone="Chest", uv=3)
    m.box((0.36, 0.24, 0.06), (0, 0, 1.06), mat=A.plain("belt", "#2a2418"), bone="Hips")
    if head:
        helmet = A.textured("helmet", A.tex_noise(A.hexcol("#4b5320"), 0.15, seed=72),
                            roughness=0.7)
        m.sphere(0.135, (0, 0.005, 1.75), scale=(1, 1.12, 0.78), mat=helmet, bone="Head", seg=8,
                 rings=4)
        m.box((0.25, 0.28, 0.025), (0, 0.005, 1.725), mat=helmet, bone="Head", taper=1.06)


def gang_member(m):
    look = {"skin": A.textured("skin_dark", A.tex_noise(A.hexcol("#8a5c40"), 0.08, seed=73)),
            "top": A.textured("hoodie", A.tex_cloth("#8a1e1e", seed=74)),
            "legs": A.textured("denim", A.tex_cloth("#2f4a78", seed=75)),
            "boots": A.plain("sneakers", "#d8d8d0"),
            "hair": A.plain("hair_black", "#111111")}
    body(m, look)
    bandana = A.textured("bandana", A.tex_camo(("#1a1a1a", "#303030", "#101010", "#505050"),
                                               seed=76))
    m.box((0.21, 0.24, 0.07), (0, 0, 1.76), mat=bandana, bone="Head")
    m.box((0.2, 0.05, 0.12), (0, -0.12, 1.58), mat=bandana, bone="Head")  # face cover
    m.box((0.3, 0.1, 0.14), (0, 0.14, 1.3), mat=look["top"], bone="Chest")  # hood


def friend(m):
    look = {"skin": A.textured("skin", A.tex_noise(A.hexcol("#c89a78"), 0.08, seed=70)),
            "top": A.textured("khaki", A.tex_cloth("#b09a6a", seed=77)),
            "legs": A.textured("brown_cloth", A.tex_cloth("#5a4630", seed=78)),
            "boots": A.plain("boots_brown", "#3a2818"),
            "sleeves": A.textured("khaki", A.tex_cloth("#b09a6a", seed=77))}
    body(m, look)
    cap = A.plain("cap", "#2e5a3a")
    m.box((0.21, 0.23, 0.06), (0, 0.0, 1.8), mat=cap, bone="Head")
    m.box((0.19, 0.1, 0.02), (0, -0.15, 1.78), mat=cap, bone="Head")
    pack = A.textured("backpack", A.tex_cloth("#4a5a3a", seed=79))
    m.box((0.3, 0.16, 0.38), (0, 0.2, 1.3), mat=pack, bone="Chest", uv=3)


def player_body(m):
    look = {"skin": A.textured("skin", A.tex_noise(A.hexcol("#c89a78"), 0.08, seed=70)),
            "top": A.textured("player_shirt", A.tex_cloth("#3e4a34", seed=80)),
            "legs": A.textured("player_pants", A.tex_cloth("#8a7a5a", seed=81)),
            "boots": A.plain("boots", "#1e1a16"), "gloves": A.plain("gloves", "#2a2a22")}
    body(m, look)


def player_body_fp(m):
    look = {"skin": A.textured("skin", A.tex_noise(A.hexcol("#c89a78"), 0.08, seed=70)),
            "top": A.textured("player_shirt", A.tex_cloth("#3e4a34", seed=80)),
            "legs": A.textured("player_pants", A.tex_cloth("#8a7a5a", seed=81)),
            "boots": A.plain("boots", "#1e1a16")}
    body(m, look, head=False, arms=False)


# ---- clips ---------------------------------------------------------------------------------
# Poses are {bone: (x, y, z)} degrees about the armature's axes (see wf_art.Clip): negative X
# swings a limb forward, positive X bends a knee back; Z turns about the vertical.

HAND_CHAIN = ("Hips", "Spine", "Chest", "RightUpperArm", "RightLowerArm")


def hold(pose, gun=(0, 0, 0)):
    """The pose with the right hand turned so that a gun in its socket points `gun` (degrees
    about the armature's axes from straight ahead) whatever the arm and trunk do."""
    chain = A.Matrix.Identity(3)
    for bone in HAND_CHAIN:
        chain = chain @ A.Euler([math.radians(a) for a in pose.get(bone, (0, 0, 0))],
                                "XYZ").to_matrix()
    want = A.Euler([math.radians(a) for a in gun], "XYZ").to_matrix()
    hand = (chain.inverted() @ want).to_euler("XYZ")
    return dict(pose, RightHand=tuple(math.degrees(a) for a in hand))


# Arms hanging, a held gun carried muzzle down.
REST_ARMS = hold({"LeftUpperArm": (0, -6, 0), "RightUpperArm": (0, 6, 0),
                  "LeftLowerArm": (-10, 0, 0), "RightLowerArm": (-10, 0, 0)}, gun=(40, 0, 0))
# Holding a rifle at the shoulder: right hand at the grip, left hand under the fore-end.
AIM = hold({"Chest": (0, 0, 12), "Head": (0, 0, -12), "Spine": (0, 0, 8),
            "RightUpperArm": (-70, 20, 25), "RightLowerArm": (-60, 0, 0),
            "LeftUpperArm": (-80, -10, -30), "LeftLowerArm": (-30, 0, -20)})
LOW_READY = hold(A.merge(AIM, {"RightUpperArm": (30, 0, 0), "LeftUpperArm": (30, 0, 0),
                               "Chest": (5, 0, 0), "RightHand": (0, 0, 0)}), gun=(35, 0, 0))


def stride(t, swing, knee, arm=0, elbow=0, lean=0):
    """One step pose at phase t (0..1) of a walking cycle."""
    s = math.sin(2 * math.pi * t)
    kl = max(0.0, math.sin(2 * math.pi * t + math.pi / 2))
    kr = max(0.0, math.sin(2 * math.pi * t - math.pi / 2))
    return {"LeftUpperLeg": (-swing * s, 0, 0), "RightUpperLeg": (swing * s, 0, 0),
            "LeftLowerLeg": (knee * kl, 0, 0), "RightLowerLeg": (knee * kr, 0, 0),
            "LeftFoot": (-knee * 0.3 * kl, 0, 0), "RightFoot": (-knee * 0.3 * kr, 0, 0),
            "LeftUpperArm": (arm * s, -6, 0), "RightUpperArm": (-arm * s, 6, 0),
            "LeftLowerArm": (-elbow, 0, 0), "RightLowerArm": (-elbow, 0, 0),
            "Spine": (lean, 0, 4 * s), "Chest": (0, 0, -6 * s)}


def bob(t, amount, base=0.0, fwd=0.0):
    return (0, fwd, base - amount * abs(math.cos(2 * math.pi * t)))


def clips(rig):
    def loop(name, frames, poses, roots=None):
        c = A.Clip(rig, name, frames, loop=True)
        c.cycle(poses, roots)
        c.finish()

    def once(name, keys):
        """keys: [(frame, pose, root)] played once, holding the last pose."""
        c = A.Clip(rig, name, keys[-1][0], loop=False)
        for f, p, r in keys:
            c.key(f, p, r)
        c.finish()

    n = 8
    ph = [i / n for i in range(n)]
    loop("idle", 60, [A.merge(REST_ARMS, {"Chest": (-2, 0, 0), "Head": (2, 0, 3)}),
                      A.merge(REST_ARMS, {"Chest": (2, 0, 0), "Head": (-1, 0, -3),
                                          "LeftUpperArm": (2, -2, 0)})])
    loop("walk", 32, [hold(stride(t, 25, 40, arm=18, elbow=15), gun=(40, 0, 0)) for t in ph],
         [bob(t, 0.03) for t in ph])
    loop("run", 20, [hold(A.merge(stride(t, 45, 85, arm=40, elbow=80, lean=12),
                                  {"Head": (-8, 0, 0)}), gun=(30, 0, 0)) for t in ph],
         [bob(t, 0.06) for t in ph])
    crouch = {"LeftUpperLeg": (-65, 0, 0), "RightUpperLeg": (-65, 0, 0),
              "LeftLowerLeg": (100, 0, 0), "RightLowerLeg": (100, 0, 0),
              "LeftFoot": (-35, 0, 0), "RightFoot": (-35, 0, 0), "Spine": (20, 0, 0),
              "Head": (-15, 0, 0)}
    loop("crouch_walk", 40, [A.merge(crouch, stride(t, 18, 20), LOW_READY) for t in ph],
         [bob(t, 0.02, base=-0.36) for t in ph])

    def side(t, sign):
        s = math.sin(2 * math.pi * t)
        k = abs(s)
        return A.merge(AIM, {"LeftUpperLeg": (-10 * k, 0, 0), "RightUpperLeg": (-10 * k, 0, 0),
                             "LeftLowerLeg": (25 * max(0, s), 0, 0),
                             "RightLowerLeg": (25 * max(0, -s), 0, 0)},
                       {"LeftUpperLeg": (0, sign * 14 * s, 0),
                        "RightUpperLeg": (0, sign * 14 * s, 0)})
    loop("strafe", 28, [side(t, 1) for t in ph], [bob(t, 0.025) for t in ph])
    loop("strafe_left", 28, [side(t, -1) for t in ph], [bob(t, 0.025) for t in ph])
    loop("aim", 40, [AIM, A.merge(AIM, {"Chest": (1.5, 0, 0)})])
    kick = A.merge(AIM, {"Chest": (-6, 0, 0), "RightUpperArm": (-8, 0, 0),
                         "LeftUpperArm": (-8, 0, 0), "Head": (-3, 0, 0)})
    once("fire", [(1, AIM, None), (3, kick, None), (10, AIM, None)])
    reach = A.merge(LOW_READY, {"LeftUpperArm": (10, 0, 10), "LeftLowerArm": (-90, 0, 0),
                                "Head": (15, 0, 0)})
    pull = A.merge(LOW_READY, {"LeftUpperArm": (40, 10, 0), "LeftLowerArm": (-40, 0, 0),
                               "Head": (15, 0, 0)})
    once("reload", [(1, AIM, None), (10, LOW_READY, None), (20, reach, None), (32, pull, None),
                    (44, reach, None), (52, LOW_READY, None), (60, AIM, None)])
    jolt = A.merge(REST_ARMS, {"Spine": (-12, 0, 8), "Chest": (-10, 0, 0), "Head": (-20, 0, 0),
                               "LeftUpperArm": (-20, -20, 0), "RightUpperArm": (-20, 20, 0)})
    once("hit", [(1, REST_ARMS, None), (4, jolt, (0, 0.06, 0)), (16, REST_ARMS, None)])
    wind = {"RightUpperArm": (-150, 20, 0), "RightLowerArm": (-60, 0, 0), "Chest": (-8, 0, -25),
            "LeftUpperArm": (-30, -10, 0), "RightUpperLeg": (10, 0, 0), "LeftUpperLeg": (-15, 0, 0)}
    strike = {"RightUpperArm": (-40, 0, 20), "RightLowerArm": (-10, 0, 0), "Chest": (15, 0, 30),
              "Spine": (8, 0, 10), "LeftUpperArm": (10, -10, 0), "RightUpperLeg": (15, 0, 0),
              "LeftUpperLeg": (-25, 0, 0), "LeftLowerLeg": (20, 0, 0)}
    once("melee", [(1, REST_ARMS, None), (7, wind, None), (12, strike, (0, -0.1, 0)),
                   (22, REST_ARMS, None)])
    slump = {"Hips": (-20, 0, 0), "Spine": (10, 0, 0), "LeftUpperLeg": (-10, 0, 0),
             "LeftLowerLeg": (40, 0, 0), "RightLowerLeg": (30, 0, 0), "Head": (20, 0, 0),
             "LeftUpperArm": (-40, -20, 0), "RightUpperArm": (-40, 20, 0)}
    down = {"Hips": (-88, 0, 0), "Spine": (-5, 0, 0), "Head": (-10, 0, 15),
            "LeftUpperLeg": (8, 0, 5), "RightUpperLeg": (14, 0, -5), "LeftLowerLeg": (10, 0, 0),
            "LeftUpperArm": (-150, -30, 0), "RightUpperArm": (-120, 40, 0),
            "LeftLowerArm": (-20, 0, 0), "RightLowerArm": (-40, 0, 0), "LeftFoot": (-30, 0, 0),
            "RightFoot": (-30, 0, 0)}
    once("death", [(1, REST_ARMS, None), (10, slump, (0, 0.1, -0.2)),
                   (26, down, (0, 0.55, -0.82)), (40, down, (0, 0.55, -0.82))])

    def climb(t):
        s = math.sin(2 * math.pi * t)
        return {"LeftUpperArm": (-150 - 20 * s, 0, 0), "RightUpperArm": (-150 + 20 * s, 0, 0),
                "LeftLowerArm": (-30 + 30 * s, 0, 0), "RightLowerArm": (-30 - 30 * s, 0, 0),
                "LeftUpperLeg": (-45 - 35 * s, 0, 0), "RightUpperLeg": (-45 + 35 * s, 0, 0),
                "LeftLowerLeg": (70 + 30 * s, 0, 0), "RightLowerLeg": (70 - 30 * s, 0, 0),
                "Head": (-15, 0, 0)}
    loop("climb", 40, [climb(t) for t in ph], [(0, 0.0, 0.04 * math.sin(4 * math.pi * t))
                                               for t in ph])


def character(name, dress):
    def build():
        rig = A.armature("Armature")
        m = A.Mesh(name)
        dress(m)
        m.build(parent=rig, atlas=True)
        clips(rig)
    A.save_model(OUT, name, build, animations=True)


character("soldier", soldier)
character("gang_member", gang_member)
character("friend", friend)
character("player_body", player_body)
character("player_body_fp", player_body_fp)

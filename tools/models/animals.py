# Animals the missions fight: a wolf and a boar on one four-legged skeleton scaled to each body
# (Armature > Hips > Spine > Chest > Neck > Head > Jaw, Hips > Tail, and for each leg
# Front/Back Left/Right Upper, Lower, Foot). Clips: idle, walk, run, attack, death.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wf_art as A  # noqa: E402

OUT = A.output_dir()


def skeleton(length, height, neck_up, head_len, leg_x):
    """Bones for a body `length` long with its back `height` up; the head is at -Y."""
    f, b = -length * 0.32, length * 0.34  # shoulders and hips along Y
    h = height
    bones = [
        ("Hips", None, (0, b, h * 0.92), (0, b * 0.4, h * 0.94)),
        ("Spine", "Hips", (0, b * 0.4, h * 0.94), (0, f * 0.3, h * 0.96)),
        ("Chest", "Spine", (0, f * 0.3, h * 0.96), (0, f, h * 0.97)),
        ("Neck", "Chest", (0, f, h), (0, f - head_len * 0.6, h + neck_up)),
        ("Head", "Neck", (0, f - head_len * 0.6, h + neck_up),
         (0, f - head_len * 1.6, h + neck_up * 0.8)),
        ("Jaw", "Head", (0, f - head_len * 0.8, h + neck_up * 0.75),
         (0, f - head_len * 1.5, h + neck_up * 0.55)),
        ("Tail", "Hips", (0, b + 0.05, h * 0.92), (0, b + length * 0.35, h * 0.7)),
    ]
    for end, y in (("Front", f), ("Back", b)):
        for side, sx in (("Left", 1), ("Right", -1)):
            x = sx * leg_x
            knee = h * 0.5
            bones += [
                (end + side + "Upper", "Chest" if end == "Front" else "Hips", (x, y, h * 0.85),
                 (x, y + (0.04 if end == "Back" else -0.02) * length, knee)),
                (end + side + "Lower", end + side + "Upper",
                 (x, y + (0.04 if end == "Back" else -0.02) * length, knee), (x, y, h * 0.08)),
                (end + side + "Foot", end + side + "Lower", (x, y, h * 0.08),
                 (x, y - 0.06 * length, 0.01)),
            ]
    return bones


def legs(m, bones, fur, paw, r_up, r_low):
    d = {n: (hd, tl) for n, _, hd, tl in bones}
    for end in ("Front", "Back"):
        for side in ("Left", "Right"):
            for part, r0, r1 in (("Upper", r_up, r_up * 0.75), ("Lower", r_low, r_low * 0.8)):
                name = end + side + part
                hd, tl = (A.Vector(p) for p in d[name])
                v = tl - hd
                pitch = math.degrees(math.acos(v.z / v.length))
                yaw = math.degrees(math.atan2(v.y, v.x))
                m.cyl(r0, v.length + 0.03, tuple(hd), rot=(0, pitch, yaw), mat=fur, bone=name,
                      seg=6, r2=r1, uv=3)
            hd, tl = d[end + side + "Foot"]
            m.box((r_low * 2.2, r_low * 3.2, r_low * 1.4), ((hd[0] + tl[0]) / 2,
                                                           (hd[1] + tl[1]) / 2, r_low * 0.7),
                  mat=paw, bone=end + side + "Foot")


def wolf(m, bones):
    fur = A.textured("wolf_fur", A.tex_camo(("#6e6a62", "#8a857a", "#4a4640", "#a8a296"),
                                            seed=100), roughness=1)
    belly = A.textured("wolf_belly", A.tex_noise(A.hexcol("#b0a898"), 0.15, seed=101))
    dark = A.plain("wolf_dark", "#2a2622")
    d = {n: (hd, tl) for n, _, hd, tl in bones}
    m.box((0.3, 0.42, 0.3), (0, 0.22, 0.6), mat=fur, bone="Hips", uv=3, taper=0.9)
    m.box((0.32, 0.34, 0.32), (0, -0.02, 0.62), mat=fur, bone="Spine", uv=3)
    m.box((0.36, 0.32, 0.38), (0, -0.28, 0.64), mat=fur, bone="Chest", uv=3, taper=0.9)
    m.box((0.2, 0.1, 0.12), (0, -0.02, 0.46), mat=belly, bone="Spine", uv=3)
    m.box((0.2, 0.26, 0.22), (0, -0.45, 0.78), rot=(-40, 0, 0), mat=fur, bone="Neck", uv=3)
    hx = d["Head"][0]
    m.box((0.2, 0.2, 0.2), (0, hx[1] - 0.08, hx[2]), mat=fur, bone="Head", uv=3)
    m.box((0.11, 0.18, 0.08), (0, hx[1] - 0.25, hx[2] - 0.01), mat=fur, bone="Head", uv=3,
          taper=0.8)  # muzzle
    m.box((0.05, 0.04, 0.04), (0, hx[1] - 0.345, hx[2] + 0.01), mat=dark, bone="Head")  # nose
    m.box((0.09, 0.16, 0.04), (0, hx[1] - 0.23, hx[2] - 0.06), mat=belly, bone="Jaw")
    for x in (-0.06, 0.06):
        m.cyl(0.035, 0.1, (x, hx[1] - 0.04, hx[2] + 0.08), rot=(10, 0, 0), mat=fur, bone="Head",
              seg=4, r2=0.0)  # ears
        m.box((0.03, 0.01, 0.015), (x * 0.8, hx[1] - 0.181, hx[2] + 0.04), mat=A.plain(
            "wolf_eye", "#d8b020"), bone="Head")
    tl = d["Tail"]
    v = A.Vector(tl[1]) - A.Vector(tl[0])
    m.cyl(0.05, v.length, tl[0], rot=(0, math.degrees(math.acos(v.z / v.length)),
                                      math.degrees(math.atan2(v.y, v.x))),
          mat=fur, bone="Tail", seg=5, r2=0.02)
    legs(m, bones, fur, dark, 0.055, 0.035)


def boar(m, bones):
    hide = A.textured("boar_hide", A.tex_bark("#4a3428", seed=102), roughness=1)
    snout = A.plain("boar_snout", "#6a4a40")
    tusk = A.plain("tusk", "#e8e0c8")
    d = {n: (hd, tl) for n, _, hd, tl in bones}
    m.box((0.42, 0.45, 0.45), (0, 0.2, 0.52), mat=hide, bone="Hips", uv=3, taper=0.85)
    m.box((0.48, 0.35, 0.5), (0, -0.05, 0.55), mat=hide, bone="Spine", uv=3)
    m.box((0.5, 0.32, 0.55), (0, -0.28, 0.57), mat=hide, bone="Chest", uv=3, taper=0.85)
    m.box((0.06, 0.7, 0.08), (0, -0.05, 0.84), mat=A.plain("bristle", "#2a1e16"), bone="Spine")
    hx = d["Head"][0]
    m.box((0.3, 0.28, 0.3), (0, hx[1] - 0.08, hx[2] - 0.02), mat=hide, bone="Head", uv=3,
          taper=0.85)
    m.box((0.16, 0.2, 0.15), (0, hx[1] - 0.3, hx[2] - 0.08), mat=hide, bone="Head", uv=3,
          taper=0.85)
    m.cyl(0.065, 0.03, (0, hx[1] - 0.4, hx[2] - 0.09), rot=(90, 0, 0), mat=snout, bone="Head",
          seg=8)
    for x in (-0.07, 0.07):
        m.cyl(0.015, 0.12, (x, hx[1] - 0.33, hx[2] - 0.14), rot=(-30, 0, 0), mat=tusk,
              bone="Jaw", seg=4, r2=0.0)
        m.cyl(0.05, 0.08, (x * 1.4, hx[1] + 0.0, hx[2] + 0.12), rot=(-20, 0, 0), mat=hide,
              bone="Head", seg=4, r2=0.0)  # ears
        m.box((0.025, 0.01, 0.02), (x * 1.5, hx[1] - 0.222, hx[2] + 0.03),
              mat=A.plain("boar_eye", "#120c08"), bone="Head")
    m.box((0.12, 0.16, 0.05), (0, hx[1] - 0.28, hx[2] - 0.17), mat=snout, bone="Jaw")
    tl = d["Tail"]
    m.box((0.03, 0.15, 0.03), (0, tl[0][1] + 0.07, tl[0][2] - 0.03), rot=(40, 0, 0), mat=hide,
          bone="Tail")
    legs(m, bones, hide, A.plain("hoof", "#1a1410"), 0.07, 0.04)


def gait(t, swing, knee, pairs="diagonal", spine=0):
    """Leg swings at phase t; diagonal pairs step together when walking, front and back pairs
    when running."""
    s = math.sin(2 * math.pi * t)
    c = math.sin(2 * math.pi * t + (math.pi / 2 if pairs == "diagonal" else math.pi * 0.6))
    if pairs == "diagonal":
        phases = {"FrontLeft": s, "BackRight": s, "FrontRight": -s, "BackLeft": -s}
    else:
        phases = {"FrontLeft": s, "FrontRight": math.sin(2 * math.pi * t + 0.5),
                  "BackLeft": -c, "BackRight": -math.sin(2 * math.pi * t + math.pi * 0.6 + 0.5)}
    pose = {"Spine": (spine * s, 0, 0), "Tail": (10 * s, 0, 10 * c), "Head": (-4 * s, 0, 0)}
    for leg, p in phases.items():
        lift = max(0.0, math.cos(math.asin(max(-1, min(1, p)))) * (1 if p > 0 else 0.3))
        back = leg.startswith("Back")
        pose[leg + "Upper"] = (-swing * p, 0, 0)
        pose[leg + "Lower"] = ((-knee if back else knee) * lift, 0, 0)
        pose[leg + "Foot"] = (-0.5 * knee * lift if not back else 0.5 * knee * lift, 0, 0)
    return pose


def clips(rig, height):
    def loop(name, frames, poses, roots=None):
        c = A.Clip(rig, name, frames, loop=True)
        c.cycle(poses, roots)
        c.finish()

    def once(name, keys):
        c = A.Clip(rig, name, keys[-1][0], loop=False)
        for f, p, r in keys:
            c.key(f, p, r)
        c.finish()

    n = 8
    ph = [i / n for i in range(n)]
    loop("idle", 60, [{"Neck": (3, 0, 0), "Head": (0, 0, 6), "Tail": (5, 0, 5)},
                      {"Neck": (-2, 0, 0), "Head": (4, 0, -8), "Tail": (5, 0, -5)}])
    loop("walk", 32, [gait(t, 22, 35) for t in ph],
         [(0, 0, -0.015 * abs(math.sin(2 * math.pi * t))) for t in ph])
    loop("run", 16, [gait(t, 45, 60, pairs="gallop", spine=8) for t in ph],
         [(0, 0, 0.05 * math.sin(2 * math.pi * t)) for t in ph])
    crouch = {"FrontLeftUpper": (-15, 0, 0), "FrontRightUpper": (-15, 0, 0),
              "FrontLeftLower": (30, 0, 0), "FrontRightLower": (30, 0, 0),
              "BackLeftUpper": (-25, 0, 0), "BackRightUpper": (-25, 0, 0),
              "BackLeftLower": (-35, 0, 0), "BackRightLower": (-35, 0, 0),
              "Neck": (12, 0, 0), "Head": (-10, 0, 0)}
    lunge = {"FrontLeftUpper": (-50, 0, 0), "FrontRightUpper": (-45, 0, 0),
             "BackLeftUpper": (30, 0, 0), "BackRightUpper": (35, 0, 0),
             "Neck": (-15, 0, 0), "Head": (-20, 0, 0), "Jaw": (35, 0, 0), "Spine": (-5, 0, 0)}
    once("attack", [(1, {}, None), (8, crouch, (0, 0.05, -0.08 * height)),
                    (13, lunge, (0, -0.35, 0.08)),
                    (17, dict(lunge, Jaw=(0, 0, 0)), (0, -0.3, 0.02)),
                    (28, {}, None)])
    side = {"Hips": (0, 85, 0), "Neck": (0, 0, 20), "Head": (0, 20, 0), "Jaw": (25, 0, 0),
            "FrontLeftUpper": (-20, 0, 0), "BackLeftUpper": (20, 0, 0),
            "FrontRightUpper": (-35, 0, 0), "BackRightUpper": (30, 0, 0), "Tail": (-20, 0, 0)}
    once("death", [(1, {}, None), (8, {"FrontLeftLower": (40, 0, 0), "FrontRightLower": (40, 0, 0),
                                       "Neck": (10, 0, 0)}, (0, 0, -0.1 * height)),
                   (22, side, (0.2 * height, 0, -0.55 * height)),
                   (36, side, (0.2 * height, 0, -0.58 * height))])


def animal(name, dress, length, height, neck_up, head_len, leg_x):
    def build():
        bones = skeleton(length, height, neck_up, head_len, leg_x)
        rig = A.armature("Armature", bones)
        m = A.Mesh(name)
        dress(m, bones)
        m.build(parent=rig, atlas=True)
        clips(rig, height)
    A.save_model(OUT, name, build, animations=True)


animal("wolf", wolf, 1.1, 0.7, 0.14, 0.2, 0.11)
animal("boar", boar, 1.1, 0.62, 0.0, 0.22, 0.14)

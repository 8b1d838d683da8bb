# Weapons: first-person models with the player's forearms (fp_*.glb), rigged and animated, and a
# third-person copy of each gun for characters' hands (tp_*.glb, no arms, the grip on the
# origin, the muzzle toward +Z in the game).
#
# First-person rig, in the view's space (the camera on the origin looking along +Z in the game):
#   Root > Weapon (the gun, at the grip) > RightArm, LeftArm (forearm and hand), Magazine,
#   and per weapon Slide (pistol), Pump > LeftArm and Shell (shotgun), String > Arrow (bow),
#   Pin (grenade).
# Clips: draw, holster, idle, fire, reload, sprint, melee; the shotgun reloads a cartridge at a
# time (reload_start, reload, reload_end).
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wf_art as A  # noqa: E402

OUT = A.output_dir()
GRIP = (-0.13, -0.38, -0.14)  # where the right hand holds the gun, from the eye


def mats():
    return {
        "steel": A.textured("gun_steel", A.tex_metal("#3a3c40", seed=90), metallic=0.9,
                            roughness=0.4),
        "black": A.textured("gun_polymer", A.tex_noise(A.hexcol("#24262a"), 0.12, seed=91),
                            roughness=0.7),
        "wood": A.textured("gun_wood", A.tex_wood("#7a4a24", seed=92, planks=1), roughness=0.6),
        "olive": A.textured("gun_olive", A.tex_noise(A.hexcol("#4e5434"), 0.15, seed=93)),
        "brass": A.plain("brass", "#c09a40", metallic=0.9, roughness=0.3),
        "red": A.plain("shell_red", "#a82a20", roughness=0.5),
        "lens": A.plain("lens", "#1a3040", metallic=0.5, roughness=0.1),
        "sleeve": A.textured("sleeve", A.tex_camo(), roughness=0.9),
        "glove": A.textured("glove", A.tex_noise(A.hexcol("#2e2a24"), 0.15, seed=94)),
        "string": A.plain("bow_string", "#e0dcc8", double_sided=True),
    }


# ---- gun shapes, built around the grip with the barrel along -Y (Blender) -----------------


def pistol(m, M, o=(0, 0, 0), bone="Weapon"):
    x, y, z = o
    m.box((0.032, 0.19, 0.035), (x, y - 0.06, z + 0.05), mat=M["steel"], bone="Slide" if bone ==
          "Weapon" else bone, uv=8)
    m.box((0.03, 0.16, 0.03), (x, y - 0.05, z + 0.02), mat=M["black"], bone=bone, uv=8)
    m.box((0.03, 0.045, 0.11), (x, y + 0.01, z - 0.03), rot=(-12, 0, 0), mat=M["black"], bone=bone,
          uv=8)
    m.box((0.026, 0.036, 0.1), (x, y + 0.012, z - 0.045), rot=(-12, 0, 0), mat=M["steel"],
          bone="Magazine" if bone == "Weapon" else bone, uv=8)
    m.box((0.008, 0.05, 0.025), (x, y - 0.03, z - 0.005), mat=M["black"], bone=bone)  # guard


def rifle_assault(m, M, o=(0, 0, 0), bone="Weapon"):
    x, y, z = o
    m.box((0.05, 0.32, 0.07), (x, y - 0.1, z + 0.04), mat=M["steel"], bone=bone, uv=6)  # receiver
    m.box((0.055, 0.2, 0.06), (x, y - 0.36, z + 0.04), mat=M["wood"], bone=bone, uv=6, taper=0.9)
    m.cyl(0.011, 0.42, (x, y - 0.26, z + 0.055), rot=(90, 0, 0), mat=M["steel"], bone=bone, seg=6)
    m.box((0.04, 0.28, 0.07), (x, y + 0.2, z + 0.0), rot=(8, 0, 0), mat=M["wood"], bone=bone,
          uv=6, taper=1.3)  # stock
    m.box((0.035, 0.045, 0.1), (x, y + 0.01, z - 0.04), rot=(-15, 0, 0), mat=M["wood"], bone=bone)
    mag = "Magazine" if bone == "Weapon" else bone
    m.box((0.03, 0.06, 0.09), (x, y - 0.12, z - 0.03), rot=(10, 0, 0), mat=M["steel"], bone=mag)
    m.box((0.03, 0.06, 0.08), (x, y - 0.135, z - 0.1), rot=(25, 0, 0), mat=M["steel"], bone=mag)
    m.box((0.012, 0.02, 0.03), (x, y - 0.66, z + 0.075), mat=M["steel"], bone=bone)  # front sight


def rifle_carbine(m, M, o=(0, 0, 0), bone="Weapon"):
    x, y, z = o
    m.box((0.05, 0.3, 0.07), (x, y - 0.08, z + 0.04), mat=M["black"], bone=bone, uv=6)
    m.box((0.06, 0.22, 0.065), (x, y - 0.34, z + 0.045), mat=M["olive"], bone=bone, uv=6)
    m.cyl(0.01, 0.3, (x, y - 0.42, z + 0.05), rot=(90, 0, 0), mat=M["steel"], bone=bone, seg=6)
    m.box((0.04, 0.22, 0.06), (x, y + 0.2, z + 0.02), mat=M["olive"], bone=bone, uv=6, taper=1.2)
    m.box((0.035, 0.04, 0.1), (x, y + 0.02, z - 0.04), rot=(-15, 0, 0), mat=M["black"], bone=bone)
    m.box((0.015, 0.3, 0.012), (x, y - 0.12, z + 0.08), mat=M["black"], bone=bone)  # rail
    m.box((0.04, 0.05, 0.04), (x, y - 0.06, z + 0.105), mat=M["black"], bone=bone)  # red dot
    m.cyl(0.014, 0.002, (x, y - 0.085, z + 0.105), rot=(90, 0, 0), mat=M["lens"], bone=bone)
    mag = "Magazine" if bone == "Weapon" else bone
    m.box((0.028, 0.06, 0.14), (x, y - 0.11, z - 0.05), rot=(6, 0, 0), mat=M["black"], bone=mag)


def rifle_sniper(m, M, o=(0, 0, 0), bone="Weapon"):
    x, y, z = o
    m.box((0.05, 0.5, 0.075), (x, y - 0.14, z + 0.03), mat=M["olive"], bone=bone, uv=6, taper=0.95)
    m.cyl(0.012, 0.55, (x, y - 0.38, z + 0.055), rot=(90, 0, 0), mat=M["steel"], bone=bone, seg=6)
    m.cyl(0.02, 0.06, (x, y - 0.9, z + 0.055), rot=(90, 0, 0), mat=M["steel"], bone=bone, seg=6)
    m.box((0.045, 0.28, 0.09), (x, y + 0.22, z + 0.0), rot=(6, 0, 0), mat=M["olive"], bone=bone,
          taper=1.2, uv=6)
    m.cyl(0.022, 0.3, (x, y - 0.2, z + 0.11), rot=(90, 0, 0), mat=M["black"], bone=bone, seg=8)
    m.cyl(0.028, 0.06, (x, y - 0.32, z + 0.11), rot=(90, 0, 0), mat=M["black"], bone=bone, seg=8)
    m.cyl(0.02, 0.002, (x, y - 0.381, z + 0.11), rot=(90, 0, 0), mat=M["lens"], bone=bone, seg=8)
    m.cyl(0.006, 0.05, (x - 0.02, y + 0.03, z + 0.06), rot=(0, -90, 0), mat=M["steel"],
          bone=bone, seg=5)  # bolt handle
    mag = "Magazine" if bone == "Weapon" else bone
    m.box((0.03, 0.07, 0.05), (x, y - 0.1, z - 0.02), mat=M["steel"], bone=mag)


def shotgun(m, M, o=(0, 0, 0), bone="Weapon"):
    x, y, z = o
    m.box((0.05, 0.2, 0.07), (x, y - 0.05, z + 0.04), mat=M["steel"], bone=bone, uv=6)
    m.cyl(0.014, 0.55, (x, y - 0.13, z + 0.065), rot=(90, 0, 0), mat=M["steel"], bone=bone, seg=8)
    m.cyl(0.013, 0.42, (x, y - 0.13, z + 0.035), rot=(90, 0, 0), mat=M["steel"], bone=bone, seg=8)
    m.box((0.045, 0.3, 0.08), (x, y + 0.2, z + 0.0), rot=(8, 0, 0), mat=M["wood"], bone=bone,
          taper=1.25, uv=6)
    pump = "Pump" if bone == "Weapon" else bone
    m.cyl(0.022, 0.14, (x, y - 0.3, z + 0.035), rot=(90, 0, 0), mat=M["wood"], bone=pump, seg=8)


def shotgun_shell(m, M, o, bone):
    m.cyl(0.011, 0.05, o, rot=(90, 0, 0), mat=M["red"], bone=bone, seg=6)
    m.cyl(0.0115, 0.012, (o[0], o[1] + 0.012, o[2]), rot=(90, 0, 0), mat=M["brass"], bone=bone,
          seg=6)


def bow(m, M, o=(0, 0, 0), bone="Weapon"):
    """Held upright in the left hand; the riser is on the origin."""
    x, y, z = o
    wood = M["wood"]
    m.box((0.03, 0.04, 0.22), (x, y, z), mat=wood, bone=bone, uv=6)
    pts = []
    for s in (1, -1):  # limbs curving toward the archer
        prev = (x, y, z + s * 0.1)
        for k in range(1, 5):
            t = k / 4
            cur = (x, y + 0.07 * t * t, z + s * (0.1 + 0.36 * t))
            dz, dy = cur[2] - prev[2], cur[1] - prev[1]
            ln = math.hypot(dz, dy)
            tilt = math.degrees(math.atan2(dy, dz))
            m.box((0.022, 0.018, ln + 0.01), ((prev[0] + cur[0]) / 2, (prev[1] + cur[1]) / 2,
                                             (prev[2] + cur[2]) / 2),
                  rot=(-tilt, 0, 0), mat=wood, bone=bone, uv=6)
            prev = cur
        pts.append(prev)
    top, bottom = pts
    if bone == "Weapon":
        nock = (x, y + 0.07, z)
        w = 0.003
        for tip in (top, bottom):  # the string bends at the nocking point (String bone)
            m.add([(tip[0] - w, tip[1], tip[2]), (tip[0] + w, tip[1], tip[2]),
                   (nock[0] + w, nock[1], nock[2]), (nock[0] - w, nock[1], nock[2])],
                  [(0, 1, 2, 3)], M["string"], bone=["Weapon", "Weapon", "String", "String"],
                  uvs=[[(0, 0), (1, 0), (1, 1), (0, 1)]])
    return pts


def arrow(m, M, o, bone):
    """An arrow from its nock at `o` forward along -Y."""
    x, y, z = o
    m.cyl(0.004, 0.7, (x, y, z), rot=(90, 0, 0), mat=M["wood"], bone=bone, seg=4)
    m.cyl(0.009, 0.04, (x, y - 0.7, z), rot=(90, 0, 0), mat=M["steel"], bone=bone, seg=4, r2=0)
    for a in (0, 120, 240):
        m.box((0.001, 0.08, 0.015), (x, y - 0.05, z), rot=(0, a, 0), mat=M["red"], bone=bone)


def knife(m, M, o=(0, 0, 0), bone="Weapon"):
    x, y, z = o
    m.box((0.025, 0.03, 0.11), (x, y, z), mat=M["black"], bone=bone, uv=8)
    m.box((0.05, 0.03, 0.01), (x, y, z + 0.06), mat=M["steel"], bone=bone)
    m.box((0.005, 0.03, 0.16), (x, y - 0.002, z + 0.145), mat=M["steel"], bone=bone, taper=0.3,
          uv=8)


def grenade(m, M, o=(0, 0, 0), bone="Weapon"):
    x, y, z = o
    m.sphere(0.033, (x, y, z + 0.02), scale=(1, 1, 1.25), mat=M["olive"], bone=bone, seg=8,
             rings=6)
    m.cyl(0.012, 0.025, (x, y, z + 0.06), mat=M["steel"], bone=bone, seg=6)
    m.box((0.01, 0.015, 0.07), (x + 0.016, y, z + 0.04), rot=(0, -15, 0), mat=M["steel"],
          bone=bone)
    pin = "Pin" if bone == "Weapon" else bone
    m.cyl(0.012, 0.003, (x - 0.018, y, z + 0.07), rot=(0, 90, 0), mat=M["steel"], bone=pin,
          seg=8, caps=False)


# ---- arms ----------------------------------------------------------------------------------


def forearm(m, M, hand, elbow, bone):
    hx, hy, hz = hand
    ex, ey, ez = elbow
    d = A.Vector((hx - ex, hy - ey, hz - ez))
    pitch = math.degrees(math.acos(d.z / d.length))
    yaw = math.degrees(math.atan2(d.y, d.x))
    m.cyl(0.05, d.length, elbow, rot=(0, pitch, yaw), mat=M["sleeve"], bone=bone, seg=7, r2=0.04)
    m.box((0.05, 0.1, 0.09), hand, rot=(0, 0, 0), mat=M["glove"], bone=bone)
    m.box((0.02, 0.05, 0.02), (hx + (0.02 if hx > GRIP[0] else -0.02), hy - 0.04, hz + 0.02),
          mat=M["glove"], bone=bone)  # thumb


# ---- clips ---------------------------------------------------------------------------------


def key_all(clip, frame, pose, locs=None, scales=None):
    movable = [b.name for b in clip.rig.data.bones if b.name != "Root"]
    full = {b: (locs or {}).get(b, (0, 0, 0)) for b in movable}
    clip.key(frame, pose, locs=full, scales=scales)


def once(rig, name, keys, scales_bones=()):
    c = A.Clip(rig, name, keys[-1][0], loop=False)
    for k in keys:
        f, pose, locs = k[0], k[1], k[2]
        sc = k[3] if len(k) > 3 else None
        if scales_bones:
            sc = {b: (sc or {}).get(b, 1.0) for b in scales_bones}
        key_all(c, f, pose, locs, sc)
    c.finish()


def loop(rig, name, frames, keys, scales_bones=()):
    c = A.Clip(rig, name, frames, loop=True)
    sc = {b: 1.0 for b in scales_bones} if scales_bones else None
    for f, pose, locs in keys:
        key_all(c, f, pose, locs, sc)
    key_all(c, frames, keys[0][1], keys[0][2], sc)
    c.finish()


def gun_clips(rig, kind):
    W = "Weapon"
    down = ({W: (-50, 0, 20)}, {W: (0.05, 0.12, -0.3)})
    rest = ({}, {})
    loop(rig, "idle", 60, [(1, {}, {}), (30, {W: (-0.6, 0, 0.3)}, {W: (0, 0, 0.004)})])
    once(rig, "draw", [(1, *down), (10, {W: (6, 0, -4)}, {W: (0, 0, 0.01)}), (16, *rest)])
    once(rig, "holster", [(1, *rest), (14, *down)])
    if kind == "shotgun":
        pump_back = {"Pump": (0, 0.1, 0)}
        once(rig, "fire", [(1, {}, {}), (3, {W: (-10, 0, 2)}, {W: (0, 0.07, 0.02)}),
                           (9, {}, {}), (13, {}, pump_back), (18, {}, {})])
    elif kind == "sniper":
        bolt = {W: (0, -20, -10)}
        once(rig, "fire", [(1, {}, {}), (3, {W: (-8, 0, 1)}, {W: (0, 0.06, 0.02)}), (10, {}, {}),
                           (18, bolt, {"RightArm": (0.02, 0.06, 0.05)}), (26, {}, {})])
    elif kind == "pistol":
        once(rig, "fire", [(1, {}, {}), (2, {W: (-9, 0, 0)}, {W: (0, 0.03, 0.01),
                                                            "Slide": (0, 0.04, 0)}),
                           (7, {}, {})])
    else:
        once(rig, "fire", [(1, {}, {}), (2, {W: (-4, 0, 1)}, {W: (0, 0.035, 0.01)}), (6, {}, {})])
    tilt = {W: (10, 25, -10)}
    if kind == "shotgun":
        port = {W: (0, 35, -5)}
        once(rig, "reload_start", [(1, {}, {}), (10, port, {W: (0.02, 0, -0.04)})])
        shell_in = [(1, port, {W: (0.02, 0, -0.04), "Shell": (0.0, 0.1, -0.12)}),
                    (8, port, {W: (0.02, 0, -0.04), "Shell": (0, 0.02, -0.02)}),
                    (14, port, {W: (0.02, 0, -0.04), "Shell": (0, -0.05, 0)}),
                    (20, port, {W: (0.02, 0, -0.04), "Shell": (0.0, 0.1, -0.12)})]
        once(rig, "reload", shell_in)
        once(rig, "reload_end", [(1, port, {W: (0.02, 0, -0.04)}), (8, {}, {}),
                                 (12, {}, {"Pump": (0, 0.1, 0)}), (18, {}, {})])
    else:
        mag_out = {"Magazine": (0, 0.02, -0.3)}
        grab = {"LeftArm": (0.04, 0.12, -0.05)}
        once(rig, "reload", [(1, {}, {}), (8, tilt, {}), (14, tilt, grab),
                             (20, tilt, dict(grab, **mag_out)), (30, tilt, dict(grab, **mag_out)),
                             (38, tilt, grab), (44, {W: (12, 20, -10)}, {}), (52, {}, {})])
    sprint = {W: (25, -10, 40)}
    loop(rig, "sprint", 20, [(1, sprint, {W: (-0.02, 0.08, -0.06)}),
                             (6, {W: (28, -14, 44)}, {W: (-0.01, 0.08, -0.08)}),
                             (11, sprint, {W: (-0.02, 0.08, -0.06)}),
                             (16, {W: (22, -6, 36)}, {W: (-0.03, 0.08, -0.08)})])
    once(rig, "melee", [(1, {}, {}), (5, {W: (5, 0, -35)}, {W: (0.08, 0.05, 0.0)}),
                        (9, {W: (-5, 0, 25)}, {W: (-0.05, -0.15, 0.03)}), (18, {}, {})])


def bow_clips(rig):
    W = "Weapon"
    drawn = {"String": (0, 0.3, 0)}
    loop(rig, "idle", 60, [(1, {}, {}), (30, {W: (-0.5, 0.3, 0)}, {W: (0, 0, 0.004)})],
         scales_bones=("Arrow",))
    once(rig, "draw", [(1, {W: (-40, 0, 0)}, {W: (0, 0.1, -0.3)}), (16, {}, {})],
         scales_bones=("Arrow",))
    once(rig, "holster", [(1, {}, {}), (14, {W: (-40, 0, 0)}, {W: (0, 0.1, -0.3)})],
         scales_bones=("Arrow",))
    # fire: draw the string back, hold, loose: the arrow flies out and is gone
    once(rig, "fire", [(1, {}, {}), (12, {}, drawn), (18, {}, drawn),
                       (20, {}, {"Arrow": (0, -1.5, 0)}, {"Arrow": 1.0}),
                       (21, {}, {"Arrow": (0, -2.0, 0)}, {"Arrow": 0.0}),
                       (30, {}, {"Arrow": (0, 0.1, -0.4)}, {"Arrow": 0.0})],
         scales_bones=("Arrow",))
    once(rig, "reload", [(1, {}, {"Arrow": (0, 0.1, -0.4)}, {"Arrow": 0.0}),
                         (2, {}, {"Arrow": (0, 0.1, -0.4)}, {"Arrow": 1.0}),
                         (16, {}, {"Arrow": (0, 0.02, -0.05)}), (24, {}, {})],
         scales_bones=("Arrow",))
    loop(rig, "sprint", 20, [(1, {W: (20, 0, 30)}, {W: (0.05, 0.1, -0.1)}),
                             (11, {W: (24, 0, 34)}, {W: (0.05, 0.1, -0.12)})],
         scales_bones=("Arrow",))
    once(rig, "melee", [(1, {}, {}), (6, {W: (0, 30, 0)}, {W: (-0.05, -0.1, 0)}), (16, {}, {})],
         scales_bones=("Arrow",))


def hand_clips(rig, kind):
    """Knife and grenade: the right hand does everything; fire is the stab or the throw."""
    W = "Weapon"
    loop(rig, "idle", 60, [(1, {}, {}), (30, {W: (-1, 0, 0.5)}, {W: (0, 0, 0.005)})])
    once(rig, "draw", [(1, {W: (-30, 0, 0)}, {W: (0.05, 0.1, -0.3)}), (14, {}, {})])
    once(rig, "holster", [(1, {}, {}), (12, {W: (-30, 0, 0)}, {W: (0.05, 0.1, -0.3)})])
    if kind == "knife":
        slash = [(1, {}, {}), (5, {W: (-30, 0, -40)}, {W: (0.1, 0.05, 0.1)}),
                 (9, {W: (40, 0, 50)}, {W: (-0.15, -0.2, -0.05)}), (18, {}, {})]
        once(rig, "fire", slash)
        once(rig, "melee", slash)
        once(rig, "reload", [(1, {}, {}), (10, {W: (0, 0, 60)}, {W: (0.02, -0.05, 0.05)}),
                             (20, {}, {})])  # a flourish: the knife never reloads
    else:
        throw = [(1, {}, {}), (6, {}, {"Pin": (0.08, 0.05, -0.05), "LeftArm": (0.06, 0, -0.02)}),
                 (14, {W: (-60, 0, 0)}, {W: (0.0, 0.2, 0.2), "Pin": (0.2, 0.1, -0.3)}),
                 (18, {W: (50, 0, 0)}, {W: (0, -0.4, 0.0), "Pin": (0.2, 0.1, -0.3)}),
                 (19, {}, {W: (0.1, 0.1, -0.5)}), (30, {}, {})]
        once(rig, "fire", throw)
        once(rig, "reload", [(1, {}, {W: (0.05, 0.1, -0.3)}), (14, {}, {})])
        once(rig, "melee", [(1, {}, {}), (5, {W: (10, 0, -20)}, {W: (0.05, 0.0, 0.02)}),
                            (9, {W: (-10, 0, 20)}, {W: (-0.05, -0.15, 0)}), (18, {}, {})])
    loop(rig, "sprint", 20, [(1, {W: (20, 0, 20)}, {W: (0, 0.08, -0.08)}),
                             (11, {W: (24, 0, 24)}, {W: (0, 0.08, -0.1)})])


# ---- models --------------------------------------------------------------------------------


def rig_for(bones):
    """bones: [(name, parent, head)], each bone 5 cm long pointing forward."""
    out = [(n, p, h, (h[0], h[1] - 0.05, h[2])) for n, p, h in bones]
    return A.armature("Armature", out)


def fp_gun(name, shape, kind, left_hand, extra=()):
    gx, gy, gz = GRIP
    lh = (gx + left_hand[0], gy + left_hand[1], gz + left_hand[2])

    def build():
        M = mats()
        bones = [("Root", None, (0, 0, 0)), ("Weapon", "Root", GRIP),
                 ("RightArm", "Weapon", GRIP)]
        bones += [(b, "Pump" if b == "LeftArm" and kind == "shotgun" else p, h)
                  for b, p, h in extra]
        if not any(b[0] == "LeftArm" for b in bones):
            bones.append(("LeftArm", "Weapon", lh))
        rig = rig_for(bones)
        m = A.Mesh(name)
        shape(m, M, GRIP)
        if kind == "shotgun":
            shotgun_shell(m, M, (gx + 0.0, gy + 0.1, gz - 0.12), "Shell")
        forearm(m, M, (gx - 0.005, gy + 0.02, gz - 0.03), (gx - 0.16, gy + 0.4, gz - 0.3),
                "RightArm")
        forearm(m, M, lh, (lh[0] + 0.2, lh[1] + 0.35, lh[2] - 0.28), "LeftArm")
        m.build(parent=rig, atlas=True)
        gun_clips(rig, kind)
    A.save_model(OUT, name, build, animations=True)


def fp_bow():
    def build():
        M = mats()
        riser = (0.13, -0.55, -0.12)
        nock = (riser[0], riser[1] + 0.07, riser[2])
        rig = rig_for([("Root", None, (0, 0, 0)), ("Weapon", "Root", riser),
                       ("LeftArm", "Weapon", riser), ("String", "Weapon", nock),
                       ("RightArm", "String", nock), ("Arrow", "String", nock)])
        m = A.Mesh("fp_bow")
        bow(m, M, riser)
        arrow(m, M, (nock[0] - 0.012, nock[1], nock[2]), "Arrow")
        forearm(m, M, (riser[0], riser[1] + 0.01, riser[2]),
                (riser[0] + 0.2, riser[1] + 0.3, riser[2] - 0.35), "LeftArm")
        forearm(m, M, (nock[0] - 0.02, nock[1] + 0.02, nock[2]),
                (nock[0] - 0.2, nock[1] + 0.3, nock[2] - 0.1), "RightArm")
        m.build(parent=rig, atlas=True)
        bow_clips(rig)
    A.save_model(OUT, "fp_bow", build, animations=True)


def fp_hand(name, shape, kind):
    def build():
        M = mats()
        hand = (-0.16, -0.32, -0.2)
        bones = [("Root", None, (0, 0, 0)), ("Weapon", "Root", hand), ("RightArm", "Weapon", hand),
                 ("LeftArm", "Root", (0.14, -0.3, -0.3))]
        if kind == "grenade":
            bones.append(("Pin", "Weapon", (hand[0] - 0.018, hand[1], hand[2] + 0.07)))
        rig = rig_for(bones)
        m = A.Mesh(name)
        shape(m, M, (hand[0], hand[1] - 0.02, hand[2] + 0.03))
        forearm(m, M, hand, (hand[0] - 0.12, hand[1] + 0.4, hand[2] - 0.3), "RightArm")
        forearm(m, M, (0.14, -0.3, -0.3), (0.25, 0.05, -0.5), "LeftArm")
        m.build(parent=rig, atlas=True)
        hand_clips(rig, kind)
    A.save_model(OUT, name, build, animations=True)


def tp(name, shape, extra=None):
    """The gun alone, grip on the origin, for a character's right hand."""
    def build():
        M = mats()
        m = A.Mesh(name)
        shape(m, M, (0, 0, 0), bone=None)
        if extra:
            extra(m, M)
        m.build(atlas=True)
    A.save_model(OUT, name, build)


def arrow_model():
    def build():
        M = mats()
        m = A.Mesh("arrow")
        arrow(m, M, (0, 0.35, 0), None)
        m.build()
    A.save_model(OUT, "arrow", build)


G = GRIP
fp_gun("fp_pistol", pistol, "pistol", (0.02, 0.01, -0.02),
       [("Slide", "Weapon", (G[0], G[1] - 0.06, G[2] + 0.05)),
        ("Magazine", "Weapon", (G[0], G[1] + 0.01, G[2] - 0.05))])
fp_gun("fp_rifle_assault", rifle_assault, "rifle", (0.01, -0.36, 0.0),
       [("Magazine", "Weapon", (G[0], G[1] - 0.12, G[2] - 0.05))])
fp_gun("fp_rifle_carbine", rifle_carbine, "rifle", (0.01, -0.34, 0.0),
       [("Magazine", "Weapon", (G[0], G[1] - 0.11, G[2] - 0.05))])
fp_gun("fp_rifle_sniper", rifle_sniper, "sniper", (0.01, -0.4, 0.0),
       [("Magazine", "Weapon", (G[0], G[1] - 0.1, G[2] - 0.02))])
fp_gun("fp_shotgun", shotgun, "shotgun", (0.0, -0.3, 0.01),
       [("Pump", "Weapon", (G[0], G[1] - 0.3, G[2] + 0.035)),
        ("LeftArm", "Pump", (G[0], G[1] - 0.3, G[2] + 0.01)),
        ("Shell", "Weapon", (G[0], G[1] + 0.1, G[2] - 0.12))])
fp_bow()
fp_hand("fp_knife", knife, "knife")
fp_hand("fp_grenade", grenade, "grenade")

tp("tp_pistol", pistol)
tp("tp_rifle_assault", rifle_assault)
tp("tp_rifle_carbine", rifle_carbine)
tp("tp_rifle_sniper", rifle_sniper)
tp("tp_shotgun", shotgun)
tp("tp_bow", bow, lambda m, M: arrow(m, M, (-0.012, 0.07, 0), None))
arrow_model()

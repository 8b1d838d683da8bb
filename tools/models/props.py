# Props and pickups: crates, explosive barrels, the land mine, the jeep and its wreck, fences,
# ladders, doors, and the pickups (ammo box, weapon case, medkit, food, drink).
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wf_art as A  # noqa: E402

OUT = A.output_dir()


def wood(name="wood", color="#8b5a2b", seed=3):
    return A.textured(name, A.tex_wood(color, seed=seed), roughness=0.9)


def metal(name="metal", color="#8c9096", rust=0.0, seed=4, rough=0.5):
    return A.textured(name, A.tex_metal(color, seed=seed, rust=rust), metallic=0.7, roughness=rough)


def crate_wood():
    m = A.Mesh("crate_wood")
    w = wood("crate_wood", "#a0703c")
    frame = wood("crate_frame", "#7a5028", seed=5)
    m.box((1, 1, 1), (0, 0, 0.5), mat=w)
    for x in (-0.5, 0.5):  # corner posts
        for y in (-0.5, 0.5):
            m.box((0.1, 0.1, 1.02), (x * 0.96, y * 0.96, 0.5), mat=frame, uv=2)
    for y in (-0.505, 0.505):  # diagonal braces front and back
        m.box((1.25, 0.03, 0.1), (0, y, 0.5), rot=(0, 45, 0), mat=frame, uv=2)
    m.build(atlas=True)


def crate_metal():
    m = A.Mesh("crate_metal")
    body = A.textured("crate_green", A.tex_metal("#4a5a36", seed=8, rust=0.25), metallic=0.5,
                      roughness=0.6)
    trim = metal("crate_trim", "#3a3a38")
    m.box((1.4, 0.7, 0.7), (0, 0, 0.35), mat=body)
    m.box((1.44, 0.74, 0.06), (0, 0, 0.72), mat=trim)
    for x in (-0.6, 0.6):
        m.box((0.06, 0.74, 0.72), (x, 0, 0.36), mat=trim)
    m.box((0.3, 0.04, 0.06), (0, -0.37, 0.6), mat=trim)  # latch
    m.build(atlas=True)


def barrel_explosive():
    m = A.Mesh("barrel_explosive")
    img = A.tex_metal("#b8321e", seed=9, rust=0.3)
    A.overlay_rect(img, 0, 0.42, 1, 0.58, "#e8c020")  # the warning band
    body = A.material("barrel_red", texture=A.image("barrel_red", img), metallic=0.6, roughness=0.5)
    rim = metal("barrel_rim", "#6a2418", rust=0.4)
    m.cyl(0.3, 0.9, mat=body, seg=12, uv=1.1)
    for z in (0.02, 0.3, 0.6, 0.88):
        m.cyl(0.31, 0.04, (0, 0, z), mat=rim, seg=12, uv=4)
    m.cyl(0.04, 0.03, (0.15, 0, 0.9), mat=rim, seg=6)  # bung
    m.build(atlas=True)


def land_mine():
    m = A.Mesh("land_mine")
    body = A.textured("mine_body", A.tex_metal("#525a3a", seed=10, rust=0.3), metallic=0.5)
    plate = metal("mine_plate", "#3a3c36")
    m.cyl(0.15, 0.06, mat=body, seg=12, uv=4)
    m.cyl(0.12, 0.02, (0, 0, 0.06), mat=plate, seg=12, r2=0.1, uv=4)
    m.cyl(0.025, 0.02, (0, 0, 0.08), mat=plate, seg=6)  # pressure fuse
    m.build(atlas=True)


def _wheel(m, x, y, z, tire, hub):
    m.cyl(0.36, 0.24, (x - 0.12 if x > 0 else x + 0.12, y, z), rot=(0, 90 if x < 0 else -90, 0),
          mat=tire, seg=12, uv=2)
    m.cyl(0.2, 0.25, (x - 0.125 if x > 0 else x + 0.125, y, z),
          rot=(0, 90 if x < 0 else -90, 0), mat=hub, seg=8, uv=2)


def _jeep(m, body, dark, tire, hub, glass, wrecked=False):
    # body tub and hood (front is -Y)
    m.box((1.6, 2.2, 0.6), (0, 0.45, 0.75), mat=body)
    m.box((1.5, 1.3, 0.35), (0, -1.3, 0.88), mat=body, taper=0.95)
    m.box((1.62, 0.08, 0.45), (0, -1.96, 0.75), mat=dark)  # grille
    for x in (-0.55, 0.55):  # headlights
        m.cyl(0.09, 0.05, (x, -1.98, 0.88), rot=(90, 0, 0), mat=glass, seg=8)
    for x in (-0.82, 0.82):  # wheel arches
        m.box((0.12, 0.95, 0.12), (x, -1.3, 0.86), mat=dark)
        m.box((0.12, 0.95, 0.12), (x, 1.1, 0.86), mat=dark)
    # seats
    for x in (-0.38, 0.38):
        m.box((0.5, 0.5, 0.15), (x, 0.1, 1.1), mat=dark)
        m.box((0.5, 0.12, 0.55), (x, 0.38, 1.35), mat=dark)
    m.box((1.3, 0.5, 0.15), (0, 1.0, 1.1), mat=dark)
    m.cyl(0.2, 0.05, (0.35, -0.3, 1.25), rot=(60, 0, 0), mat=dark, seg=10, caps=False)  # steering
    m.cyl(0.36, 0.24, (0, 1.6, 1.05), rot=(90, 0, 0), mat=tire, seg=12, uv=2)  # spare wheel
    if not wrecked:
        m.box((1.55, 0.06, 0.5), (0, -0.6, 1.3), rot=(-15, 0, 0), mat=glass)  # windscreen
        m.box((1.6, 0.08, 0.06), (0, -0.55, 1.56), rot=(-15, 0, 0), mat=dark)
        for x in (-0.78, 0.78):  # roll bar
            m.box((0.06, 0.06, 0.75), (x, 0.6, 1.42), mat=dark)
        m.box((1.62, 0.06, 0.06), (0, 0.6, 1.8), mat=dark)
    wheels = [(-0.8, -1.3), (0.8, -1.3), (-0.8, 1.1), (0.8, 1.1)]
    if wrecked:
        wheels = wheels[1:3]
    for x, y in wheels:
        _wheel(m, x, y, 0.36, tire, hub)


def jeep():
    m = A.Mesh("jeep")
    body = A.textured("jeep_olive", A.tex_metal("#5a6238", seed=11, rust=0.1), metallic=0.4,
                      roughness=0.6)
    _jeep(m, body, A.plain("jeep_dark", "#2a2a26", roughness=0.9), A.plain("tire", "#1c1c1c"),
          metal("hub", "#6a6a62"), A.plain("glass", "#9fc4d6", metallic=0.2, roughness=0.1))
    m.build(atlas=True)


def jeep_wreck():
    m = A.Mesh("jeep_wreck")
    burnt = A.textured("jeep_burnt", A.tex_metal("#3a3430", seed=12, rust=0.45), metallic=0.3,
                       roughness=0.9)
    soot = A.plain("soot", "#141210", roughness=1)
    _jeep(m, burnt, soot, A.plain("tire_burnt", "#101010"), metal("hub_rust", "#5a4a3a", rust=0.7),
          soot, wrecked=True)
    # drop the corners that lost their wheels: tilt the whole wreck
    obj = m.build(atlas=True)
    obj.rotation_euler = (0.06, -0.08, 0.2)
    obj.location = (0, 0, -0.12)


def fence_wood():
    m = A.Mesh("fence_wood")
    w = wood("fence_wood", "#8a6a44", seed=13)
    for x in (-1.45, 0, 1.45):
        m.box((0.12, 0.12, 1.2), (x, 0, 0.6), mat=w, uv=2)
    for z in (0.35, 0.85):
        m.box((3.0, 0.05, 0.14), (0, -0.08, z), mat=w, uv=1)
    m.build(atlas=True)


def fence_wire():
    """A 3 m length of wire fence: steel posts, taut strands and a barbed top strand."""
    m = A.Mesh("fence_wire")
    post = metal("fence_post", "#6c6c66", rust=0.3)
    wire = A.plain("wire", "#8a8c88", metallic=0.8, roughness=0.4)
    for x in (-1.5, 0, 1.5):
        m.cyl(0.035, 1.9, (x, 0, 0), mat=post, seg=6)
        m.box((0.03, 0.3, 0.03), (x, -0.1, 1.95), rot=(-45, 0, 0), mat=post)  # outrigger
    for z in (0.25, 0.6, 0.95, 1.3, 1.65):
        m.box((3.0, 0.012, 0.012), (0, 0, z), mat=wire)
    for k in range(6):  # crossed bracing wires between the strands
        x0 = -1.5 + k * 0.5
        m.box((0.012, 0.012, 1.55), (x0 + 0.25, 0, 0.95), rot=(0, 18 if k % 2 else -18, 0),
              mat=wire)
    m.box((3.0, 0.012, 0.012), (0, -0.2, 2.05), mat=wire)  # barbed strand
    for k in range(15):
        m.box((0.04, 0.04, 0.006), (-1.4 + k * 0.2, -0.2, 2.05), rot=(0, 0, 45), mat=wire)
    m.build(atlas=True)


def ladder():
    m = A.Mesh("ladder")
    w = wood("ladder_wood", "#9a7446", seed=14)
    for x in (-0.22, 0.22):
        m.box((0.06, 0.08, 3.0), (x, 0, 1.5), mat=w, uv=2)
    for i in range(10):
        m.cyl(0.02, 0.44, (-0.22, 0, 0.25 + i * 0.28), rot=(0, 90, 0), mat=w, seg=6, uv=2)
    m.build(atlas=True)


def door_wood():
    m = A.Mesh("door_wood")
    w = wood("door_wood", "#7a4a24", seed=15)
    knob = metal("brass", "#b08a3a", rough=0.3)
    # the hinge edge sits on the origin so the door turns about it
    m.box((0.9, 0.06, 2.05), (0.45, 0, 1.025), mat=w)
    for z in (0.5, 1.5):
        m.box((0.7, 0.02, 0.6), (0.45, -0.035, z), mat=A.textured(
            "door_panel", A.tex_wood("#6a3e1c", seed=16)))
    m.sphere(0.035, (0.8, -0.07, 1.0), mat=knob, seg=6, rings=4)
    m.sphere(0.035, (0.8, 0.07, 1.0), mat=knob, seg=6, rings=4)
    m.build(atlas=True)


def door_metal():
    m = A.Mesh("door_metal")
    plate = metal("door_steel", "#5a6064", rust=0.2, seed=17)
    dark = A.plain("door_dark", "#222426")
    m.box((0.95, 0.07, 2.1), (0.475, 0, 1.05), mat=plate)
    for z in (0.3, 1.05, 1.8):
        m.box((0.9, 0.02, 0.06), (0.475, -0.045, z), mat=dark)
    m.box((0.18, 0.05, 0.04), (0.82, -0.07, 1.0), mat=dark)
    m.build(atlas=True)


# ---- pickups -------------------------------------------------------------------------------


def ammo_box():
    m = A.Mesh("ammo_box")
    img = A.tex_metal("#4c5a32", seed=18)
    A.overlay_rect(img, 0.1, 0.4, 0.9, 0.55, "#d8c860")
    body = A.material("ammo_green", texture=A.image("ammo_green", img), metallic=0.5, roughness=0.6)
    dark = A.plain("ammo_latch", "#2a2c26")
    m.box((0.45, 0.2, 0.28), (0, 0, 0.14), mat=body, uv=2.2)
    m.box((0.46, 0.21, 0.04), (0, 0, 0.29), mat=dark)
    m.box((0.2, 0.03, 0.03), (0, 0, 0.33), mat=dark)
    m.build(atlas=True)


def weapon_case():
    m = A.Mesh("weapon_case")
    shell = A.textured("case_shell", A.tex_noise(A.hexcol("#2f3336"), 0.1, seed=19), roughness=0.5)
    trim = metal("case_trim", "#9a9a92")
    m.box((1.2, 0.4, 0.16), (0, 0, 0.08), mat=shell)
    m.box((1.22, 0.42, 0.02), (0, 0, 0.16), mat=trim)
    for x in (-0.35, 0.35):
        m.box((0.08, 0.04, 0.06), (x, -0.21, 0.12), mat=trim)
    m.box((0.3, 0.04, 0.03), (0, -0.23, 0.1), mat=trim)
    m.build(atlas=True)


def medkit():
    m = A.Mesh("medkit")
    img = A.tex_noise(A.hexcol("#e8e8e4"), 0.08, seed=20)
    A.overlay_rect(img, 0.4, 0.15, 0.6, 0.85, "#c81e1e")
    A.overlay_rect(img, 0.15, 0.4, 0.85, 0.6, "#c81e1e")
    body = A.material("medkit", texture=A.image("medkit", img), roughness=0.5)
    m.box((0.4, 0.14, 0.3), (0, 0, 0.15), mat=body, uv=2.5)
    m.box((0.16, 0.04, 0.03), (0, 0, 0.315), mat=A.plain("medkit_handle", "#3a3a3a"))
    m.build(atlas=True)


def food():
    m = A.Mesh("food")
    img = A.tex_stripes("#c8a040", "#b08030", count=4)
    A.overlay_rect(img, 0.05, 0.3, 0.95, 0.7, "#b02a20")
    label = A.material("tin_label", texture=A.image("tin_label", img), roughness=0.6)
    tin = metal("tin", "#b8b8b0", rough=0.35)
    for i, (x, y) in enumerate([(-0.05, 0), (0.05, 0.02), (0, 0.09)]):
        m.cyl(0.04, 0.1, (x, y, 0), mat=label, seg=10, caps=False, uv=8)
        m.cyl(0.04, 0.005, (x, y, 0.1), mat=tin, seg=10)
        m.cyl(0.04, 0.005, (x, y, -0.005), mat=tin, seg=10)
    m.build(atlas=True)


def drink():
    m = A.Mesh("drink")
    bottle = A.plain("bottle", "#3a7ab0", roughness=0.2)
    cap = A.plain("bottle_cap", "#e8e8e8")
    img = A.tex_stripes("#f0f0f0", "#2a66a0", count=2)
    label = A.material("bottle_label", texture=A.image("bottle_label", img))
    m.cyl(0.035, 0.16, mat=bottle, seg=10)
    m.cyl(0.0355, 0.07, (0, 0, 0.05), mat=label, seg=10, caps=False, uv=7)
    m.cyl(0.035, 0.05, (0, 0, 0.16), mat=bottle, seg=10, r2=0.014)
    m.cyl(0.015, 0.02, (0, 0, 0.21), mat=cap, seg=8)
    m.build(atlas=True)


MODELS = [crate_wood, crate_metal, barrel_explosive, land_mine, jeep, jeep_wreck, fence_wood,
          fence_wire, ladder, door_wood, door_metal, ammo_box, weapon_case, medkit, food, drink]

for build in MODELS:
    A.save_model(OUT, build.__name__, build)

# Places: city walls with window and door openings, roofs, ruins and a whole small building;
# the graveyard (tombstones, chapel, iron fence); a bridge and a water surface.
# Wall pieces are 4 m wide, 3 m tall and 0.25 m thick, standing on the origin and facing -Y, so
# they snap together on a 4 m grid.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wf_art as A  # noqa: E402

OUT = A.output_dir()
W, H, T = 4.0, 3.0, 0.25


def brick():
    return A.textured("brick", A.tex_brick(), roughness=0.9)


def plaster():
    return A.textured("plaster", A.tex_plaster(), roughness=0.95)


def stone():
    return A.textured("stone_block", A.tex_brick("#8d8a82", "#5e5c58", rows=6, cols=3, seed=21),
                      roughness=0.95)


def frame_wood():
    return A.textured("frame_wood", A.tex_wood("#6a4a2c", seed=22))


def wall_with_holes(m, holes, mat, inner, width=W, height=H, depth=T, loc=(0, 0, 0)):
    """A wall slab cut into boxes around rectangular openings (x0, z0, x1, z1), x from the wall's
    left edge. Fine for one row of openings, which is all the city needs."""
    ox, oy, oz = loc
    xs = sorted({0.0, width} | {h[0] for h in holes} | {h[2] for h in holes})
    for a, b in zip(xs, xs[1:]):
        cut = [h for h in holes if h[0] <= a and h[2] >= b]
        spans = [(0.0, height)]
        for h in cut:
            spans = [s for sp in spans
                     for s in ((sp[0], min(sp[1], h[1])), (max(sp[0], h[3]), sp[1]))
                     if s[1] - s[0] > 1e-4]
        for z0, z1 in spans:
            m.box((b - a, depth, z1 - z0),
                  (ox + a + (b - a) / 2 - width / 2, oy, oz + (z0 + z1) / 2),
                  mat=mat)
    for x0, z0, x1, z1 in holes:  # frames and sills
        cx = ox + (x0 + x1) / 2 - width / 2
        if z0 > 0:
            m.box((x1 - x0 + 0.1, depth + 0.08, 0.08), (cx, oy, oz + z0), mat=inner, uv=2)
        m.box((x1 - x0 + 0.1, depth + 0.04, 0.06), (cx, oy, oz + z1), mat=inner, uv=2)


def wall_plain():
    m = A.Mesh("wall_plain")
    wall_with_holes(m, [], brick(), frame_wood())
    m.build()


def wall_window():
    m = A.Mesh("wall_window")
    wall_with_holes(m, [(0.6, 1.0, 1.6, 2.2), (2.4, 1.0, 3.4, 2.2)], brick(), frame_wood())
    m.build()


def wall_door():
    m = A.Mesh("wall_door")
    wall_with_holes(m, [(1.5, 0.0, 2.5, 2.2)], plaster(), frame_wood())
    m.build()


def roof_flat():
    m = A.Mesh("roof_flat")
    tar = A.textured("roof_tar", A.tex_noise(A.hexcol("#4a4846"), 0.2, seed=23, base=8))
    m.box((W, W, 0.2), (0, 0, 0.1), mat=tar, uv=0.5)
    for x, y, sx, sy in [(0, -W / 2, W, 0.2), (0, W / 2, W, 0.2), (-W / 2, 0, 0.2, W),
                         (W / 2, 0, 0.2, W)]:
        m.box((sx + 0.2, sy, 0.5), (x, y, 0.35), mat=plaster())
    m.build()


def roof_gable():
    m = A.Mesh("roof_gable")
    tiles = A.textured("roof_tiles", A.tex_tiles(), roughness=0.85)
    # two tiled slopes over a 4 x 4 m room, ridge along Y
    rise, over = 1.6, 0.3
    half = W / 2 + over
    ang = math.degrees(math.atan2(rise, W / 2))
    slope = math.hypot(W / 2 + over, rise + over * rise / (W / 2))
    for s in (-1, 1):
        m.box((slope, W + 2 * over, 0.12), (s * half / 2, 0, rise / 2), rot=(0, s * ang, 0),
              mat=tiles, uv=0.6)
    m.prism([(-W / 2, 0), (W / 2, 0), (0, rise)], T, (0, -W / 2, 0), mat=plaster())
    m.prism([(-W / 2, 0), (W / 2, 0), (0, rise)], T, (0, W / 2 - T, 0), mat=plaster())
    m.build()


def ruin_wall():
    m = A.Mesh("ruin_wall")
    mat = brick()
    r = A.rng(24)
    # a broken top edge: columns of bricks of falling height
    cols = 10
    for i in range(cols):
        h = H * (0.95 - 0.7 * i / cols) * (0.8 + 0.3 * r.random())
        if i == 6:
            h = 0.8  # a blast hole
        m.box((W / cols, T, h), (-W / 2 + (i + 0.5) * W / cols, 0, h / 2), mat=mat)
    for k in range(8):  # rubble
        s = 0.15 + 0.25 * r.random()
        m.box((s * 1.5, s, s * 0.7), (r.random() * 3 - 1.5, -0.4 - r.random() * 0.6, s * 0.3),
              rot=(0, 0, r.random() * 90), mat=mat)
    m.build()


def ruin_corner():
    m = A.Mesh("ruin_corner")
    mat = stone()
    r = A.rng(25)
    for i in range(6):
        h = H * (0.4 + 0.6 * r.random())
        m.box((W / 6, T, h), (-W / 2 + (i + 0.5) * W / 6, W / 2, h / 2), mat=mat)
        h2 = H * (0.3 + 0.7 * r.random())
        m.box((T, W / 6, h2), (-W / 2, W / 2 - (i + 0.5) * W / 6, h2 / 2), mat=mat)
    for k in range(10):
        s = 0.2 + 0.3 * r.random()
        m.box((s, s * 1.2, s * 0.6), (r.random() * 2.5 - 1, r.random() * 2.5 - 1, s * 0.3),
              rot=(r.random() * 20, r.random() * 20, r.random() * 90), mat=mat)
    m.build()


def building_small():
    """A whole two-room house: four walls with a door and windows, floor and gable roof."""
    m = A.Mesh("building_small")
    br, wd = brick(), frame_wood()
    L = 8.0
    wall_with_holes(m, [(1.0, 1.0, 2.0, 2.2), (3.5, 0, 4.5, 2.2), (6.0, 1.0, 7.0, 2.2)], br, wd,
                    width=L, loc=(0, -W / 2, 0))
    wall_with_holes(m, [(1.5, 1.0, 2.5, 2.2), (5.5, 1.0, 6.5, 2.2)], br, wd, width=L,
                    loc=(0, W / 2, 0))
    for s in (-1, 1):
        m.box((T, W + T, H), (s * L / 2, 0, H / 2), mat=br)
    m.box((L, W, 0.1), (0, 0, 0.05), mat=A.textured("floor_boards", A.tex_wood("#7a5a3a", seed=26)))
    tiles = A.textured("roof_tiles", A.tex_tiles(), roughness=0.85)
    rise, over = 1.5, 0.35
    ang = math.degrees(math.atan2(rise, W / 2))
    slope = math.hypot(W / 2, rise) + over
    for s in (-1, 1):
        m.box((L + 2 * over, slope, 0.14), (0, s * (W / 4 + over / 4), H + rise / 2),
              rot=(-s * ang, 0, 0), mat=tiles, uv=0.6)
    for s in (-1, 1):
        m.prism([(-W / 2, 0), (W / 2, 0), (0, rise)], T, (s * L / 2 + T / 2, 0, H),
                rot=(0, 0, 90), mat=br)
    m.build()


# ---- graveyard -----------------------------------------------------------------------------


def grave_stone():
    return A.textured("grave_stone", A.tex_rock("#8a8a86", seed=27), roughness=0.9)


def tombstone_round():
    m = A.Mesh("tombstone_round")
    s = grave_stone()
    m.box((0.6, 0.15, 0.7), (0, 0, 0.35), mat=s, uv=2)
    m.cyl(0.3, 0.15, (0, 0.075, 0.7), rot=(90, 0, 0), mat=s, seg=10, uv=2)
    m.box((0.8, 0.3, 0.1), (0, 0, 0.05), mat=s, uv=2)
    m.build()


def tombstone_cross():
    m = A.Mesh("tombstone_cross")
    s = grave_stone()
    m.box((0.14, 0.14, 1.1), (0, 0, 0.6), mat=s, uv=2)
    m.box((0.6, 0.14, 0.14), (0, 0, 0.85), mat=s, uv=2)
    m.box((0.5, 0.4, 0.15), (0, 0, 0.075), mat=s, uv=2, taper=0.85)
    m.build()


def tombstone_slab():
    m = A.Mesh("tombstone_slab")
    s = grave_stone()
    moss = A.textured("grave_moss", A.tex_grass("#3e5a2a", seed=28))
    m.box((0.9, 2.0, 0.3), (0, 0, 0.15), mat=s, uv=1.5, taper=0.95)
    m.box((0.7, 0.12, 0.9), (0, -1.0, 0.45), rot=(8, 0, 0), mat=s, uv=2)
    m.box((0.7, 1.7, 0.03), (0, 0.05, 0.31), mat=moss, uv=1)
    m.build()


def chapel():
    m = A.Mesh("chapel")
    st = stone()
    wd = frame_wood()
    L, Wd, Hh = 10.0, 6.0, 4.5
    # front (with the door) faces -Y; the nave runs along +Y
    wall_with_holes(m, [(2.3, 0.0, 3.7, 2.8)], st, wd, width=Wd, height=Hh, loc=(0, -L / 2, 0))
    wall_with_holes(m, [], st, wd, width=Wd, height=Hh, loc=(0, L / 2, 0))
    for s in (-1, 1):
        m.box((T, L, Hh), (s * Wd / 2, 0, Hh / 2), mat=st)
        for y in (-2.5, 0, 2.5):  # narrow windows, painted dark
            m.box((0.05, 0.6, 1.6), (s * (Wd / 2 + 0.13), y, 2.6), mat=A.plain("chapel_glass",
                                                                                 "#2a3440"))
    m.box((1.4, 0.08, 2.8), (0, -L / 2 - 0.02, 1.4), mat=A.textured(
        "chapel_door", A.tex_wood("#5a3418", seed=29)))
    slate = A.textured("slate", A.tex_tiles("#3e4448", rows=12, seed=30), roughness=0.8)
    rise = 3.0
    ang = math.degrees(math.atan2(rise, Wd / 2))
    slope = math.hypot(Wd / 2, rise) + 0.4
    for s in (-1, 1):
        m.box((slope, L + 0.6, 0.16), (s * (Wd / 4 + 0.05), 0, Hh + rise / 2), rot=(0, s * ang, 0),
              mat=slate, uv=0.5)
    for y in (-L / 2, L / 2 - T):
        m.prism([(-Wd / 2, 0), (Wd / 2, 0), (0, rise)], T, (0, y, Hh), mat=st)
    # bell tower over the door with a cross
    m.box((1.6, 1.6, 3.0), (0, -L / 2 + 0.8, Hh + rise + 0.5), mat=st)
    m.cyl(1.2, 2.0, (0, -L / 2 + 0.8, Hh + rise + 2.0), mat=slate, seg=4, r2=0.0, uv=0.6,
          rot=(0, 0, 45))
    iron = A.plain("iron", "#1e1e20", metallic=0.8, roughness=0.6)
    m.box((0.08, 0.08, 1.0), (0, -L / 2 + 0.8, Hh + rise + 4.3), mat=iron)
    m.box((0.5, 0.08, 0.08), (0, -L / 2 + 0.8, Hh + rise + 4.5), mat=iron)
    m.build()


def iron_fence():
    m = A.Mesh("iron_fence")
    iron = A.textured("iron_rust", A.tex_metal("#2a2a2c", seed=31, rust=0.35), metallic=0.8,
                      roughness=0.6)
    for i in range(16):
        x = -1.5 + i * 0.2
        m.cyl(0.012, 1.5, (x, 0, 0), mat=iron, seg=4)
        m.cyl(0.03, 0.1, (x, 0, 1.5), mat=iron, seg=4, r2=0.0)  # spear tips
    for z in (0.15, 1.3):
        m.box((3.2, 0.03, 0.04), (0, 0, z), mat=iron)
    for x in (-1.6, 1.6):
        m.box((0.12, 0.12, 1.7), (x, 0, 0.85), mat=grave_stone(), uv=2)
    m.build()


# ---- bridge and water ----------------------------------------------------------------------


def bridge():
    """A 12 m plank bridge on timber trestles, deck 1.5 m up, running along Y."""
    m = A.Mesh("bridge")
    plank = A.textured("bridge_planks", A.tex_wood("#7a5634", seed=32, planks=8))
    beam = A.textured("bridge_beam", A.tex_wood("#5a3e26", seed=33))
    rope = A.plain("rope", "#9a8456")
    L, Wd, Hd = 12.0, 2.4, 1.5
    for i in range(24):
        y = -L / 2 + (i + 0.5) * L / 24
        m.box((Wd, L / 24 - 0.03, 0.08), (0, y, Hd), mat=plank, uv=1)
    for x in (-Wd / 2 + 0.15, Wd / 2 - 0.15):
        m.box((0.2, L, 0.25), (x, 0, Hd - 0.16), mat=beam, uv=1)
    for y in (-L / 2 + 0.2, -L / 6, L / 6, L / 2 - 0.2):
        for x in (-Wd / 2 + 0.15, Wd / 2 - 0.15):
            m.box((0.2, 0.2, Hd + 2.5), (x, y, (Hd - 2.5) / 2 + 0.6), mat=beam, uv=1)
            m.box((0.1, 0.1, 1.0), (x * 1.05, y, Hd + 0.5), mat=beam, uv=1)  # rail posts
        m.box((Wd, 0.15, 0.15), (0, y, Hd - 0.5), mat=beam, uv=1)
    for x in (-Wd / 2, Wd / 2):
        m.box((0.06, L, 0.06), (x * 1.05, 0, Hd + 0.95), mat=rope, uv=1)
    m.build()


def water_surface():
    """A 20 x 20 m water plane, slightly see-through, tiled every 5 m."""
    m = A.Mesh("water_surface")
    water = A.material("water", texture=A.image("water", A.tex_water()), roughness=0.05,
                       blend=True, double_sided=True)
    n = 4
    s = 20.0 / n
    for i in range(n):
        for j in range(n):
            x0, y0 = -10 + i * s, -10 + j * s
            m.add([(x0, y0, 0), (x0 + s, y0, 0), (x0 + s, y0 + s, 0), (x0, y0 + s, 0)],
                  [(0, 1, 2, 3)], water, uv=0.2)
    m.build()


MODELS = [wall_plain, wall_window, wall_door, roof_flat, roof_gable, ruin_wall, ruin_corner,
          building_small, tombstone_round, tombstone_cross, tombstone_slab, chapel, iron_fence,
          bridge, water_surface]

for build in MODELS:
    A.save_model(OUT, build.__name__, build)

# Nature: jungle trees, palms, bushes and grass tufts (foliage is alpha-cutout cards), mountain
# rocks and cliffs, and the apple tree with its apples.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wf_art as A  # noqa: E402

OUT = A.output_dir()


def bark(color="#5b4030", seed=6):
    return A.textured("bark_" + color.strip("#"), A.tex_bark(color, seed=seed), roughness=1)


def leaves(name, color, seed, count=140, leaf=0.07):
    return A.material(name, texture=A.image(name, A.tex_leaves(color, seed=seed, count=count,
                                                                leaf=leaf)),
                      cutout=True, double_sided=True, roughness=0.9)


def crossed_cards(m, mat, size, loc, r, cards=3, tilt=20):
    """Foliage clump: cards crossing at a point, each turned and tipped at random."""
    x, y, z = loc
    for k in range(cards):
        yaw = k * 180 / cards + r.random() * 30
        m.quad(size, size, (x, y, z - size / 2), rot=(r.random() * tilt - tilt / 2, 0, yaw),
               mat=mat)
        m.quad(size, size * 0.8, (x, y, z), rot=(90 - r.random() * 20, 0, yaw), mat=mat)


def trunk(m, mat, base, height, r0, r1, bend=(0, 0), seg=6, segments=3):
    """A trunk in a few tapered pieces leaning by `bend` (metres at the top)."""
    px, py, pz = base
    for i in range(segments):
        t0, t1 = i / segments, (i + 1) / segments
        a = (px + bend[0] * t0 * t0, py + bend[1] * t0 * t0, pz + height * t0)
        b = (px + bend[0] * t1 * t1, py + bend[1] * t1 * t1, pz + height * t1)
        dx, dy, dz = b[0] - a[0], b[1] - a[1], b[2] - a[2]
        ln = math.sqrt(dx * dx + dy * dy + dz * dz)
        pitch = math.degrees(math.acos(dz / ln))
        yaw = math.degrees(math.atan2(dy, dx))
        ra = r0 + (r1 - r0) * t0
        rb = r0 + (r1 - r0) * t1
        m.cyl(ra, ln * 1.02, a, rot=(0, pitch, yaw), mat=mat, seg=seg, r2=rb, uv=1.5,
              caps=False, smooth=True)
        # cylinders lean about Y then turn about Z: rot applies X, then Y, then Z
    return (px + bend[0], py + bend[1], pz + height)


def tree_jungle():
    m = A.Mesh("tree_jungle")
    r = A.rng(40)
    b = bark("#4e3a2a", 41)
    lv = leaves("leaves_jungle", "#2f6a24", 42)
    top = trunk(m, b, (0, 0, 0), 7.0, 0.35, 0.18, bend=(0.6, 0.2))
    m.cyl(0.6, 0.5, (0, 0, -0.1), mat=b, seg=6, r2=0.35, caps=False)  # root flare
    for k in range(6):
        ang = k * 60 + r.random() * 20
        ln = 1.8 + r.random()
        tip = (top[0] + ln * math.cos(math.radians(ang)), top[1] + ln * math.sin(math.radians(ang)),
               top[2] - 0.6 + r.random() * 1.5)
        trunk(m, b, (top[0], top[1], top[2] - 1.2), tip[2] - top[2] + 1.2, 0.1, 0.05,
              bend=(tip[0] - top[0], tip[1] - top[1]), segments=1, seg=5)
        crossed_cards(m, lv, 2.6 + r.random(), tip, r)
    crossed_cards(m, lv, 3.2, (top[0], top[1], top[2] + 0.6), r)
    m.build()


def tree_broadleaf():
    m = A.Mesh("tree_broadleaf")
    r = A.rng(43)
    b = bark("#5b4030", 44)
    lv = leaves("leaves_broad", "#4a7a2a", 45, count=160)
    top = trunk(m, b, (0, 0, 0), 3.5, 0.25, 0.16)
    for k in range(9):
        ang = r.random() * 2 * math.pi
        rad = 0.6 + r.random() * 1.3
        crossed_cards(m, lv, 2.2 + r.random() * 0.8,
                      (rad * math.cos(ang), rad * math.sin(ang), top[2] + r.random() * 2.2), r)
    m.build()


def palm():
    m = A.Mesh("palm")
    r = A.rng(46)
    b = A.textured("palm_bark", A.tex_tiles("#7a6446", rows=10, seed=47), roughness=1)
    frond = A.material("palm_frond", texture=A.image("palm_frond", A.tex_palm_frond()),
                       cutout=True, double_sided=True)
    top = trunk(m, b, (0, 0, 0), 6.5, 0.22, 0.14, bend=(1.2, 0.3), segments=5)
    for k in range(9):
        yaw = k * 40 + r.random() * 15
        droop = 100 + r.random() * 25
        # a frond is a card hinged at the crown, hanging outward
        m.quad(1.0, 3.4, top, rot=(droop, 0, yaw - 90), mat=frond)
    m.sphere(0.28, top, mat=A.plain("coconut", "#4a3a22"), seg=6, rings=4)
    m.build()


def bush():
    m = A.Mesh("bush")
    r = A.rng(48)
    lv = leaves("leaves_bush", "#3c6a2c", 49, count=180, leaf=0.06)
    for k in range(5):
        ang = r.random() * 2 * math.pi
        rad = r.random() * 0.5
        crossed_cards(m, lv, 1.1 + r.random() * 0.5,
                      (rad * math.cos(ang), rad * math.sin(ang), 0.5 + r.random() * 0.4), r,
                      cards=2, tilt=30)
    m.build()


# Far versions: what a tree or bush keeps beyond a few dozen metres, where its card clumps are a
# few pixels across: the same materials and outline in a quarter of the triangles. The renderer
# swaps a model for its "<name>_far" beside it by distance.

def tree_jungle_far():
    m = A.Mesh("tree_jungle_far")
    r = A.rng(140)
    b = bark("#4e3a2a", 41)
    lv = leaves("leaves_jungle", "#2f6a24", 42)
    top = trunk(m, b, (0, 0, 0), 7.0, 0.35, 0.18, bend=(0.6, 0.2), seg=4, segments=1)
    for k in range(3):
        ang = k * 120 + r.random() * 20
        ln = 2.2
        tip = (top[0] + ln * math.cos(math.radians(ang)), top[1] + ln * math.sin(math.radians(ang)),
               top[2] + 0.2)
        crossed_cards(m, lv, 3.2, tip, r, cards=2)
    crossed_cards(m, lv, 3.6, (top[0], top[1], top[2] + 0.6), r, cards=2)
    m.build()


def tree_broadleaf_far():
    m = A.Mesh("tree_broadleaf_far")
    r = A.rng(143)
    b = bark("#5b4030", 44)
    lv = leaves("leaves_broad", "#4a7a2a", 45, count=160)
    top = trunk(m, b, (0, 0, 0), 3.5, 0.25, 0.16, seg=4, segments=1)
    for k in range(4):
        ang = k * math.pi / 2 + r.random() * 0.5
        rad = 1.0
        crossed_cards(m, lv, 3.2, (rad * math.cos(ang), rad * math.sin(ang), top[2] + 0.5 + k * 0.4),
                      r, cards=2)
    m.build()


def palm_far():
    m = A.Mesh("palm_far")
    r = A.rng(146)
    b = A.textured("palm_bark", A.tex_tiles("#7a6446", rows=10, seed=47), roughness=1)
    frond = A.material("palm_frond", texture=A.image("palm_frond", A.tex_palm_frond()),
                       cutout=True, double_sided=True)
    top = trunk(m, b, (0, 0, 0), 6.5, 0.22, 0.14, bend=(1.2, 0.3), seg=4, segments=2)
    for k in range(5):
        yaw = k * 72 + r.random() * 15
        droop = 105 + r.random() * 15
        m.quad(1.3, 3.4, top, rot=(droop, 0, yaw - 90), mat=frond)
    m.build()


def bush_far():
    m = A.Mesh("bush_far")
    r = A.rng(148)
    lv = leaves("leaves_bush", "#3c6a2c", 49, count=180, leaf=0.06)
    for k in range(2):
        ang = k * math.pi + r.random()
        crossed_cards(m, lv, 1.5, (0.25 * math.cos(ang), 0.25 * math.sin(ang), 0.6 + k * 0.2), r,
                      cards=2, tilt=30)
    m.build()


def grass_tuft():
    m = A.Mesh("grass_tuft")
    blades = A.material("grass_blades", texture=A.image("grass_blades", A.tex_grass_blades()),
                        cutout=True, double_sided=True)
    for k in range(3):
        m.quad(0.8, 0.5, (0, 0, 0), rot=(0, 0, k * 60), mat=blades)
    m.build()


def rock(name, size, seed, squash=0.7, color="#7d7a74"):
    m = A.Mesh(name)
    mat = A.textured("rock_" + color.strip("#"), A.tex_rock(color, seed=50), roughness=1)
    m.sphere(size, (0, 0, size * squash * 0.6), scale=(1, 0.85, squash), mat=mat, seg=7, rings=5,
             jitter=0.28, seed=seed, uv=0.7)
    return m


def rock_small():
    rock("rock_small", 0.5, 51).build()


def rock_large():
    m = rock("rock_large", 1.6, 52, squash=0.8)
    mat = A.textured("rock_7d7a74", A.tex_rock("#7d7a74", seed=50))
    m.sphere(0.9, (1.4, 0.5, 0.5), scale=(1, 0.8, 0.7), mat=mat, seg=6, rings=4, jitter=0.3,
             seed=53, uv=0.7)
    m.build()


def cliff():
    """A 12 m wide, 8 m tall cliff face of stacked, jittered slabs, facing -Y."""
    m = A.Mesh("cliff")
    mat = A.textured("cliff_rock", A.tex_rock("#77706a", seed=54), roughness=1)
    grass = A.textured("cliff_grass", A.tex_grass(seed=55))
    r = A.rng(56)
    for i in range(6):
        for j in range(4):
            w = 2.4 + r.random() * 0.8
            h = 2.2 + r.random() * 0.6
            d = 2.0 + r.random() * 1.5
            m.box((w, d, h), (-6 + i * 2.2 + r.random() * 0.4, d / 2 + r.random() * 0.6 - j * 0.25,
                              h / 2 + j * 1.95),
                  rot=(r.random() * 8 - 4, r.random() * 8 - 4, r.random() * 10 - 5), mat=mat,
                  uv=0.35, taper=0.9)
    m.box((13.5, 4.0, 0.3), (0, 2.5, 8.2), mat=grass, uv=0.3)
    m.build()


def apple_tree():
    m = A.Mesh("apple_tree")
    r = A.rng(57)
    b = bark("#6a5040", 58)
    lv = leaves("leaves_apple", "#4f8a30", 59, count=170, leaf=0.06)
    apple = A.textured("apple", A.tex_noise(A.hexcol("#b81e1a"), 0.2, seed=60), roughness=0.4)
    top = trunk(m, b, (0, 0, 0), 1.8, 0.18, 0.12)
    for k in range(4):
        ang = k * 90 + r.random() * 30
        trunk(m, b, top, 1.0, 0.08, 0.04,
              bend=(1.0 * math.cos(math.radians(ang)), 1.0 * math.sin(math.radians(ang))),
              segments=1, seg=5)
    for k in range(8):
        ang = r.random() * 2 * math.pi
        rad = 0.3 + r.random() * 1.0
        crossed_cards(m, lv, 1.8 + r.random() * 0.6,
                      (rad * math.cos(ang), rad * math.sin(ang), 2.3 + r.random() * 1.2), r)
    for k in range(14):  # apples hang on the outside of the crown
        ang = r.random() * 2 * math.pi
        rad = 1.1 + r.random() * 0.5
        m.sphere(0.07, (rad * math.cos(ang), rad * math.sin(ang), 1.9 + r.random() * 1.3),
                 mat=apple, seg=6, rings=4, smooth=True)
    m.build()


def apple():
    """One apple to pick up (and to fall from the tree)."""
    m = A.Mesh("apple")
    mat = A.textured("apple", A.tex_noise(A.hexcol("#b81e1a"), 0.2, seed=60), roughness=0.4)
    m.sphere(0.07, (0, 0, 0.065), scale=(1, 1, 0.9), mat=mat, seg=8, rings=6, smooth=True)
    m.cyl(0.006, 0.04, (0, 0, 0.12), mat=A.plain("stalk", "#4a3420"), seg=4)
    m.quad(0.05, 0.03, (0.01, 0, 0.14), rot=(0, -60, 20), mat=A.plain("apple_leaf", "#3e7a2a",
                                                                       double_sided=True))
    m.build()


def ground_grass():
    """A 160 x 160 m grass ground (galleries, test places); the texture repeats every 4 m."""
    m = A.Mesh("ground_grass")
    mat = A.textured("ground_grass", A.tex_grass(seed=61), roughness=1)
    n, s = 8, 20.0
    for i in range(n):
        for j in range(n):
            x0, y0 = -80 + i * s, -80 + j * s
            m.add([(x0, y0, 0), (x0 + s, y0, 0), (x0 + s, y0 + s, 0), (x0, y0 + s, 0)],
                  [(0, 1, 2, 3)], mat, uv=0.25)
    m.build()


MODELS = [ground_grass, tree_jungle, tree_broadleaf, palm, bush, grass_tuft, rock_small, rock_large,
          cliff,
          apple_tree, apple, tree_jungle_far, tree_broadleaf_far, palm_far, bush_far]

for build in MODELS:
    A.save_model(OUT, build.__name__, build)

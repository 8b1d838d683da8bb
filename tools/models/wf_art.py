# Shared building blocks of the model scripts: seeded procedural textures (baked to PNG and
# embedded in the .glb), materials, low-poly mesh building, the one humanoid skeleton, clip
# keying and the export settings. Every script runs inside Blender:
#   blender -b --factory-startup --python tools/models/<family>.py -- <output dir>
# The same script always writes the same bytes: every random number comes from a seeded
# generator and nothing depends on the clock.

import math
import os
import struct
import sys
import tempfile
import zlib

import bpy
import numpy as np
from mathutils import Euler, Matrix, Quaternion, Vector

# ---- command line --------------------------------------------------------------------------


def output_dir():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    out = argv[0] if argv else os.path.join(os.path.dirname(__file__), "..", "..", "content",
                                            "models")
    os.makedirs(out, exist_ok=True)
    return os.path.abspath(out)


# ---- procedural textures -------------------------------------------------------------------
# Images are float arrays (h, w, 4) in 0..1, sRGB, row 0 at the top. Every generator tiles.

_TMP = tempfile.mkdtemp(prefix="wf_art_")


def rng(seed):
    return np.random.default_rng(seed)


def value_noise(size, cells, seed):
    """Tileable smooth noise in 0..1: a random lattice of cells x cells, smoothly blended."""
    g = rng(seed).random((cells, cells))
    t = np.arange(size) * cells / size
    i0 = np.floor(t).astype(int)
    f = t - i0
    f = f * f * (3 - 2 * f)
    i1 = (i0 + 1) % cells
    i0 = i0 % cells
    # rows (y) then columns (x)
    a = g[i0][:, i0] * (1 - f)[None, :] + g[i0][:, i1] * f[None, :]
    b = g[i1][:, i0] * (1 - f)[None, :] + g[i1][:, i1] * f[None, :]
    return a * (1 - f)[:, None] + b * f[:, None]


def fbm(size, seed, base=4, octaves=4, gain=0.5):
    total = np.zeros((size, size))
    amp, norm = 1.0, 0.0
    for o in range(octaves):
        total += amp * value_noise(size, base * (2 ** o), seed * 31 + o)
        norm += amp
        amp *= gain
    return total / norm


def stretched(size, seed, cx, cy, octaves=3):
    """Noise with cx cells across and cy cells down (grain along the longer direction)."""
    total = np.zeros((size, size))
    amp, norm = 1.0, 0.0
    for o in range(octaves):
        g = rng(seed * 17 + o).random((cy * 2 ** o, cx * 2 ** o))
        total += amp * _bilinear(g, size)
        norm += amp
        amp *= 0.5
    return total / norm


def _bilinear(g, size):
    ch, cw = g.shape
    ty = np.arange(size) * ch / size
    tx = np.arange(size) * cw / size
    y0 = np.floor(ty).astype(int)
    x0 = np.floor(tx).astype(int)
    fy = ty - y0
    fx = tx - x0
    fy = fy * fy * (3 - 2 * fy)
    fx = fx * fx * (3 - 2 * fx)
    y1, x1 = (y0 + 1) % ch, (x0 + 1) % cw
    y0, x0 = y0 % ch, x0 % cw
    a = g[y0][:, x0] * (1 - fx) + g[y0][:, x1] * fx
    b = g[y1][:, x0] * (1 - fx) + g[y1][:, x1] * fx
    return a * (1 - fy)[:, None] + b * fy[:, None]


def colorize(t, dark, light):
    dark = np.array(dark[:3], float)
    light = np.array(light[:3], float)
    rgb = dark[None, None, :] * (1 - t[..., None]) + light[None, None, :] * t[..., None]
    return rgba(rgb)


def rgba(rgb, alpha=None):
    h, w = rgb.shape[:2]
    out = np.ones((h, w, 4))
    out[..., :3] = np.clip(rgb, 0, 1)
    if alpha is not None:
        out[..., 3] = np.clip(alpha, 0, 1)
    return out


def hexcol(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255 for i in (0, 2, 4))


def tex_noise(color, amount=0.25, seed=1, size=256, base=4):
    n = fbm(size, seed, base=base)
    c = np.array(color[:3])
    return rgba(c[None, None, :] * (1 - amount + 2 * amount * n[..., None]))


def tex_brick(brick="#8a4a32", mortar="#b8b0a0", size=256, rows=8, cols=4, seed=2):
    b, m = np.array(hexcol(brick)), np.array(hexcol(mortar))
    y, x = np.mgrid[0:size, 0:size] / size
    row = np.floor(y * rows).astype(int)
    xs = x * cols + (row % 2) * 0.5
    col = np.floor(xs).astype(int) % cols
    fy = (y * rows) % 1
    fx = xs % 1
    joint = (fy < 0.09) | (fx < 0.045)
    shade = rng(seed).random((rows, cols))[row, col] * 0.3 + 0.85
    n = fbm(size, seed, base=16, octaves=3)
    rgb = b[None, None] * (shade * (0.8 + 0.35 * n))[..., None]
    rgb[joint] = (m[None, None] * (0.85 + 0.2 * n[..., None]))[joint]
    return rgba(rgb)


def tex_wood(color="#8b5a2b", size=256, seed=3, planks=4):
    c = np.array(hexcol(color))
    y, x = np.mgrid[0:size, 0:size] / size
    warp = stretched(size, seed, 2, 8)
    grain = 0.5 + 0.5 * np.sin((x * 40 + warp * 6) * math.pi)
    fine = stretched(size, seed + 1, 4, 64)
    plank = np.floor(x * planks).astype(int)
    shade = rng(seed).random(planks)[plank] * 0.25 + 0.85
    gap = (x * planks) % 1 < 0.03
    t = (0.75 + 0.2 * grain + 0.15 * fine) * shade
    rgb = c[None, None] * t[..., None]
    rgb[gap] *= 0.45
    return rgba(rgb)


def tex_metal(color="#8c9096", size=256, seed=4, rust=0.0):
    c = np.array(hexcol(color))
    brushed = stretched(size, seed, 64, 2)
    n = fbm(size, seed + 1, base=8)
    t = 0.85 + 0.12 * brushed + 0.08 * n
    rgb = c[None, None] * t[..., None]
    if rust > 0:
        r = fbm(size, seed + 2, base=6, octaves=5)
        mask = np.clip((r - (1 - rust)) * 6, 0, 1)[..., None]
        rust_rgb = np.array(hexcol("#5e3420"))[None, None] * (0.7 + 0.5 * n[..., None])
        rgb = rgb * (1 - mask) + rust_rgb * mask
    return rgba(rgb)


def tex_camo(colors=("#4b5320", "#6b6b3a", "#3a2f1f", "#8a8660"), size=256, seed=5):
    rgb = np.zeros((size, size, 3))
    rgb[:] = np.array(hexcol(colors[0]))
    for i, col in enumerate(colors[1:]):
        n = fbm(size, seed + i * 7, base=4, octaves=3)
        rgb[n > 0.55] = np.array(hexcol(col))
    fine = fbm(size, seed + 50, base=32, octaves=2)
    return rgba(rgb * (0.88 + 0.2 * fine[..., None]))


def tex_bark(color="#5b4030", size=256, seed=6):
    c = np.array(hexcol(color))
    v = stretched(size, seed, 12, 2, octaves=4)
    cracks = np.clip(1 - np.abs(v - 0.5) * 12, 0, 1)
    n = fbm(size, seed + 1, base=8)
    t = (0.8 + 0.3 * n) * (1 - 0.6 * cracks)
    return rgba(c[None, None] * t[..., None])


def tex_leaves(color="#3d7a2a", size=256, seed=7, count=140, leaf=0.07):
    """Leaf clusters on a clear background: drawn as alpha-cutout cards."""
    r = rng(seed)
    c = np.array(hexcol(color))
    rgb = np.zeros((size, size, 3))
    alpha = np.zeros((size, size))
    y, x = np.mgrid[0:size, 0:size] / size
    for _ in range(count):
        cx, cy = r.random(2) * 0.9 + 0.05
        ang = r.random() * math.pi
        ln = leaf * (0.7 + 0.6 * r.random())
        dx, dy = x - cx, y - cy
        u = dx * math.cos(ang) + dy * math.sin(ang)
        v = -dx * math.sin(ang) + dy * math.cos(ang)
        inside = (u / ln) ** 2 + (v / (ln * 0.45)) ** 2 < 1
        shade = 0.65 + 0.5 * r.random()
        vein = np.clip(1 - np.abs(v[inside]) / ln * 4, 0, 1)
        rgb[inside] = c * shade * (0.9 + 0.2 * vein)[:, None]
        alpha[inside] = 1
    # fade the outer rim so the card's square never shows
    rim = np.clip((0.5 - np.maximum(np.abs(x - 0.5), np.abs(y - 0.5))) * 20, 0, 1)
    return rgba(rgb, alpha * rim)


def tex_palm_frond(color="#4f8a2f", size=256, seed=8):
    """One frond down the card's length: a stem with leaflets either side."""
    c = np.array(hexcol(color))
    y, x = np.mgrid[0:size, 0:size] / size
    rgb = np.zeros((size, size, 3))
    alpha = np.zeros((size, size))
    width = 0.45 * np.sin(np.clip(y, 0, 1) * math.pi) ** 0.7
    d = np.abs(x - 0.5)
    teeth = ((y * 28 + d * 6) % 1) < 0.7
    leaf = (d < width) & teeth
    stem = d < 0.015
    n = fbm(size, seed, base=8)
    rgb[leaf] = (c[None, None] * (0.75 + 0.4 * n[..., None]))[leaf]
    rgb[stem] = np.array(hexcol("#6d5a2a"))
    alpha[leaf | stem] = 1
    return rgba(rgb, alpha)


def tex_grass_blades(color="#5c8f32", size=256, seed=9, blades=70):
    r = rng(seed)
    c = np.array(hexcol(color))
    y, x = np.mgrid[0:size, 0:size] / size
    rgb = np.zeros((size, size, 3))
    alpha = np.zeros((size, size))
    for _ in range(blades):
        bx = r.random() * 0.8 + 0.1
        top = r.random() * 0.5 + 0.05
        lean = (r.random() - 0.5) * 0.3
        w = 0.012 + r.random() * 0.012
        t = np.clip((1 - y) / (1 - top), 0, 1)  # 0 at the root, 1 at the tip
        cx = bx + lean * t * t
        inside = (np.abs(x - cx) < w * (1 - t)) & (y > top)
        shade = 0.6 + 0.5 * r.random()
        rgb[inside] = (c * shade)[None, :] * (0.6 + 0.6 * t[inside])[:, None]
        alpha[inside] = 1
    return rgba(rgb, alpha)


def tex_rock(color="#7d7a74", size=256, seed=10):
    c = np.array(hexcol(color))
    n = fbm(size, seed, base=4, octaves=5)
    v = fbm(size, seed + 3, base=8, octaves=3)
    cracks = np.clip(1 - np.abs(v - 0.5) * 24, 0, 1)
    strata = 0.5 + 0.5 * np.sin(np.mgrid[0:size, 0:size][0] / size * 2 * math.pi * 6 + n * 4)
    t = (0.68 + 0.5 * n + 0.06 * strata) * (1 - 0.3 * cracks)
    return rgba(c[None, None] * t[..., None])


def tex_grass(color="#4f7a2c", size=256, seed=11):
    c = np.array(hexcol(color))
    n = fbm(size, seed, base=6, octaves=4)
    blades = stretched(size, seed + 1, 96, 24, octaves=2)
    t = 0.7 + 0.35 * n + 0.2 * (blades - 0.5)
    rgb = c[None, None] * t[..., None]
    dry = np.clip((fbm(size, seed + 2, base=3) - 0.6) * 4, 0, 1)[..., None]
    rgb = rgb * (1 - 0.5 * dry) + np.array(hexcol("#8a8040"))[None, None] * 0.5 * dry
    return rgba(rgb)


def tex_dirt(color="#6e5238", size=256, seed=12):
    c = np.array(hexcol(color))
    n = fbm(size, seed, base=6, octaves=5)
    r = rng(seed)
    rgb = c[None, None] * (0.7 + 0.5 * n[..., None])
    y, x = np.mgrid[0:size, 0:size]
    for _ in range(60):  # pebbles
        px, py = r.integers(0, size, 2)
        rad = r.integers(2, 5)
        dx = (x - px + size // 2) % size - size // 2  # wrapped, so pebbles tile too
        dy = (y - py + size // 2) % size - size // 2
        d = dx ** 2 + dy ** 2
        rgb[d < rad * rad] = np.array(hexcol("#8d8478")) * (0.7 + 0.4 * r.random())
    return rgba(rgb)


def tex_plaster(color="#c9bfa8", size=256, seed=13, stains=0.3):
    c = np.array(hexcol(color))
    n = fbm(size, seed, base=8, octaves=4)
    s = fbm(size, seed + 1, base=2, octaves=3)
    stain = np.clip((s - (1 - stains)) * 3, 0, 0.5)
    t = (0.88 + 0.18 * n) * (1 - stain)
    return rgba(c[None, None] * t[..., None])


def tex_tiles(color="#8e3b2a", size=256, rows=8, seed=14):
    """Roof tiles: overlapping rounded rows."""
    c = np.array(hexcol(color))
    y, x = np.mgrid[0:size, 0:size] / size
    fy = (y * rows) % 1
    row = np.floor(y * rows).astype(int)
    fx = (x * rows + (row % 2) * 0.5) % 1
    bump = 0.75 + 0.25 * np.sin(fx * math.pi) - 0.3 * fy
    n = fbm(size, seed, base=8)
    return rgba(c[None, None] * (bump * (0.9 + 0.2 * n))[..., None])


def tex_stripes(a, b, size=256, count=8, vertical=False):
    y, x = np.mgrid[0:size, 0:size] / size
    t = (x if vertical else y) * count % 1 < 0.5
    rgb = np.where(t[..., None], np.array(hexcol(a))[None, None], np.array(hexcol(b))[None, None])
    return rgba(rgb)


def tex_cloth(color, size=256, seed=15):
    c = np.array(hexcol(color))
    y, x = np.mgrid[0:size, 0:size]
    weave = 0.93 + 0.07 * ((x // 2 + y // 2) % 2)
    n = fbm(size, seed, base=8)
    return rgba(c[None, None] * (weave * (0.85 + 0.25 * n))[..., None])


def tex_water(size=256, seed=16):
    n = fbm(size, seed, base=4, octaves=5)
    ripple = 0.5 + 0.5 * np.sin((n * 10) * math.pi)
    rgb = np.array(hexcol("#1f5a70"))[None, None] * (0.8 + 0.3 * n[..., None]) + \
        0.12 * ripple[..., None] ** 8
    return rgba(rgb, np.full((size, size), 0.75))


def overlay_rect(img, x0, y0, x1, y1, color):
    """Paints a rectangle given in 0..1 of the image (labels, stripes, crosses)."""
    h, w = img.shape[:2]
    img[int(y0 * h):int(y1 * h), int(x0 * w):int(x1 * w), :3] = np.array(hexcol(color))
    return img


# ---- images and materials ------------------------------------------------------------------


def _png_bytes(pixels):
    h, w = pixels.shape[:2]
    data = (np.clip(pixels, 0, 1) * 255 + 0.5).astype(np.uint8)
    has_alpha = bool((data[..., 3] < 255).any())
    chans = 4 if has_alpha else 3
    raw = b"".join(b"\x00" + data[y, :, :chans].tobytes() for y in range(h))

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(
            ">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    color_type = 6 if has_alpha else 2
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, color_type,
                                                                0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


_images = {}
_pixels = {}  # image name -> the pixels it was made from (atlases are put together from them)


def image(name, pixels):
    """A texture packed into the .blend (and so embedded in the .glb) as a PNG we wrote."""
    if name in _images:
        return _images[name]
    path = os.path.join(_TMP, name + ".png")
    with open(path, "wb") as f:
        f.write(_png_bytes(pixels))
    img = bpy.data.images.load(path)
    img.name = name
    img.pack()
    _images[name] = img
    _pixels[name] = pixels
    return img


_materials = {}
_looks = {}  # material name -> (texture name or None, colour)


def material(name, color=(1, 1, 1), texture=None, metallic=0.0, roughness=0.8, cutout=False,
             double_sided=False, blend=False):
    """A glTF-friendly material: base colour texture (or plain colour), metallic, roughness;
    `cutout` draws only texels with alpha >= 0.5 (foliage)."""
    if name in _materials:
        return _materials[name]
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nt = m.node_tree
    bsdf = nt.nodes["Principled BSDF"]
    bsdf.inputs["Metallic"].default_value = metallic
    bsdf.inputs["Roughness"].default_value = roughness
    col = tuple(color[:3]) + (1.0,)
    bsdf.inputs["Base Color"].default_value = col
    if texture is not None:
        tex = nt.nodes.new("ShaderNodeTexImage")
        tex.image = texture
        tex.interpolation = "Linear"
        nt.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
        if cutout or blend:
            nt.links.new(tex.outputs["Alpha"], bsdf.inputs["Alpha"])
    if cutout:
        m.blend_method = "CLIP"
        m.alpha_threshold = 0.5
    elif blend:
        m.blend_method = "BLEND"
    m.use_backface_culling = not double_sided
    _materials[name] = m
    _looks[m.name] = (texture.name if texture is not None else None, tuple(color[:3]))
    return m


def textured(name, pixels, **kw):
    return material(name, texture=image(name, pixels), **kw)


def plain(name, color, **kw):
    return material(name, color=hexcol(color) if isinstance(color, str) else color, **kw)


# ---- low-poly mesh building ----------------------------------------------------------------


def _matrix(loc=(0, 0, 0), rot=(0, 0, 0), scale=(1, 1, 1)):
    return (Matrix.Translation(Vector(loc)) @ Euler([math.radians(a) for a in rot], "XYZ")
            .to_matrix().to_4x4() @ Matrix.Diagonal(Vector(tuple(scale) + (1,))))


class Mesh:
    """Collects low-poly pieces into one mesh object: each piece has a material, an optional bone
    (rigid skinning: every vertex of the piece follows that bone) and texture coordinates either
    given or projected from the dominant axis of each face (`uv` texture repeats per metre)."""

    def __init__(self, name):
        self.name = name
        self.verts, self.faces, self.face_mat, self.face_uv, self.face_smooth = [], [], [], [], []
        self.vert_bone = []
        self.mats = []

    def _mat_index(self, mat):
        if mat not in self.mats:
            self.mats.append(mat)
        return self.mats.index(mat)

    def add(self, verts, faces, mat, m=None, bone=None, uv=1.0, uvs=None, smooth=False):
        m = m or Matrix()
        base = len(self.verts)
        for i, v in enumerate(verts):
            self.verts.append(tuple(m @ Vector(v)))
            self.vert_bone.append(bone[i] if isinstance(bone, list) else bone)
        mi = self._mat_index(mat)
        for i, f in enumerate(faces):
            self.faces.append([base + k for k in f])
            self.face_mat.append(mi)
            self.face_uv.append(uvs[i] if uvs is not None else uv)
            self.face_smooth.append(smooth)
        return self

    def box(self, size, loc=(0, 0, 0), rot=(0, 0, 0), mat=None, bone=None, uv=1.0, taper=1.0):
        """A box centred on loc; `taper` scales the top face (trunks, tombstones, roofs)."""
        sx, sy, sz = (s / 2 for s in size)
        t = taper
        v = [(-sx, -sy, -sz), (sx, -sy, -sz), (sx, sy, -sz), (-sx, sy, -sz),
             (-sx * t, -sy * t, sz), (sx * t, -sy * t, sz), (sx * t, sy * t, sz),
             (-sx * t, sy * t, sz)]
        f = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
        return self.add(v, f, mat, _matrix(loc, rot), bone, uv)

    def cyl(self, r, h, loc=(0, 0, 0), rot=(0, 0, 0), mat=None, bone=None, seg=8, r2=None, uv=1.0,
            caps=True, smooth=False):
        """A prism along Z from loc (base) to loc + h; r2 is the top radius (a cone at 0)."""
        r2 = r if r2 is None else r2
        v, f = [], []
        for i in range(seg):
            a = 2 * math.pi * i / seg
            v.append((r * math.cos(a), r * math.sin(a), 0))
            v.append((r2 * math.cos(a), r2 * math.sin(a), h))
        for i in range(seg):
            j = (i + 1) % seg
            f.append((2 * i, 2 * j, 2 * j + 1, 2 * i + 1))
        if caps:
            f.append(tuple(2 * i for i in reversed(range(seg))))
            if r2 > 0:
                f.append(tuple(2 * i + 1 for i in range(seg)))
        return self.add(v, f, mat, _matrix(loc, rot), bone, uv, smooth=smooth)

    def sphere(self, r, loc=(0, 0, 0), rot=(0, 0, 0), scale=(1, 1, 1), mat=None, bone=None, seg=8,
               rings=5, uv=1.0, smooth=False, jitter=0.0, seed=0):
        """A low-poly UV sphere; `jitter` pushes vertices in and out (rocks, bushes)."""
        r_ = rng(seed)
        v = [(0, 0, -r)]
        for k in range(1, rings):
            phi = math.pi * k / rings - math.pi / 2
            for i in range(seg):
                a = 2 * math.pi * i / seg
                v.append((r * math.cos(phi) * math.cos(a), r * math.cos(phi) * math.sin(a),
                          r * math.sin(phi)))
        v.append((0, 0, r))
        if jitter:
            v = [tuple(c * (1 + jitter * (r_.random() * 2 - 1)) for c in p) for p in v]
        f = []
        top = len(v) - 1
        for i in range(seg):
            f.append((0, 1 + (i + 1) % seg, 1 + i))
        for k in range(rings - 2):
            a0, a1 = 1 + k * seg, 1 + (k + 1) * seg
            for i in range(seg):
                j = (i + 1) % seg
                f.append((a0 + i, a0 + j, a1 + j, a1 + i))
        last = 1 + (rings - 2) * seg
        for i in range(seg):
            f.append((last + i, last + (i + 1) % seg, top))
        return self.add(v, f, mat, _matrix(loc, rot, scale), bone, uv, smooth=smooth)

    def quad(self, w, h, loc=(0, 0, 0), rot=(0, 0, 0), mat=None, bone=None, uv_rect=(0, 0, 1, 1)):
        """A vertical card w wide and h tall standing on loc, facing -Y, texture 0..1 across."""
        u0, v0, u1, v1 = uv_rect
        v = [(-w / 2, 0, 0), (w / 2, 0, 0), (w / 2, 0, h), (-w / 2, 0, h)]
        return self.add(v, [(0, 1, 2, 3)], mat, _matrix(loc, rot), bone,
                        uvs=[[(u0, v0), (u1, v0), (u1, v1), (u0, v1)]])

    def prism(self, points, depth, loc=(0, 0, 0), rot=(0, 0, 0), mat=None, bone=None, uv=1.0):
        """An outline in the XZ plane (counter-clockwise seen from -Y) extruded along +Y."""
        n = len(points)
        v = [(x, 0, z) for x, z in points] + [(x, depth, z) for x, z in points]
        f = [tuple(range(n)), tuple(range(2 * n - 1, n - 1, -1))]
        for i in range(n):
            j = (i + 1) % n
            f.append((i, n + i, n + j, j))
        return self.add(v, f, mat, _matrix(loc, rot), bone, uv)

    def build(self, parent=None, atlas=False):
        """The mesh object. With `atlas`, every material's texture (or colour) goes into one
        image and the mesh draws with one material: one draw call for a whole character."""
        me = bpy.data.meshes.new(self.name)
        me.from_pydata(self.verts, [], self.faces)
        me.validate(clean_customdata=False)
        for m in self.mats:
            me.materials.append(m)
        for i, p in enumerate(me.polygons):
            p.material_index = self.face_mat[i]
            p.use_smooth = self.face_smooth[i]
        uvl = me.uv_layers.new(name="UVMap")
        self._project_uvs(me, uvl)
        if atlas:
            self._atlas(me, uvl)
        obj = bpy.data.objects.new(self.name, me)
        bpy.context.scene.collection.objects.link(obj)
        bones = sorted({b for b in self.vert_bone if b})
        for b in bones:
            g = obj.vertex_groups.new(name=b)
            g.add([i for i, vb in enumerate(self.vert_bone) if vb == b], 1.0, "REPLACE")
        if parent is not None:
            obj.parent = parent
            if parent.type == "ARMATURE":
                mod = obj.modifiers.new("Armature", "ARMATURE")
                mod.object = parent
        return obj

    CELL = 128  # texels of one material in an atlas
    INSET = 3   # texels kept clear at each cell's edge, so filtering never reaches a neighbour

    def _atlas(self, me, uvl):
        n = len(self.mats)
        grid = 1
        while grid * grid < n:
            grid *= 2
        size = grid * self.CELL
        pixels = np.zeros((size, size, 4))
        pixels[..., 3] = 1
        cells = []
        for k, m in enumerate(self.mats):
            tex, color = _looks[m.name]
            x0, y0 = (k % grid) * self.CELL, (k // grid) * self.CELL
            if tex is None:
                pixels[y0:y0 + self.CELL, x0:x0 + self.CELL, :3] = np.array(color)
            else:
                src = _pixels[tex]
                step = max(1, src.shape[0] // self.CELL)
                small = src[::step, ::step][:self.CELL, :self.CELL]
                pixels[y0:y0 + small.shape[0], x0:x0 + small.shape[1]] = small
            cells.append((x0, y0, tex is not None))
        span = self.CELL - 2 * self.INSET
        for p in me.polygons:
            x0, y0, textured = cells[p.material_index]
            loops = list(p.loop_indices)
            uv = [tuple(uvl.data[li].uv) for li in loops]
            if textured:
                # the face's own stretch of the repeating texture, moved to start in 0..1 and
                # squeezed to fit when it spans more than one repeat
                lo_u, lo_v = math.floor(min(a for a, _ in uv)), math.floor(min(b for _, b in uv))
                uv = [(a - lo_u, b - lo_v) for a, b in uv]
                big = max(1.0, max(max(a, b) for a, b in uv))
                uv = [(a / big, b / big) for a, b in uv]
            else:
                uv = [(0.5, 0.5)] * len(loops)
            for li, (a, b) in zip(loops, uv):
                px = x0 + self.INSET + a * span
                py = y0 + self.INSET + (1 - b) * span  # image rows run from the top
                uvl.data[li].uv = (px / size, 1 - py / size)
        mat = material(self.name + "_atlas", texture=image(self.name + "_atlas", pixels),
                       roughness=0.8)
        me.materials.clear()
        me.materials.append(mat)
        for p in me.polygons:
            p.material_index = 0

    def _project_uvs(self, me, uvl):
        for i, p in enumerate(me.polygons):
            mapping = self.face_uv[i]
            if isinstance(mapping, (int, float)):
                n = p.normal
                ax = max(range(3), key=lambda k: abs(n[k]))
                for k, li in enumerate(p.loop_indices):
                    co = me.vertices[me.loops[li].vertex_index].co
                    if ax == 0:
                        u, v = co.y * (1 if n.x > 0 else -1), co.z
                    elif ax == 1:
                        u, v = co.x * (-1 if n.y > 0 else 1), co.z
                    else:
                        u, v = co.x, co.y * (1 if n.z > 0 else -1)
                    uvl.data[li].uv = (u * mapping, v * mapping)
            else:
                for k, li in enumerate(p.loop_indices):
                    uvl.data[li].uv = mapping[k]


# ---- scene, export -------------------------------------------------------------------------


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    _images.clear()
    _materials.clear()
    bpy.context.scene.render.fps = 30


def export(path, animations=False):
    """Writes everything in the scene as one binary glTF."""
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_yup=True, export_apply=True,
        export_texcoords=True, export_normals=True, export_colors=False, export_materials="EXPORT",
        export_image_format="AUTO", export_cameras=False, export_lights=False,
        export_extras=False, export_animations=animations, export_frame_range=False,
        export_force_sampling=True, export_nla_strips=True, export_def_bones=False,
        export_optimize_animation_size=True, export_skins=True, export_all_influences=False,
        export_morph=False, export_current_frame=False, export_reset_pose_bones=True,
        check_existing=False)
    print("wrote", path)


def save_model(out_dir, name, build, animations=False):
    """Builds one model in an empty scene and exports it as <name>.glb."""
    reset()
    build()
    path = os.path.join(out_dir, name + ".glb")
    export(path, animations)
    mirror_for_game(path)


# The game's world is left-handed (+X right, +Y up, +Z forward) and reads glTF numbers as they
# stand, so a file written by a right-handed tool would show every model mirrored (a character's
# left hand on its right). Each exported file is mirrored across X once more, with its triangles
# turned back to face outward: the game then sees what the script built, the right way round.

_FLOAT, _U8, _U16, _U32 = 5126, 5121, 5123, 5125


def mirror_for_game(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    json_len = struct.unpack_from("<I", data, 12)[0]
    doc = __import__("json").loads(bytes(data[20:20 + json_len]))
    bin_start = 20 + json_len + 8
    done = set()

    def view(acc_index, dtype, width):
        acc = doc["accessors"][acc_index]
        bv = doc["bufferViews"][acc["bufferView"]]
        start = bin_start + bv.get("byteOffset", 0) + acc.get("byteOffset", 0)
        item = np.dtype(dtype).itemsize * width
        stride = bv.get("byteStride", item)
        if stride != item:
            raise RuntimeError("%s: interleaved accessor %d" % (path, acc_index))
        n = acc["count"] * width
        arr = np.frombuffer(bytes(data[start:start + n * np.dtype(dtype).itemsize]), dtype)
        return acc, start, arr.reshape(acc["count"], width).copy()

    def put(start, arr):
        b = arr.tobytes()
        data[start:start + len(b)] = b

    def flip_vec3(index, bounds=False):
        if index in done:
            return
        done.add(index)
        acc, start, a = view(index, "<f4", 3)
        a[:, 0] = -a[:, 0]
        put(start, a)
        if bounds and "min" in acc:
            acc["min"][0], acc["max"][0] = -acc["max"][0], -acc["min"][0]

    def flip_quat(index):
        if index in done:
            return
        done.add(index)
        _, start, a = view(index, "<f4", 4)
        a[:, 1] = -a[:, 1]
        a[:, 2] = -a[:, 2]
        put(start, a)

    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            attrs = prim["attributes"]
            flip_vec3(attrs["POSITION"], bounds=True)
            if "NORMAL" in attrs:
                flip_vec3(attrs["NORMAL"])
            idx = prim.get("indices")
            if idx is not None and idx not in done:
                done.add(idx)
                ct = doc["accessors"][idx]["componentType"]
                dtype = {_U8: "<u1", _U16: "<u2", _U32: "<u4"}[ct]
                acc, start, a = view(idx, dtype, 1)
                tri = a.reshape(-1, 3)
                tri[:, [1, 2]] = tri[:, [2, 1]]
                put(start, tri)
    for node in doc.get("nodes", []):
        if "translation" in node:
            node["translation"][0] = -node["translation"][0]
        if "rotation" in node:
            node["rotation"][1] = -node["rotation"][1]
            node["rotation"][2] = -node["rotation"][2]
    sign = np.ones(16, "<f4")
    for c in range(4):
        for r in range(4):
            if (r == 0) != (c == 0):
                sign[c * 4 + r] = -1
    for skin in doc.get("skins", []):
        ibm = skin.get("inverseBindMatrices")
        if ibm is not None and ibm not in done:
            done.add(ibm)
            _, start, a = view(ibm, "<f4", 16)
            put(start, a * sign[None, :])
    for anim in doc.get("animations", []):
        for ch in anim["channels"]:
            out = anim["samplers"][ch["sampler"]]["output"]
            if ch["target"]["path"] == "translation":
                flip_vec3(out)
            elif ch["target"]["path"] == "rotation":
                flip_quat(out)
    js = __import__("json").dumps(doc, separators=(",", ":")).encode()
    js += b" " * ((4 - len(js) % 4) % 4)
    rest = bytes(data[20 + json_len:])
    total = 12 + 8 + len(js) + len(rest)
    out = struct.pack("<III", 0x46546C67, 2, total) + struct.pack("<II", len(js), 0x4E4F534A) + js
    with open(path, "wb") as f:
        f.write(out + rest)


# ---- the humanoid skeleton -----------------------------------------------------------------
# One skeleton for every character. Bone names are the humanoid map's names with a capital
# first letter ("Hips", "LeftUpperArm"); the character faces -Y in Blender, +Z in the game.
# Heads and tails in metres for a 1.8 m figure standing on the origin, arms hanging.

SKELETON = [
    # name, parent, head, tail
    ("Hips", None, (0, 0, 0.98), (0, 0, 1.10)),
    ("Spine", "Hips", (0, 0, 1.10), (0, 0, 1.28)),
    ("Chest", "Spine", (0, 0, 1.28), (0, 0, 1.48)),
    ("Neck", "Chest", (0, 0, 1.48), (0, 0, 1.56)),
    ("Head", "Neck", (0, 0, 1.56), (0, 0, 1.80)),
    ("LeftUpperArm", "Chest", (0.21, 0, 1.44), (0.25, 0, 1.16)),
    ("LeftLowerArm", "LeftUpperArm", (0.25, 0, 1.16), (0.27, -0.02, 0.91)),
    ("LeftHand", "LeftLowerArm", (0.27, -0.02, 0.91), (0.28, -0.03, 0.78)),
    ("RightUpperArm", "Chest", (-0.21, 0, 1.44), (-0.25, 0, 1.16)),
    ("RightLowerArm", "RightUpperArm", (-0.25, 0, 1.16), (-0.27, -0.02, 0.91)),
    ("RightHand", "RightLowerArm", (-0.27, -0.02, 0.91), (-0.28, -0.03, 0.78)),
    # Where a held gun's grip goes: a third-person gun made a child of this bone, with no
    # offset of its own, sits in the palm.
    ("RightHandSocket", "RightHand", (-0.275, -0.03, 0.84), (-0.275, -0.03, 0.94)),
    ("LeftUpperLeg", "Hips", (0.10, 0, 0.96), (0.11, 0, 0.53)),
    ("LeftLowerLeg", "LeftUpperLeg", (0.11, 0, 0.53), (0.11, 0.02, 0.09)),
    ("LeftFoot", "LeftLowerLeg", (0.11, 0.02, 0.09), (0.11, -0.14, 0.02)),
    ("RightUpperLeg", "Hips", (-0.10, 0, 0.96), (-0.11, 0, 0.53)),
    ("RightLowerLeg", "RightUpperLeg", (-0.11, 0, 0.53), (-0.11, 0.02, 0.09)),
    ("RightFoot", "RightLowerLeg", (-0.11, 0.02, 0.09), (-0.11, -0.14, 0.02)),
]


def armature(name="Armature", bones=SKELETON):
    arm = bpy.data.armatures.new(name)
    obj = bpy.data.objects.new(name, arm)
    bpy.context.scene.collection.objects.link(obj)
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode="EDIT")
    for bname, parent, head, tail in bones:
        b = arm.edit_bones.new(bname)
        b.head, b.tail = head, tail
        b.roll = 0
        if parent:
            b.parent = arm.edit_bones[parent]
            b.use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    for pb in obj.pose.bones:
        pb.rotation_mode = "QUATERNION"
    return obj


class Clip:
    """Keys a clip as armature-space rotations: key(frame, {"LeftUpperLeg": (x, y, z)}) turns each
    bone by those degrees about the armature's X (right-to-left), Y (front-to-back) and Z (up)
    axes, relative to its parent's pose, so the numbers read the same on every bone. Negative X on
    a leg or arm swings it forward."""

    def __init__(self, rig, name, frames, loop=True):
        self.rig, self.name, self.frames = rig, name, frames
        self.action = bpy.data.actions.new(name)
        rig.animation_data_create()
        rig.animation_data.action = self.action
        self.rest = {b.name: b.matrix_local.to_3x3() for b in rig.data.bones}
        self.loop = loop
        self.moved, self.scaled = set(), set()

    def _local(self, bone, xyz):
        r = Euler([math.radians(a) for a in xyz], "XYZ").to_matrix()
        m = self.rest[bone]
        return (m.transposed() @ r @ m).to_quaternion()

    def key(self, frame, pose, root=None, locs=None, scales=None):
        """`root` moves the hips bone and `locs` any bone ({bone: (x, y, z)}, metres along the
        armature's axes); `scales` shrinks bones ({bone: s}, an arrow that has flown)."""
        locs = dict(locs or {})
        if root is not None or "Hips" in self.rest:
            locs.setdefault("Hips", root or (0, 0, 0))
        for pb in self.rig.pose.bones:
            xyz = pose.get(pb.name, (0, 0, 0))
            pb.rotation_quaternion = self._local(pb.name, xyz)
            pb.keyframe_insert("rotation_quaternion", frame=frame)
            if pb.name in locs or pb.name in self.moved:
                pb.location = self.rest[pb.name].transposed() @ Vector(locs.get(pb.name, (0, 0, 0)))
                pb.keyframe_insert("location", frame=frame)
                self.moved.add(pb.name)
            if scales is not None and (pb.name in scales or pb.name in self.scaled):
                s = scales.get(pb.name, 1.0)
                pb.scale = (s, s, s)
                pb.keyframe_insert("scale", frame=frame)
                self.scaled.add(pb.name)

    def cycle(self, poses, roots=None):
        """Evenly spaced keys over the clip; a looping clip ends on its first pose."""
        n = len(poses)
        steps = n if self.loop else max(n - 1, 1)
        for i, p in enumerate(poses):
            self.key(1 + round(i * (self.frames - 1) / steps), p, roots[i] if roots else None)
        if self.loop:
            self.key(self.frames, poses[0], roots[0] if roots else None)

    def finish(self):
        for fc in self.action.fcurves:
            for kp in fc.keyframe_points:
                kp.interpolation = "BEZIER" if self.loop else "LINEAR"
        track = self.rig.animation_data.nla_tracks.new()
        track.name = self.name
        strip = track.strips.new(self.name, 1, self.action)
        strip.name = self.name
        self.rig.animation_data.action = None
        for pb in self.rig.pose.bones:
            pb.rotation_quaternion = (1, 0, 0, 0)
            pb.location = (0, 0, 0)
            pb.scale = (1, 1, 1)


def mirror(pose):
    """The same pose with left and right swapped (Y and Z turns change sign)."""
    out = {}
    for k, (x, y, z) in pose.items():
        if k.startswith("Left"):
            k2 = "Right" + k[4:]
        elif k.startswith("Right"):
            k2 = "Left" + k[5:]
        else:
            k2 = k
        out[k2] = (x, -y, -z)
    return out


def merge(*poses):
    out = {}
    for p in poses:
        for k, v in p.items():
            a = out.get(k, (0, 0, 0))
            out[k] = (a[0] + v[0], a[1] + v[1], a[2] + v[2])
    return out

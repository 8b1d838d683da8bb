"""The place kit: terrain, buildings, streets, vegetation, cover, fences and props for a mission.

A mission's layout module (tools/places/mission_NN.py) makes one `Place`, builds on it and hands
it back from `build()`; tools/make_places writes the result into the level. The interface:

    place = Place(mission=1, seed=101, centre=(40, 60), size=400,
                  layers=("grass", "dirt", "rock", "gravel"))
    place.flat(x, z, radius)              # a level patch (fighting areas, yards)
    place.flat_box(x0, z0, x1, z1)        # a level rectangle
    place.mountains(inner, outer, height) # hills rising between the two radii from the centre
    place.hill(x, z, radius, height)      # one hill (a rise to fight over)
    place.road(points, width)             # a dirt street or path along [(x, z), ...]; also levelled
    place.paint(x, z, radius, layer)      # a patch of another layer ("gravel" yard, "rock" scree)
    place.ground(x, z) -> y               # the terrain's height (after every shaping call above)
    place.building(name, x, z, yaw, width=2, depth=2, doors=("front",), roof="flat",
                   interior="crates", windows=True)      # walls of 4 m modules, real interior
    place.row(prefix, (x0, z0), (x1, z1), yaw, spacing=10)  # houses along a street, fronts at yaw
    place.ruin(name, x, z, yaw, kind="corner"|"wall")
    place.model(name, model, x, z, yaw, scale, tag, box=(sx, sy, sz) or None, y=None)
    place.fence(name, points, kind="wood"|"iron"|"wire", rustle=True)
    place.cover(name, x, z, yaw, kind="crates"|"sandbags"|"rocks"|"barrels"|"jeep_wreck")
    place.prop(template, name, x, z, yaw, y=None)   # a prop template of content/templates/props/
                                          # (explosive_barrel, land_mine, breakable_crate, medkit:
                                          # the HUD mark points at a medkit when no enemy
                                          # stands, so keep them out of pickup steps)
    place.apple_tree(name, x, z, apples=3)
    place.scatter(kind, count, area=(x0, z0, x1, z1), keep_out=[(x, z, r), ...], scale=(a, b))
    place.backdrop(count, inner, outer)   # far trees on the slopes, no colliders
    place.landmark(name, kind, x, z, yaw)  # chapel, bridge, cliff, tower
    place.sky(sun=(pitch, yaw), sun_color, sun_intensity, sky, fog_color, fog_start, fog_end,
              ambient)
    place.keep_clear(x, z, r)             # no scattered plants or rocks here (streets, groups)
    place.put(path, x, z, yaw=None, dy=0) # move a mission object (by its path under the level
                                          # root, e.g. "Enemies/Enemy0") to stand on the ground
    place.start(x, z, yaw)                # the PlayerStart object
    return place.build()

Positions are world metres, yaw in degrees (0 faces +Z, 90 faces +X). Everything solid carries
box or capsule colliders with its surface tag, so feet, shots, sight and the navigation mesh
meet it. The same seed gives the same objects.
"""

import json
import math
import os
import random

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")

WALL = 4.0  # a wall piece is 4 m wide, 3 m tall, 0.25 m thick
# Houses stand their wall pieces 1.2 times as tall: 3.6 m walls, so the door (2.64 m) clears a
# 2 m agent of the navigation mesh with room to spare.
RISE = 1.2
WALL_H = 3.0 * RISE
WALL_T = 0.25
# Doors are the door wall stretched to two modules: a 2 m opening, wide enough for a person and
# the navigation mesh's 0.5 m agents, under a 2.2 m lintel.
DOOR_W = 2.0
DOOR_H = 2.2 * RISE
# The gameplay scene spawns every level turned by its controller's yaw (content/scenes/
# gameplay.json): the level's +Z is the direction the player faces at the spawn.
LEVEL_YAW = 90


def r3(v):
    return round(v * 1000) / 1000


def vec(*v):
    return [r3(x) for x in v]


def rot_y(x, z, yaw):
    a = math.radians(yaw)
    return x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)


def obj(name, pos=None, yaw=None, scale=None, tag=None, layer=None, components=None,
        children=None, active=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = vec(*pos)
    if yaw:
        o["rotation"] = vec(0, yaw, 0)
    if scale is not None:
        o["scale"] = vec(*scale)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(model, cast=True):
    f = {"model": "models/" + model}
    if not cast:
        f["castShadows"] = False
    return {"type": "MeshRenderer", "fields": f}


def box(size, center):
    return {"type": "BoxCollider", "fields": {"size": vec(*size), "center": vec(*center)}}


def capsule(radius, height, center):
    return {"type": "CapsuleCollider",
            "fields": {"radius": r3(radius), "height": r3(height), "center": vec(*center)}}


def load_template(name):
    with open(os.path.join(CONTENT, "templates", "props", name + ".json")) as f:
        return json.load(f)["root"]


def rename_refs(node, old, new):
    """A template copied into a level: its own object paths ("Crate/Pieces") now start at the
    copy's path in the level."""
    if isinstance(node, dict):
        return {k: rename_refs(v, old, new) for k, v in node.items()}
    if isinstance(node, list):
        return [rename_refs(v, old, new) for v in node]
    if isinstance(node, str) and (node == old or node.startswith(old + "/")):
        return new + node[len(old):]
    return node


class Place:
    def __init__(self, mission, seed, centre, size=400, res=161, alpha_res=128, height=60,
                 layers=("grass", "dirt", "rock", "gravel"), base=0.05):
        self.mission = mission
        self.root = "Mission%d" % mission
        self.rng = random.Random(seed)
        self.cx, self.cz = centre
        self.size = size
        self.res = res
        self.alpha_res = alpha_res
        self.height = height
        self.layers = list(layers)
        self.base = base  # the flat ground sits just above the gameplay scene's floor
        self.x0 = self.cx - size / 2
        self.z0 = self.cz - size / 2
        n = res
        self.h = [[0.0] * n for _ in range(n)]  # metres above `base`
        self.flat_mask = [[0.0] * n for _ in range(n)]
        a = alpha_res
        self.w = [[[1.0] + [0.0] * (len(layers) - 1) for _ in range(a)] for _ in range(a)]
        self.groups = {}  # Place children by group name
        self.clear = []  # (x, z, r) kept free of scattered things
        self.moves = {}  # mission object path -> (x, y, z, yaw)
        self.start_at = None
        self.sky_objs = None
        self.counts = {}
        self.names = set()
        self.kind_n = {}

    # ---- terrain ---------------------------------------------------------------------------
    def _grid(self):
        step = self.size / (self.res - 1)
        for j in range(self.res):
            for i in range(self.res):
                yield i, j, self.x0 + i * step, self.z0 + j * step

    def mountains(self, inner, outer, height, roughness=1.0):
        """Slopes rising from `inner` to `outer` metres from the centre: the edge of the place."""
        for i, j, x, z in self._grid():
            d = math.hypot(x - self.cx, z - self.cz)
            ang = math.atan2(z - self.cz, x - self.cx)
            wobble = 14 * math.sin(ang * 3 + self.mission) + 8 * math.sin(ang * 7 + 1.7)
            t = min(1.0, max(0.0, (d + wobble - inner) / (outer - inner)))
            t = t * t * (3 - 2 * t)
            noise = (0.55 + 0.25 * math.sin(x * 0.05 + self.mission) * math.cos(z * 0.043)
                     + 0.2 * math.sin(x * 0.13 + z * 0.11) * roughness)
            self.h[j][i] += height * t * noise

    def hill(self, x, z, radius, height):
        for i, j, gx, gz in self._grid():
            d = math.hypot(gx - x, gz - z) / radius
            if d < 1:
                self.h[j][i] += height * 0.5 * (1 + math.cos(math.pi * d))

    def _flatten(self, fn):
        for i, j, x, z in self._grid():
            f = fn(x, z)
            if f > self.flat_mask[j][i]:
                self.flat_mask[j][i] = f

    def flat(self, x, z, radius, edge=12):
        self._flatten(lambda gx, gz: min(1.0, max(0.0, (radius + edge - math.hypot(gx - x, gz - z))
                                                  / edge)))

    def flat_box(self, x0, z0, x1, z1, edge=12):
        def f(gx, gz):
            dx = max(x0 - gx, 0, gx - x1)
            dz = max(z0 - gz, 0, gz - z1)
            return min(1.0, max(0.0, (edge - math.hypot(dx, dz)) / edge))
        self._flatten(f)

    def _seg_dist(self, px, pz, a, b):
        ax, az = a
        bx, bz = b
        dx, dz = bx - ax, bz - az
        L = dx * dx + dz * dz
        t = 0 if L == 0 else max(0, min(1, ((px - ax) * dx + (pz - az) * dz) / L))
        return math.hypot(px - ax - t * dx, pz - az - t * dz)

    def _poly_dist(self, px, pz, points):
        return min(self._seg_dist(px, pz, points[k], points[k + 1]) for k in range(len(points) - 1))

    def road(self, points, width=5, layer="dirt", level=True):
        """A street or path: painted with `layer` and levelled, kept free of scattered plants."""
        if level:
            self._flatten(lambda gx, gz: min(1.0, max(0.0, (width + 8 - self._poly_dist(gx, gz, points))
                                                      / 8)))
        li = self.layers.index(layer)
        self._paint(lambda x, z: 1 - min(1, max(0, (self._poly_dist(x, z, points) - width / 2) / 1.5)),
                    li)
        for k in range(len(points) - 1):
            (ax, az), (bx, bz) = points[k], points[k + 1]
            steps = max(1, int(math.hypot(bx - ax, bz - az) / 4))
            for s in range(steps + 1):
                t = s / steps
                self.clear.append((ax + (bx - ax) * t, az + (bz - az) * t, width / 2 + 1.5))

    def paint(self, x, z, radius, layer):
        li = self.layers.index(layer)
        self._paint(lambda gx, gz: 1 - min(1, max(0, (math.hypot(gx - x, gz - z) - radius) / 3)), li)

    def _paint(self, fn, li):
        a = self.alpha_res
        for j in range(a):
            for i in range(a):
                x = self.x0 + (i + 0.5) / a * self.size
                z = self.z0 + (j + 0.5) / a * self.size
                f = fn(x, z)
                if f <= 0:
                    continue
                cell = self.w[j][i]
                for k in range(len(cell)):
                    cell[k] *= (1 - f)
                cell[li] += f

    def _final_heights(self):
        if hasattr(self, "_hf"):
            return self._hf
        n = self.res
        hf = [[self.h[j][i] * (1 - self.flat_mask[j][i]) for i in range(n)] for j in range(n)]
        self._hf = hf
        return hf

    def ground(self, x, z):
        hf = self._final_heights()
        step = self.size / (self.res - 1)
        u = min(max((x - self.x0) / step, 0), self.res - 1.001)
        v = min(max((z - self.z0) / step, 0), self.res - 1.001)
        i, j = int(u), int(v)
        fu, fv = u - i, v - j
        h0 = hf[j][i] * (1 - fu) + hf[j][i + 1] * fu
        h1 = hf[j + 1][i] * (1 - fu) + hf[j + 1][i + 1] * fu
        return self.base + h0 * (1 - fv) + h1 * fv

    def _slope(self, x, z):
        e = 2.0
        return math.hypot(self.ground(x + e, z) - self.ground(x - e, z),
                          self.ground(x, z + e) - self.ground(x, z - e)) / (2 * e)

    def terrain_json(self):
        """The heightfield file. Terrains lie along the world's axes, while the level is turned
        a quarter to the left (its +Z is the world's +X, see LEVEL_YAW): the file's rows run
        along the level's -X and its columns along +Z."""
        hf = self._final_heights()
        n = self.res
        # the file's vertical size: the highest peak, rounded up to 10 m
        top = self.base + max(max(row) for row in hf)
        self.height = max(self.height, 10 * math.ceil(top / 10 + 0.01))
        heights = [round((self.base + hf[u][n - 1 - v]) / self.height, 5)
                   for v in range(n) for u in range(n)]
        a = self.alpha_res
        rock = self.layers.index("rock") if "rock" in self.layers else None
        cells = {}
        for j in range(a):
            for i in range(a):
                x = self.x0 + (i + 0.5) / a * self.size
                z = self.z0 + (j + 0.5) / a * self.size
                cell = list(self.w[j][i])
                if rock is not None:
                    r = min(1.0, max(0.0, (self._slope(x, z) - 0.45) * 2.5))
                    cell = [c * (1 - r) for c in cell]
                    cell[rock] += r
                cells[(i, j)] = cell
        alphas = []
        for va in range(a):
            for ua in range(a):
                alphas.extend(round(c, 2) for c in cells[(a - 1 - va, ua)])
        return {"size": vec(self.size, self.height, self.size), "heightmapResolution": self.res,
                "heights": heights, "alphamapResolution": a, "layers": self.layers,
                "alphas": alphas}

    # ---- objects ---------------------------------------------------------------------------
    def _add(self, group, o):
        base = o["name"]
        name, k = base, 2
        while (group, name) in self.names:
            name = "%s %d" % (base, k)
            k += 1
        o["name"] = name
        self.names.add((group, name))
        self.groups.setdefault(group, []).append(o)
        self.counts[group] = self.counts.get(group, 0) + 1
        return o

    def path_of(self, group, name):
        return "%s/Place/%s/%s" % (self.root, group, name)

    def keep_clear(self, x, z, r):
        self.clear.append((x, z, r))

    def model(self, name, model, x, z, yaw=0, scale=1, tag=None, box_size=None, y=None,
              group="Landmarks", cast=True, children=None):
        gy = self.ground(x, z) if y is None else y
        comps = [mesh(model, cast)]
        if box_size:
            sx, sy, sz = box_size
            comps.append(box((sx, sy, sz), (0, sy / 2, 0)))
        s = None if scale == 1 else (scale, scale, scale)
        return self._add(group, obj(name, (x, gy, z), yaw, s, tag, components=comps,
                                    children=children))

    def _wall_piece(self, kind, lx, lz, wyaw, stretch=1.0):
        """One wall of a building in the building's frame: the look and its colliders."""
        w = WALL * stretch
        look = obj("Look", scale=(stretch, RISE, 1),
                   components=[mesh({"plain": "wall_plain.glb", "door": "wall_door.glb",
                                     "window": "wall_window.glb"}[kind])])
        parts = []
        if kind == "plain":
            parts.append(((w, WALL_H, WALL_T), (0, WALL_H / 2, 0)))
        elif kind == "door":
            side = (w - DOOR_W) / 2
            parts.append(((side, WALL_H, WALL_T), (-(DOOR_W + side) / 2, WALL_H / 2, 0)))
            parts.append(((side, WALL_H, WALL_T), ((DOOR_W + side) / 2, WALL_H / 2, 0)))
            parts.append(((DOOR_W, WALL_H - DOOR_H, WALL_T), (0, (WALL_H + DOOR_H) / 2, 0)))
        else:  # window: openings 1 m wide from 1 m to 2.2 m, at +-0.9 m
            s = stretch
            for cx, wd in ((-1.7 * s, 0.6 * s), (0, 0.8 * s), (1.7 * s, 0.6 * s)):
                parts.append(((wd, WALL_H, WALL_T), (cx, WALL_H / 2, 0)))
            lo, hi = 1.0 * RISE, 2.2 * RISE  # the window's sill and top
            for cx in (-0.9 * s, 0.9 * s):
                parts.append(((1.0 * s, lo, WALL_T), (cx, lo / 2, 0)))
                parts.append(((1.0 * s, WALL_H - hi, WALL_T), (cx, (WALL_H + hi) / 2, 0)))
        comps = [box(size, c) for size, c in parts]
        kids = [look] + [obj("Solid %d" % (k + 1), components=[c]) for k, c in enumerate(comps)]
        return obj("Wall", (lx, 0, lz), wyaw, tag="Stone", children=kids)

    def building(self, name, x, z, yaw=0, width=2, depth=2, doors=("front",), roof="flat",
                 interior="crates", windows=True, group="Buildings"):
        """A house of width x depth wall modules (4 m each) with door openings on the named sides
        ("front" faces the yaw, then "back", "left", "right"), windows, a roof and furniture
        inside. Doors need a side of 2 modules or more (the opening spans two)."""
        W, D = width * WALL, depth * WALL
        gy = self.ground(x, z)
        kids = []
        sides = {"front": (0, D / 2, 0, width), "back": (0, -D / 2, 180, width),
                 "right": (W / 2, 0, 90, depth), "left": (-W / 2, 0, -90, depth)}
        n = 0
        for side, (sx, sz, syaw, mods) in sides.items():
            # along the side: the direction the wall piece's +X points in the building frame
            ax, az = rot_y(1, 0, syaw)
            pieces = []
            if side in doors and mods >= 2:
                rest = mods - 2
                left = rest // 2
                pieces = ["w"] * left + ["D"] + ["w"] * (rest - left)
            else:
                pieces = ["w"] * mods
            pos = -mods * WALL / 2
            for p in pieces:
                span = 2 * WALL if p == "D" else WALL
                mid = pos + span / 2
                kind = "door" if p == "D" else ("window" if windows and (n % 2 == 0) else "plain")
                wall = self._wall_piece(kind, sx + ax * mid, sz + az * mid, syaw,
                                        2.0 if p == "D" else 1.0)
                n += 1
                wall["name"] = "Wall %d" % n
                kids.append(wall)
                pos += span
        # the floor is the levelled ground; the roof sits on the walls
        if roof == "gable":
            rs = (W / 4.68 * 1.04, 1, D / 4.6 * 1.04)
            kids.append(obj("Roof", (0, WALL_H, 0), scale=rs, tag="Wood",
                            components=[mesh("roof_gable.glb"), box((4.68, 0.4, 4.6), (0, 0.1, 0))]))
        else:
            rs = (W / 4.4 * 1.03, 1, D / 4.2 * 1.03)
            kids.append(obj("Roof", (0, WALL_H, 0), scale=rs, tag="Stone",
                            components=[mesh("roof_flat.glb"), box((4.4, 0.3, 4.2), (0, 0.15, 0))]))
        if interior:
            inside = self._interior(interior, W, D)
            for k, o in enumerate(inside):
                o["name"] = "%s %d" % (o["name"], k + 1)
            kids.extend(inside)
        self.keep_clear(x, z, max(W, D) / 2 + 3)
        return self._add(group, obj(name, (x, gy, z), yaw, tag="Stone", children=kids))

    def row(self, prefix, a, b, yaw, spacing=10, widths=(2, 2, 3), roofs=("flat", "gable"),
            interiors=("store", "crates"), group="Buildings"):
        """Houses from `a` to `b`, `spacing` metres apart, all facing `yaw` (toward the street)."""
        (ax, az), (bx, bz) = a, b
        L = math.hypot(bx - ax, bz - az)
        n = max(1, int(L // spacing) + 1)
        out = []
        for k in range(n):
            t = 0 if n == 1 else k / (n - 1)
            out.append(self.building("%s %d" % (prefix, k + 1), ax + (bx - ax) * t,
                                     az + (bz - az) * t, yaw, width=widths[k % len(widths)],
                                     roof=roofs[k % len(roofs)],
                                     interior=interiors[k % len(interiors)], group=group))
        return out

    def _interior(self, kind, W, D):
        """Furniture along the back wall and a side wall, leaving the middle and the door free."""
        out = []
        bx, bz = -W / 2 + 1.0, -D / 2 + 0.9
        if kind in ("crates", "store"):
            for k in range(int(W // 2.5)):
                out.append(obj("Crate", (bx + k * 1.2, 0, bz), tag="Wood",
                               components=[mesh("crate_wood.glb"), box((1.06, 1.0, 1.06), (0, 0.5, 0))]))
            out.append(obj("Crate Top", (bx + 0.3, 1.0, bz), 20, tag="Wood",
                           components=[mesh("crate_wood.glb"), box((1.06, 1.0, 1.06), (0, 0.5, 0))]))
            out.append(obj("Case", (W / 2 - 1.2, 0, 0), 90, tag="Metal",
                           components=[mesh("crate_metal.glb"), box((1.44, 0.75, 0.76), (0, 0.37, 0))]))
        if kind in ("camp", "store"):
            out.append(obj("Barrels", (W / 2 - 0.8, 0, -D / 2 + 0.8), tag="Metal",
                           components=[mesh("barrel_explosive.glb"),
                                       capsule(0.31, 0.93, (0, 0.46, 0))]))
            out.append(obj("Ammo", (-W / 2 + 0.9, 0, D / 2 - 1.4), 90, tag="Wood",
                           components=[mesh("ammo_box.glb"), box((0.46, 0.34, 0.2), (0, 0.17, 0))]))
        if kind == "chapel":
            for k in range(3):
                out.append(obj("Bench", (0, 0, -D / 2 + 2 + k * 1.8), tag="Wood",
                               scale=(2.0, 0.5, 0.4),
                               components=[mesh("crate_wood.glb"), box((1.06, 1.0, 1.06), (0, 0.5, 0))]))
        return out

    def ruin(self, name, x, z, yaw=0, kind="corner", group="Buildings"):
        if kind == "corner":
            comps = [mesh("ruin_corner.glb"), box((4.1, 2.9, 0.4), (0.05, 1.45, 1.8)),
                     box((0.4, 2.9, 4.1), (-1.8, 1.45, -0.05))]
            kids = [obj("Solid", components=[comps[2]])]
            comps = comps[:2]
        else:
            comps = [mesh("ruin_wall.glb"), box((4.0, 2.4, 0.3), (0, 1.2, 0))]
            kids = None
        self.keep_clear(x, z, 3.5)
        return self._add(group, obj(name, (x, self.ground(x, z), z), yaw, tag="Stone",
                                    components=comps, children=kids))

    def fence(self, name, points, kind="wood", rustle=True, group="Fences"):
        """Fence panels along a polyline; wood and wire panels rattle when pushed."""
        model, length, hgt, tag = {"wood": ("fence_wood.glb", 3.0, 1.2, "Wood"),
                                   "iron": ("iron_fence.glb", 3.3, 1.7, "Metal"),
                                   "wire": ("fence_wire.glb", 3.05, 2.07, "Metal")}[kind]
        kids = []
        for k in range(len(points) - 1):
            (ax, az), (bx, bz) = points[k], points[k + 1]
            L = math.hypot(bx - ax, bz - az)
            n = max(1, round(L / length))
            yaw = math.degrees(math.atan2(bx - ax, bz - az)) - 90
            for s in range(n):
                t = (s + 0.5) / n
                px, pz = ax + (bx - ax) * t, az + (bz - az) * t
                comps = [mesh(model), box((length, hgt, 0.2), (0, hgt / 2, 0))]
                if rustle and kind != "iron":
                    comps.append({"type": "AudioSource",
                                  "fields": {"playOnAwake": False, "spatialBlend": 1}})
                    comps.append({"type": "FenceRustle"})
                kids.append(obj("Panel %d" % (len(kids) + 1), (px, self.ground(px, pz), pz), yaw,
                                tag=tag, components=comps))
        return self._add(group, obj(name, children=kids))

    def cover(self, name, x, z, yaw=0, kind="crates", group="Cover"):
        """Something to crouch behind at fighting distance."""
        gy = self.ground(x, z)
        kids = []
        if kind == "crates":
            for k, (dx, dz, dy) in enumerate(((-0.55, 0, 0), (0.55, 0, 0), (0, 0.1, 1.0))):
                kids.append(obj("Crate %d" % (k + 1), (dx, dy, dz), 7 * k, tag="Wood",
                                components=[mesh("crate_wood.glb"), box((1.06, 1.0, 1.06), (0, 0.5, 0))]))
        elif kind == "sandbags":  # a low wall of metal cases
            for k in range(3):
                kids.append(obj("Case %d" % (k + 1), ((k - 1) * 1.45, 0, 0), tag="Metal",
                                components=[mesh("crate_metal.glb"), box((1.44, 0.75, 0.76), (0, 0.37, 0))]))
        elif kind == "rocks":
            kids.append(obj("Rock", scale=(1.1, 0.9, 1.0), tag="Stone",
                            components=[mesh("rock_large.glb"), box((3.4, 1.9, 2.4), (-0.3, 0.8, 0))]))
        elif kind == "jeep_wreck":
            kids.append(obj("Wreck", tag="Metal", components=[
                mesh("jeep_wreck.glb"), box((1.9, 1.3, 4.2), (0, 0.65, 0))]))
        elif kind == "wall":
            kids.append(self._wall_piece("plain", 0, 0, 0))
        self.keep_clear(x, z, 2.5)
        return self._add(group, obj(name, (x, gy, z), yaw, children=kids))

    def prop(self, template, name, x, z, yaw=0, y=None, group="Props"):
        """A copy of content/templates/props/<template>.json standing on the ground."""
        root = load_template(template)
        o = dict(root)
        full = self.path_of(group, name)
        o = rename_refs(o, root["name"], full)
        o["name"] = name
        gy = self.ground(x, z) if y is None else y
        o["position"] = vec(x, gy, z)
        if yaw:
            o["rotation"] = vec(0, yaw, 0)
        self.keep_clear(x, z, 1.5)
        return self._add(group, o)

    def apple_tree(self, name, x, z, yaw=0, apples=3, group="Props"):
        o = self.prop("apple_tree", name, x, z, yaw, group=group)
        # the apples hang in the crown; each is its own body that drops when hit or shaken
        spots = [(-1.2, 2.6, 0.6), (0.6, 2.9, 1.1), (-0.4, 2.4, -0.9), (0.9, 3.1, -0.3)]
        for k in range(apples):
            ax, ay, az = spots[k % len(spots)]
            apple = load_template("apple")
            apple = dict(apple)
            apple["name"] = "Apple %d" % (k + 1)
            apple["position"] = vec(ax, ay, az)
            o.setdefault("children", []).append(apple)
        return o

    def scatter(self, kind, count, area, keep_out=(), scale=(0.8, 1.25), max_slope=0.6,
                group="Vegetation"):
        """Trees, bushes, palms or rocks at random places of `area` (x0, z0, x1, z1), never on a
        street, in a building or in a fighting group's spot."""
        spec = {
            "broadleaf": ("tree_broadleaf.glb", "Wood", ("trunk", 0.35, 5)),
            "jungle": ("tree_jungle.glb", "Wood", ("trunk", 0.45, 7)),
            "palm": ("palm.glb", "Wood", ("trunk", 0.3, 5)),
            "bush": ("bush.glb", "Wood", None),
            "rock": ("rock_large.glb", "Stone", ("box", (3.0, 1.8, 2.2))),
            "stone": ("rock_small.glb", "Stone", None),
            "grass": ("grass_tuft.glb", "Dirt", None),
        }[kind]
        model, tag, solid = spec
        x0, z0, x1, z1 = area
        blocked = list(self.clear) + list(keep_out)
        placed = 0
        tries = 0
        while placed < count and tries < count * 30:
            tries += 1
            x = self.rng.uniform(x0, x1)
            z = self.rng.uniform(z0, z1)
            yaw = self.rng.uniform(0, 360)
            s = self.rng.uniform(*scale)
            if any(math.hypot(x - bx, z - bz) < br for bx, bz, br in blocked):
                continue
            if self._slope(x, z) > max_slope:
                continue
            comps = [mesh(model, cast=kind not in ("grass", "stone"))]
            if solid and solid[0] == "trunk":
                comps.append(capsule(solid[1], solid[2], (0, solid[2] / 2, 0)))
            elif solid:
                comps.append(box(solid[1], (-0.3, 0.7, 0)))
            if kind == "bush":
                comps.append(box((1.8, 1.4, 1.8), (0, 0.7, 0)))
                comps[-1]["fields"]["isTrigger"] = True
                comps.append({"type": "AudioSource", "fields": {"playOnAwake": False,
                                                                "spatialBlend": 1}})
                comps.append({"type": "FoliageRustle"})
            self.kind_n[kind] = self.kind_n.get(kind, 0) + 1
            o = obj("%s %d" % (kind.capitalize(), self.kind_n[kind]), (x, self.ground(x, z) - 0.05, z),
                    yaw, (s, s, s), tag, components=comps)
            self._add(group, o)
            if solid:
                blocked.append((x, z, 2.5))
            placed += 1
        return placed

    def backdrop(self, count, inner, outer, kinds=("broadleaf",), group="Backdrop"):
        """Far trees on the slopes around the place: drawn with their far models, never walked
        to, so no colliders."""
        placed = 0
        tries = 0
        while placed < count and tries < count * 20:
            tries += 1
            a = self.rng.uniform(0, 2 * math.pi)
            d = self.rng.uniform(inner, outer)
            x, z = self.cx + math.cos(a) * d, self.cz + math.sin(a) * d
            if self._slope(x, z) > 0.9:
                continue
            kind = kinds[placed % len(kinds)]
            model = {"broadleaf": "tree_broadleaf_far.glb", "jungle": "tree_jungle_far.glb",
                     "palm": "palm_far.glb", "bush": "bush_far.glb"}[kind]
            s = self.rng.uniform(0.9, 1.4)
            self._add(group, obj("Tree %d" % (placed + 1), (x, self.ground(x, z) - 0.1, z),
                                 self.rng.uniform(0, 360), (s, s, s),
                                 components=[mesh(model, cast=False)]))
            placed += 1
        return placed

    def landmark(self, name, kind, x, z, yaw=0):
        """Something to walk toward: a chapel (its nave is open to walk in), a bridge, a cliff, a
        watch tower with a platform at 6 m."""
        if kind == "chapel":
            # the model is a closed shell: a hall of walls around it would hide it, so the chapel
            # stands as a solid landmark with its own collider
            return self.model(name, "chapel.glb", x, z, yaw, tag="Stone", box_size=(6.5, 12, 10.6))
        if kind == "cliff":
            o = self.model(name, "cliff.glb", x, z, yaw, 1.0, tag="Stone")
            o["components"].append(box((14.2, 8.7, 5.0), (0.2, 4.35, -2.0)))
            return o
        if kind == "bridge":
            o = self.model(name, "bridge.glb", x, z, yaw, tag="Wood")
            o["components"].append(box((2.58, 0.3, 12), (0, 0.45, 0)))
            return o
        if kind == "tower":
            gy = self.ground(x, z)
            kids = []
            for k, (lx, lz) in enumerate(((-1.3, -1.3), (1.3, -1.3), (-1.3, 1.3), (1.3, 1.3))):
                kids.append(obj("Post %d" % (k + 1), (lx, 3, lz), scale=(0.3, 6, 0.3), tag="Wood",
                                components=[{"type": "MeshRenderer", "fields": {
                                    "mesh": "box", "materials": [{"texture": "textures/wood.png"}]}},
                                    box((1, 1, 1), (0, 0, 0))]))
            kids.append(obj("Platform", (0, 6, 0), scale=(3.4, 0.3, 3.4), tag="Wood",
                            components=[{"type": "MeshRenderer", "fields": {
                                "mesh": "box", "materials": [{"texture": "textures/wood.png"}]}},
                                box((1, 1, 1), (0, 0, 0))]))
            kids.append(obj("Ladder", (0, 0, 1.75), tag="Wood", components=[
                mesh("ladder.glb"), box((0.6, 6, 0.3), (0, 3, 0.1))],
                scale=(1, 2, 1)))
            self.keep_clear(x, z, 3)
            return self._add("Landmarks", obj(name, (x, gy, z), yaw, tag="Wood", children=kids))
        raise ValueError("no landmark kind " + kind)

    # ---- the look --------------------------------------------------------------------------
    def sky(self, sun=(50, 30), sun_color=(1, 0.95, 0.86), sun_intensity=1.05,
            sky=(0.32, 0.52, 0.84), fog_color=(0.72, 0.8, 0.88), fog_start=40, fog_end=420,
            ambient=(0.36, 0.4, 0.46), shadows=True):
        self.sky_objs = [
            obj("Sun", components=[{"type": "Light", "fields": {
                "type": "directional", "color": vec(*sun_color), "intensity": sun_intensity,
                "shadows": shadows}}]),
            obj("Environment", components=[{"type": "RenderSettingsSource", "fields": {
                "fog": True, "fogMode": "linear", "fogColor": vec(*fog_color),
                "fogStartDistance": fog_start, "fogEndDistance": fog_end,
                "ambientLight": vec(*ambient), "skyColor": vec(*sky)}}]),
        ]
        self.sky_objs[0]["rotation"] = vec(sun[0], sun[1], 0)

    # ---- the mission's own objects -----------------------------------------------------------
    def put(self, path, x, z, yaw=None, dy=0.0, y=None):
        gy = (self.ground(x, z) if y is None else y) + dy
        self.moves[path] = (x, gy, z, yaw)
        self.keep_clear(x, z, 2)

    def start(self, x, z, yaw):
        self.start_at = (x, self.ground(x, z), z, yaw)
        self.keep_clear(x, z, 4)

    def build(self):
        terrain_file = "terrains/mission_%02d.json" % self.mission
        # Turned back by the level's quarter turn so it lies along the world's axes; its corner
        # (the world's smallest X and Z) is the level's (x0 + size, z0).
        ground = obj("Terrain", (self.x0 + self.size, 0, self.z0), -LEVEL_YAW, tag="Dirt",
                     components=[
            {"type": "Terrain", "fields": {"data": terrain_file}},
            {"type": "TerrainCollider", "fields": {"terrainFile": terrain_file}}])
        kids = [ground] + [obj(g, children=items) for g, items in self.groups.items()]
        return {"mission": self.mission, "terrain_file": terrain_file,
                "terrain": self.terrain_json(), "place": obj("Place", children=kids),
                "sky": self.sky_objs or [], "moves": self.moves, "start": self.start_at,
                "counts": dict(self.counts)}

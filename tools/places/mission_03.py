"""Mission 3: across the graveyard at night. Wolves prowl the road to the graveyard gate; a mixed
patrol walks among the graves inside the iron fence, two guards hold the chapel at its far end,
a scout waits where the jungle starts, and the jungle camp lies in a clearing beyond."""
from places.kit import Place


def build():
    p = Place(mission=3, seed=303, centre=(0, 80), size=400,
              layers=("dark_grass", "dirt", "rock", "gravel"))
    p.mountains(inner=110, outer=190, height=36)
    p.hill(40, 20, 24, 7)
    p.hill(-40, 110, 26, 9)
    p.flat_box(-32, -10, 32, 100)  # the road and the graveyard
    p.flat(0, 138, 26)             # the jungle camp
    p.road([(0, -10), (0, 36), (0, 96), (-4, 112), (2, 130), (0, 145)], width=4)
    p.road([(-24, 66), (24, 66)], width=3, layer="gravel")
    # moonlight: dim and blue, but bright enough to pick out a figure among the graves
    p.sky(sun=(35, 140), sun_color=(0.6, 0.68, 0.92), sun_intensity=0.75,
          sky=(0.1, 0.13, 0.26), fog_color=(0.17, 0.2, 0.3), fog_start=20, fog_end=170,
          ambient=(0.32, 0.35, 0.46))

    # the graveyard: iron fence with the gate on the road, rows of graves, the chapel
    p.fence("Fence South", [(-28, 40), (-3, 40)], "iron", rustle=False)
    p.fence("Fence South 2", [(3, 40), (28, 40)], "iron", rustle=False)
    p.fence("Fence West", [(-28, 40), (-28, 92)], "iron", rustle=False)
    p.fence("Fence East", [(28, 40), (28, 92)], "iron", rustle=False)
    p.fence("Fence North", [(-28, 92), (-3, 92)], "iron", rustle=False)
    p.fence("Fence North 2", [(3, 92), (28, 92)], "iron", rustle=False)
    stones = ("tombstone_cross.glb", "tombstone_round.glb", "tombstone_slab.glb")
    k = 0
    for side in (-1, 1):
        for row in range(5):
            for col in range(4):
                x = side * (6 + col * 4.5)
                z = 46 + row * 7 + (2 if row >= 3 else 0)
                kind = (row + col + (side > 0)) % 3
                p.model("Grave %d" % (k + 1), stones[kind], x, z, 0, 1.0, tag="Stone",
                        box_size=(0.9, 0.9, 2.1) if kind == 2 else (0.8, 1.1, 0.4),
                        group="Graveyard")
                k += 1
    p.landmark("Chapel", "chapel", -16, 84, 90)
    p.ruin("Crypt", 16, 84, 180, "corner")
    p.ruin("Crypt Wall", 23, 86, 90, "wall")
    p.building("Gravedigger's House", -16, 26, 90, width=2, roof="gable", interior="crates")
    p.cover("Gate Crates", 6, 36, 0, "crates")
    p.cover("Grave Cases", -3, 60, 90, "sandbags")
    p.prop("explosive_barrel", "Crypt Barrel", 12, 80)
    p.prop("breakable_crate", "Gate Crate", -5, 34)
    # the jungle camp beyond the graveyard
    p.building("Camp Hut", -12, 142, 90, width=2, roof="gable", interior="camp")
    p.building("Camp Store", 14, 146, -90, width=2, roof="flat", interior="store")
    p.cover("Camp Crates", 0, 134, 0, "crates")
    p.cover("Camp Rocks", 6, 124, 30, "rocks")
    p.prop("explosive_barrel", "Camp Barrel", 4, 148)
    p.prop("explosive_barrel", "Camp Barrel 2", 4.7, 148.6)
    p.prop("land_mine", "Camp Mine", -14, 126)
    p.fence("Camp Fence", [(-22, 128), (-22, 156), (-6, 160)], "wire")

    # the mission's people
    p.start(0, 0, 0)
    for k, (x, z) in enumerate(((-4, 26), (3, 29), (0, 33))):
        p.put("Wilds/Wild%d" % k, x, z, 180)
    p.put("Objectives/Objective0", 0, 62)
    for k, (x, z) in enumerate(((-10, 49.5), (-2, 56), (8, 49.5), (14, 64.5), (-14, 64.5),
                                (3, 72.5), (-6, 79.5))):
        p.put("Objectives/Objective0/Mixed%d" % k, x, z, 180)
    p.put("Objectives/Objective1", -4, 86)
    p.put("Objectives/Objective1/Guard0", -8, 86, 180)
    p.put("Objectives/Objective1/Guard1", 6, 88, 180)
    p.put("Objectives/Objective2", -2, 112)
    p.put("Objectives/Objective2/JungleScout", -2, 112, 180)
    p.put("Objectives/Objective3", 0, 142)
    for k, (x, z) in enumerate(((-6, 138), (4, 140), (-2, 148), (10, 136), (-8, 150))):
        p.put("Objectives/Objective3/Jungle%d" % k, x, z, 180)

    # woods on the way, jungle beyond
    for area in ((-100, -40, -32, 100), (32, -40, 100, 100)):
        p.scatter("broadleaf", 70, area)
        p.scatter("bush", 40, area)
        p.scatter("rock", 5, area)
    for area in ((-100, 100, -24, 200), (24, 100, 100, 200), (-24, 156, 24, 200),
                 (-24, 100, 24, 124)):
        p.scatter("jungle", 55, area, keep_out=[(0, 140, 22)])
        p.scatter("palm", 20, area, keep_out=[(0, 140, 22)])
        p.scatter("bush", 40, area, keep_out=[(0, 140, 20)])
    p.scatter("grass", 40, (-28, 40, 28, 92))
    p.backdrop(220, 120, 190, kinds=("broadleaf", "jungle", "bush"))
    return p.build()

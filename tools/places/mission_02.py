"""Mission 2: through the forest to the village. A forest track leads past the wolves to a
clearing with a hut where two enemies keep the ammunition, on past more animals to the fighting
area at the village's edge where the friends are pinned down, up the village street after the
runners to the square under the sniper's tower, and out to the graveyard by the chapel."""
from places.kit import Place


def build():
    p = Place(mission=2, seed=202, centre=(0, 95), size=420,
              layers=("grass", "dirt", "rock", "gravel"))
    p.mountains(inner=120, outer=200, height=38)
    p.hill(-45, 40, 30, 10)
    p.hill(40, 70, 26, 8)
    p.flat(0, 0, 12)
    p.flat(2, 52, 18)                 # the clearing
    p.flat_box(-30, 90, 34, 170)      # the fighting area and the village
    p.flat(2, 190, 24)                # the graveyard
    track = [(0, -10), (2, 20), (-2, 40), (2, 52), (6, 70), (2, 90), (0, 120), (0, 160),
             (2, 180)]
    p.road(track, width=4)
    p.road([(-26, 150), (30, 150)], width=5)
    p.paint(0, 150, 10, "gravel")
    p.sky(sun=(30, -40), sun_color=(1.0, 0.88, 0.72), sun_intensity=1.0, sky=(0.42, 0.56, 0.8),
          fog_color=(0.7, 0.74, 0.76), fog_start=30, fog_end=300, ambient=(0.36, 0.38, 0.42))

    # the clearing: a hut with the ammunition and a woodpile
    p.building("Forest Hut", -8, 56, 90, width=2, depth=2, roof="gable", interior="camp")
    p.cover("Woodpile", 8, 50, 20, "crates")
    p.cover("Clearing Rocks", -4, 44, 0, "rocks")
    p.prop("breakable_crate", "Clearing Crate", 10, 57)
    p.prop("medkit", "Hut Medkit", -10, 54, y=p.ground(-10, 54))
    # the fighting area: a wrecked checkpoint at the village's edge
    p.cover("Checkpoint Cases", -6, 100, 0, "sandbags")
    p.cover("Checkpoint Cases 2", 8, 100, 0, "sandbags")
    p.cover("Checkpoint Wreck", 14, 108, 70, "jeep_wreck")
    p.cover("Edge Rocks", -14, 106, 20, "rocks")
    p.ruin("Edge Ruin", -20, 112, 0, "corner")
    p.ruin("Edge Wall", 22, 96, 90, "wall")
    p.prop("explosive_barrel", "Checkpoint Barrel", 2, 110)
    p.prop("explosive_barrel", "Checkpoint Barrel 2", 2.7, 110.5)
    p.prop("land_mine", "Field Mine", -22, 96)
    # the village street and square
    p.row("Village West", (-10, 122), (-10, 140), 90, spacing=12, widths=(2,))
    p.row("Village East", (10, 122), (10, 140), -90, spacing=12, widths=(2,))
    p.building("Square House", -18, 162, 180, width=3, roof="flat", interior="store")
    p.building("Square Inn", 20, 160, -90, width=2, depth=3, doors=("front",), roof="gable",
               interior="crates")
    p.landmark("Sniper Tower", "tower", 14, 146, 0)
    p.cover("Square Crates", -4, 146, 0, "crates")
    p.cover("Square Cases", 5, 155, 90, "sandbags")
    p.prop("explosive_barrel", "Square Barrel", -6, 156)
    p.apple_tree("Square Apple Tree", -24, 140, apples=3)
    p.prop("medkit", "Square Medkit", -18, 160)
    p.prop("medkit", "Edge Medkit", -18, 110)
    p.fence("Village Fence", [(-30, 118), (-16, 118)], "wood")
    p.fence("Garden Fence", [(16, 118), (30, 118), (30, 132)], "wood")
    # the graveyard by the chapel
    p.landmark("Chapel", "chapel", 20, 200, -90)
    p.fence("Graveyard Fence", [(-16, 176), (-16, 204), (8, 204)], "iron", rustle=False)
    p.fence("Graveyard Fence South", [(-16, 176), (-3, 176)], "iron", rustle=False)
    p.fence("Graveyard Fence South 2", [(3, 176), (10, 176)], "iron", rustle=False)
    stones = ("tombstone_cross.glb", "tombstone_round.glb", "tombstone_slab.glb")
    k = 0
    for row in range(4):
        for col in range(4):
            x, z = -12 + col * 3.2, 182 + row * 5
            p.model("Tombstone %d" % (k + 1), stones[(row + col) % 3], x, z, 0, 1.0, tag="Stone",
                    box_size=(0.8, 1.0, 0.4) if (row + col) % 3 != 2 else (0.9, 0.9, 2.1),
                    group="Graveyard")
            k += 1

    # the mission's people and things
    p.start(0, 0, 0)
    p.put("CutScene", -3, 6, 180)
    # the wolves sniff about a glade on the track, turned away: the player sees them first
    p.keep_clear(0, 30, 16)
    for k, (x, z) in enumerate(((-3, 28), (3, 30), (-1, 34), (5, 36))):
        p.put("Wilds/Wild%d" % k, x, z, 0)
    p.put("Supplies/AmmoCrate0", -8, 56)
    p.put("Enemies/Enemy0", -2, 58, 180)
    p.put("Enemies/Enemy1", 6, 60, 180)
    p.put("Reinforcements/Reinforcement0", 12, 64, 200)
    p.put("Objectives/Objective0", 4, 78)
    for k, (x, z) in enumerate(((0, 78), (6, 80), (10, 76))):
        p.put("Objectives/Objective0/Wild%d" % (k + 4), x, z, 180)
    p.put("Friends/Friend0", -4, 94, 0)
    p.put("Friends/Friend1", 0, 93, 0)
    p.put("Friends/Friend2", 4, 94, 0)
    p.put("Friends/Guide", 0, 1)
    p.put("Friends/GuidePoint", 0, 118)
    p.put("Enemies/Enemy2", -8, 110, 180)
    p.put("Enemies/Enemy3", 0, 114, 180)
    p.put("Enemies/Enemy4", 8, 112, 180)
    p.put("Objectives/Objective1", 0, 118)
    p.put("Objectives/Objective2", 0, 134)
    p.put("Enemies/Enemy5", -3, 132, 180)
    p.put("Enemies/Enemy6", 3, 136, 180)
    p.put("Enemies/Enemy7", -8, 152, 180)
    p.put("Enemies/Enemy8", 0, 158, 180)
    p.put("Enemies/Enemy9", 10, 154, 180)
    p.put("Enemies/Enemy10", 14, 146, 180, y=p.ground(14, 146) + 6.2)
    p.put("Objectives/Objective3", -2, 188)
    p.put("Enemies/Enemy11", -8, 190, 180)
    p.put("Enemies/Enemy12", 0, 194, 180)
    p.put("Enemies/Enemy13", 6, 188, 180)

    # the forest the track runs through, and the woods around the village
    for area in ((-90, -30, -10, 90), (10, -30, 90, 90), (-110, 90, -34, 220), (34, 90, 110, 230),
                 (-34, 210, 34, 240)):
        p.scatter("broadleaf", 95, area)
        p.scatter("bush", 60, area)
        p.scatter("rock", 5, area)
    p.scatter("stone", 30, (-30, 90, 34, 170))
    p.backdrop(240, 130, 200, kinds=("broadleaf", "broadleaf", "bush"))
    return p.build()

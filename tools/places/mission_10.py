"""Mission 10: the mountain base. Medkits lie in the hut where the player comes in; the outpost's
eight guards hold the pass below the base, the base's houses and its radio tower stand on the
shelf above, where the last fight is."""
from places.kit import Place


def build():
    p = Place(mission=10, seed=1010, centre=(0, 60), size=420,
              layers=("grass", "dirt", "rock", "snow"))
    p.mountains(inner=85, outer=170, height=75, roughness=1.4)
    p.hill(-45, 40, 24, 12)
    p.hill(45, 40, 24, 12)
    p.flat_box(-34, -15, 34, 110)
    p.road([(0, -12), (2, 20), (0, 40), (-2, 70), (0, 100)], width=6, layer="dirt")
    p.paint(0, 78, 18, "snow")
    p.sky(sun=(35, 20), sun_color=(0.95, 0.96, 1.0), sun_intensity=1.0, sky=(0.55, 0.64, 0.8),
          fog_color=(0.84, 0.86, 0.9), fog_start=40, fog_end=300, ambient=(0.44, 0.46, 0.52))

    # the hut where the player comes in, the medkits inside
    p.building("Start Hut", -8, 2, 90, width=2, depth=2, interior="crates")
    p.put("Supplies/Medkit0", -7, 1)
    p.put("Supplies/Medkit1", -7, 4)
    # the outpost in the pass
    p.cover("Pass Cases", -8, 30, 0, "sandbags")
    p.cover("Pass Cases 2", 8, 32, 0, "sandbags")
    p.cover("Pass Rocks", -16, 40, 30, "rocks")
    p.cover("Pass Rocks 2", 16, 38, -30, "rocks")
    p.ruin("Outpost Bunker", 0, 44, 0, "wall")
    p.prop("explosive_barrel", "Pass Barrel", 3, 34)
    outpost = [(-12, 40), (-6, 42), (0, 40), (6, 42), (12, 40), (-9, 48), (3, 48), (10, 47)]
    for k, (x, z) in enumerate(outpost):
        p.put("Enemies/Outpost%d" % k, x, z, 180)
    p.put("Enemies/Outpost8", -3, 52, 180)  # extra guards, counted by no stage
    # the base on the shelf: houses around the radio tower
    p.building("Command House", -14, 80, 90, width=3, depth=2, interior="store")
    p.building("Barracks", 15, 82, -90, width=3, depth=2, interior="camp")
    p.landmark("Radio Tower", "tower", 0, 92, 0)
    p.cover("Base Crates", -4, 72, 10, "crates")
    p.cover("Base Wreck", 6, 70, -20, "jeep_wreck")
    p.fence("Base Fence", [(-28, 64), (-28, 100), (28, 100), (28, 64)], "wire")
    for k, (x, z) in enumerate(((-6, 80), (-1, 84), (5, 80), (-9, 88), (8, 88))):
        p.put("Objectives/Objective1/Base%d" % k, x, z, 180)
    p.put("Objectives/Objective1/Base5", -14, 88, 150)
    p.put("Objectives/Objective1/Base6", 15, 90, 210)

    p.start(0, -6, 0)
    for box in ((-100, -50, -34, 130), (34, -50, 100, 130)):
        p.scatter("broadleaf", 30, box)
        p.scatter("rock", 14, box)
        p.scatter("bush", 20, box)
    p.scatter("stone", 26, (-34, -15, 34, 110))
    p.backdrop(200, 100, 170, kinds=("broadleaf", "bush"))
    p.landmark("Base Cliff", "cliff", 30, 118, -150)
    return p.build()

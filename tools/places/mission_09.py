"""Mission 9: the river crossing. A guard holds the ferry landing where the player comes in; the
far bank's houses lie across the bridge over the river bed, and the ambush waits in the ruins on
the road beyond."""
from places.kit import Place


def build():
    p = Place(mission=9, seed=909, centre=(0, 60), size=400,
              layers=("grass", "dirt", "rock", "sand"))
    p.mountains(inner=95, outer=175, height=45)
    p.hill(-50, 20, 26, 9)
    p.hill(50, 90, 26, 10)
    p.flat_box(-30, -15, 30, 120)
    p.road([(0, -12), (0, 28), (0, 46), (-2, 80), (2, 115)], width=6)
    p.paint(0, 36, 14, "sand")
    p.sky(sun=(20, 100), sun_color=(1.0, 0.8, 0.62), sun_intensity=1.0, sky=(0.46, 0.56, 0.78),
          fog_color=(0.82, 0.76, 0.7), fog_start=45, fog_end=330, ambient=(0.4, 0.38, 0.4))

    # the ferry landing on the near bank
    p.building("Ferry House", -12, 16, 90, width=2, depth=2, interior="crates")
    p.cover("Landing Crates", 5, 20, 10, "crates")
    p.put("Enemies/FerryGuard", 2, 26, 180)
    # the bridge over the river bed and the far bank's houses
    p.landmark("Ferry Bridge", "bridge", 0, 38, 0)
    p.building("Bank House West", -14, 58, 90, width=2, depth=2, interior="store")
    p.building("Bank House East", 14, 60, -90, width=2, depth=2, interior="camp")
    p.cover("Bank Cases", 0, 52, 0, "sandbags")
    p.cover("Bank Rocks", -7, 48, 40, "rocks")
    for k, (x, z) in enumerate(((-6, 58), (-1, 61), (4, 58), (8, 62))):
        p.put("Objectives/Objective1/Bank%d" % k, x, z, 180)
    p.put("Objectives/Objective1/Bank4", -14, 64, 150)  # extra guards, counted by no stage
    # the ruins on the road beyond, where the ambush lies
    p.ruin("Road Ruin West", -9, 86, 30, "corner")
    p.ruin("Road Ruin East", 10, 88, -60, "corner")
    p.ruin("Road Wall", 0, 96, 0, "wall")
    p.cover("Ambush Wreck", 4, 80, 20, "jeep_wreck")
    p.prop("explosive_barrel", "Ambush Barrel", -4, 90)
    for k, (x, z) in enumerate(((-6, 90), (1, 92), (7, 90))):
        p.put("Objectives/Objective2/Ambush%d" % k, x, z, 180)
    p.put("Objectives/Objective2/Ambush3", 12, 94, 210)

    p.start(0, -6, 0)
    for box in ((-100, -50, -30, 140), (30, -50, 100, 140), (-30, 120, 30, 160)):
        p.scatter("broadleaf", 50, box)
        p.scatter("bush", 35, box)
        p.scatter("rock", 8, box)
    p.scatter("stone", 24, (-30, -15, 30, 120), keep_out=[(0, 38, 10)])
    p.backdrop(220, 105, 175, kinds=("broadleaf", "bush"))
    p.landmark("River Cliff", "cliff", -40, 130, 160)
    return p.build()

"""Mission 8: the scouts' prison camp in the jungle. A lookout stands on the path in; the camp's
tents and crates fill a clearing beyond, its guards hold the huts at the far side and the jailers
keep the scouts in the stockade house at the end of the path."""
from places.kit import Place


def build():
    p = Place(mission=8, seed=808, centre=(0, 70), size=400,
              layers=("grass", "dirt", "rock", "gravel"))
    p.mountains(inner=100, outer=180, height=40)
    p.hill(-50, 60, 28, 10)
    p.hill(52, 30, 24, 8)
    p.flat_box(-30, -15, 30, 140)
    p.road([(0, -12), (-3, 25), (2, 55), (0, 90), (3, 125)], width=4)
    p.paint(0, 58, 16, "dirt")
    p.paint(0, 122, 12, "gravel")
    p.sky(sun=(55, 80), sun_color=(1.0, 0.97, 0.88), sun_intensity=1.0, sky=(0.5, 0.62, 0.72),
          fog_color=(0.62, 0.7, 0.62), fog_start=30, fog_end=240, ambient=(0.36, 0.42, 0.36))

    # the lookout by a watch tower on the path in
    p.landmark("Watch Tower", "tower", 8, 28, 0)
    p.cover("Path Rocks", -5, 18, 10, "rocks")
    p.put("Enemies/Lookout", 4, 30, 180)
    # the camp in the clearing
    p.ruin("Camp Hut", -14, 58, 30, "corner")
    p.ruin("Camp Hut 2", 16, 62, -60, "corner")
    p.cover("Camp Crates", -4, 54, 10, "crates")
    p.cover("Camp Cases", 6, 56, 0, "sandbags")
    p.prop("explosive_barrel", "Camp Barrel", 10, 50)
    for k, (x, z) in enumerate(((-6, 60), (2, 63), (9, 59))):
        p.put("Objectives/Objective0/Camp%d" % k, x, z, 180)
    # the guards' huts at the far side
    p.building("Guard Hut West", -14, 90, 90, width=2, depth=2, interior="camp")
    p.building("Guard Hut East", 15, 92, -90, width=2, depth=2, interior="crates")
    p.cover("Guard Rocks", 0, 84, 0, "rocks")
    for k, (x, z) in enumerate(((-4, 92), (3, 94), (8, 88))):
        p.put("Objectives/Objective1/Guard%d" % k, x, z, 180)
    # the stockade house where the scouts are kept
    p.building("Stockade", 0, 128, 180, width=3, depth=2, interior="store")
    p.fence("Stockade Fence", [(-16, 114), (-16, 138), (16, 138), (16, 114)], "wire")
    for k, (x, z) in enumerate(((-4, 127), (4, 127), (-9, 118), (9, 118))):
        p.put("Objectives/Objective2/Jailer%d" % k, x, z, 180)
    p.put("Objectives/Objective2/Jailer4", 12, 132, 200)  # an extra guard, counted by no stage

    p.start(0, -6, 0)
    for box in ((-100, -50, -30, 150), (30, -50, 100, 150), (-30, 140, 30, 170)):
        p.scatter("jungle", 60, box)
        p.scatter("palm", 25, box)
        p.scatter("bush", 40, box)
    p.scatter("bush", 24, (-30, -15, 30, 140), keep_out=[(0, 58, 14), (0, 92, 12)])
    p.backdrop(220, 110, 180, kinds=("jungle", "palm"))
    return p.build()

"""Mission 7: the hill fort. The powder lies in a shed below the hill where the player comes in;
sentries watch the track up, the outer wall is a broken ring of ruins across the slope, the
courtyard lies behind it and the keep, a big stone house, crowns the top."""
from places.kit import Place


def build():
    p = Place(mission=7, seed=707, centre=(0, 70), size=400,
              layers=("grass", "dirt", "rock", "gravel"))
    p.mountains(inner=105, outer=185, height=55, roughness=1.2)
    p.hill(0, 110, 55, 7)
    p.flat_box(-28, -12, 28, 30)
    p.flat_box(-34, 72, 34, 132)
    p.road([(0, -10), (4, 25), (-2, 50), (0, 70), (0, 100)], width=5)
    p.paint(0, 90, 16, "gravel")
    p.sky(sun=(30, -60), sun_color=(1.0, 0.86, 0.7), sun_intensity=1.05, sky=(0.42, 0.55, 0.8),
          fog_color=(0.8, 0.78, 0.74), fog_start=50, fog_end=360, ambient=(0.4, 0.39, 0.42))

    # the powder shed by the track
    p.building("Powder Shed", 12, 6, -90, width=2, depth=2, interior="store")
    p.put("PowderStore/Powder0", 12, 4.5)
    p.put("PowderStore/Powder1", 12, 7.5)
    p.cover("Shed Crates", 6, 14, 10, "crates")
    # the sentries on the track up
    p.cover("Track Rocks", -6, 26, 20, "rocks")
    p.cover("Track Rocks 2", 8, 32, -30, "rocks")
    for k, (x, z) in enumerate(((-4, 36), (3, 38), (9, 35))):
        p.put("Enemies/Sentry%d" % k, x, z, 180)
    # the outer wall across the slope, the gap where the track goes through
    for k, x in enumerate((-26, -18, -10, 10, 18, 26)):
        p.ruin("Outer Wall %d" % (k + 1), x, 62, 0, "wall")
    p.ruin("Gate Tower West", -5, 60, 0, "corner")
    p.ruin("Gate Tower East", 6, 60, 90, "corner")
    p.put("Objectives/Objective1/Wall0", -3, 66, 180)
    p.put("Objectives/Objective1/Wall1", 4, 67, 180)
    # the courtyard
    p.cover("Yard Cases", -6, 84, 0, "sandbags")
    p.cover("Yard Crates", 7, 86, 20, "crates")
    p.cover("Yard Wreck", -14, 92, 70, "jeep_wreck")
    p.prop("explosive_barrel", "Yard Barrel", 10, 94)
    p.prop("explosive_barrel", "Yard Barrel 2", 10.7, 94.6)
    p.building("Barracks West", -22, 86, 90, width=2, depth=3, interior="camp")
    p.building("Barracks East", 22, 86, -90, width=2, depth=3, interior="camp")
    for k, (x, z) in enumerate(((-5, 92), (2, 95), (8, 90))):
        p.put("Objectives/Objective2/Courtyard%d" % k, x, z, 180)
    # the keep on the top, its guards inside and on the steps
    p.building("Keep", 0, 116, 180, width=4, depth=3, doors=("front", "left", "right"),
               interior="store")
    p.fence("Keep Fence", [(-20, 104), (-20, 128), (20, 128), (20, 104)], "iron")
    keep = [(-5, 112), (0, 114), (5, 112), (-4, 119), (4, 119), (-10, 104), (10, 104), (-14, 114),
            (14, 114), (0, 104)]
    for k, (x, z) in enumerate(keep):
        p.put("Objectives/Objective3/Keep%d" % k, x, z, 180)
    p.put("Objectives/Objective3/Keep10", 16, 122, 200)  # an extra guard, counted by no stage

    p.start(0, -6, 0)
    for box in ((-100, -50, -30, 160), (30, -50, 100, 160)):
        p.scatter("broadleaf", 50, box)
        p.scatter("bush", 35, box)
        p.scatter("rock", 8, box)
    p.scatter("bush", 18, (-28, 15, 28, 58))
    p.scatter("stone", 24, (-28, 15, 28, 58))
    p.backdrop(220, 110, 185, kinds=("broadleaf", "bush"))
    p.landmark("Fort Cliff", "cliff", -40, 140, 150)
    return p.build()

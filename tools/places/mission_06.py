"""Mission 6: the supply route through a river valley. The supply drop waits by the road where
the player comes in; the checkpoint's huts bar the road beyond it, a bridge carries the road over
the dry river bed to the far bank, the convoy stands halted on the valley road and its escort holds
the depot at the valley's end."""
from places.kit import Place


def line(p, prefix, names, x0, z0, dx, dz, yaw=180):
    for k, name in enumerate(names):
        p.put(prefix + name, x0 + dx * k, z0 + dz * k, yaw)


def build():
    p = Place(mission=6, seed=606, centre=(0, 70), size=400,
              layers=("grass", "dirt", "rock", "sand"))
    p.mountains(inner=100, outer=180, height=48)
    p.hill(-55, 40, 26, 10)
    p.hill(50, 95, 24, 9)
    p.flat_box(-30, -15, 30, 150)
    p.road([(0, -12), (2, 30), (0, 62), (-4, 100), (0, 135)], width=6)
    p.paint(0, 36, 10, "sand")
    p.paint(0, 135, 14, "dirt")
    p.sky(sun=(42, 140), sun_color=(1.0, 0.95, 0.84), sun_intensity=1.1, sky=(0.34, 0.56, 0.9),
          fog_color=(0.76, 0.82, 0.88), fog_start=70, fog_end=400, ambient=(0.38, 0.42, 0.46))

    # the road in and the supply drop on a pallet of crates beside it
    p.cover("Drop Crates", 6, 10, 20, "crates")
    p.put("SupplyDrop", 4, 8)
    # the checkpoint: two huts either side of the road, a barrier of cases between them
    p.building("Checkpoint West", -12, 36, 90, width=2, depth=2, interior="camp")
    p.building("Checkpoint East", 14, 36, -90, width=2, depth=2, interior="crates")
    p.cover("Barrier", 1, 32, 0, "sandbags")
    p.cover("Checkpoint Rocks", -6, 24, 30, "rocks")
    p.prop("explosive_barrel", "Checkpoint Barrel", 6, 38)
    line(p, "Objectives/Objective0/", ["Checkpoint0", "Checkpoint1"], -3, 38, 6, 0)
    # the bridge over the river bed
    p.landmark("River Bridge", "bridge", 0, 66, 0)
    p.paint(0, 66, 12, "sand")
    p.cover("Bank Rocks West", -8, 58, 0, "rocks")
    p.cover("Bank Rocks East", 9, 74, 40, "rocks")
    line(p, "Objectives/Objective1/", ["Bridge0", "Bridge1"], -4, 76, 8, 0)
    # the halted convoy on the valley road
    p.cover("Convoy Truck", -6, 98, 10, "jeep_wreck")
    p.cover("Convoy Truck 2", 3, 104, -8, "jeep_wreck")
    p.cover("Convoy Crates", -10, 106, 0, "crates")
    p.prop("explosive_barrel", "Convoy Barrel", 6, 96)
    line(p, "Objectives/Objective2/", ["Convoy0", "Convoy1", "Convoy2"], -6, 108, 5, 0)
    # the depot at the valley's end, its escort inside and in the yard
    p.building("Depot", 0, 142, 180, width=3, depth=2, interior="store")
    p.building("Depot Shed", 18, 132, -90, width=2, depth=2, interior="crates")
    p.cover("Depot Cases", -8, 128, 0, "sandbags")
    p.fence("Depot Fence", [(-20, 122), (-20, 150), (-8, 152)], "wire")
    for k, (x, z) in enumerate(((-3, 141), (3, 141), (-8, 132), (8, 130), (14, 126), (-2, 126))):
        p.put("Objectives/Objective3/Escort%d" % k, x, z, 180)

    p.start(0, -6, 0)
    area = (-30, -15, 30, 150)
    for box in ((-100, -50, -30, 160), (30, -50, 100, 160), (-30, 150, 30, 175)):
        p.scatter("broadleaf", 55, box, keep_out=[(0, 66, 12)])
        p.scatter("bush", 35, box)
        p.scatter("rock", 6, box)
    p.scatter("bush", 16, area)
    p.scatter("stone", 20, area)
    p.backdrop(240, 110, 185, kinds=("broadleaf", "broadleaf", "bush"))
    p.landmark("Valley Cliff", "cliff", 40, 150, -120)
    return p.build()

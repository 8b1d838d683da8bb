"""Mission 1: the hidden city in a wooded valley. The player comes in at the south gate with two
friends; three enemies hold the square up the main street, the supply crates wait in the
storehouse off the square, and the gang's camp blocks the road out to the north, with the rifle
on a case in its middle; the wild animals roam the woods past the camp."""
from places.kit import Place


def build():
    p = Place(mission=1, seed=101, centre=(0, 60), size=400,
              layers=("grass", "dirt", "rock", "gravel"))
    p.mountains(inner=105, outer=185, height=42)
    p.hill(-60, 20, 30, 8)
    p.hill(55, 10, 28, 7)
    p.hill(-50, 120, 30, 9)
    p.flat_box(-45, -15, 45, 80)  # the city
    p.flat(8, 102, 26)            # the gang's camp
    # streets: the main street south to north, the cross street through the square
    p.road([(0, -25), (0, 30), (2, 60), (6, 85), (8, 102), (14, 135)], width=6)
    p.road([(-38, 36), (38, 36)], width=5)
    p.paint(0, 36, 11, "gravel")  # the square
    p.paint(8, 102, 14, "dirt")

    p.sky(sun=(38, 60), sun_color=(1.0, 0.93, 0.8), sun_intensity=1.1, sky=(0.36, 0.55, 0.86),
          fog_color=(0.74, 0.8, 0.86), fog_start=60, fog_end=380, ambient=(0.38, 0.41, 0.46))

    # ---- the city: houses along both sides of the main street, the square at z 36 ----
    p.row("West House", (-10.5, 6), (-10.5, 26), 90, spacing=10, widths=(2,))
    p.row("East House", (10.5, 6), (10.5, 26), -90, spacing=10, widths=(2,))
    p.row("North West House", (-10.5, 50), (-10.5, 64), 90, spacing=14, widths=(3, 2))
    p.row("North East House", (12.5, 50), (12.5, 64), -90, spacing=14)
    p.building("Storehouse", -26, 42, 180, width=3, depth=2, doors=("front",), roof="flat",
               interior="store")
    p.building("Corner House", 26, 44, 180, width=2, depth=2, doors=("front",), roof="gable",
               interior="crates")
    p.building("Yard House", -26, 24, 0, width=2, depth=2, doors=("front",), roof="gable",
               interior="crates")
    p.ruin("Fallen House", 25, 26, 20, "corner")
    p.ruin("Old Wall", 30, 20, 90, "wall")
    p.model("Well", "crate_metal.glb", 0, 36, 0, 1.0, tag="Metal", box_size=(1.44, 0.75, 0.76),
            group="Landmarks")
    # the city gate: two ruined walls either side of the street where the player comes in
    p.ruin("Gate West", -6, -6, 0, "wall")
    p.ruin("Gate East", 6, -6, 0, "wall")

    # cover in the square and along the street
    p.cover("Square Crates", -5, 32, 10, "crates")
    p.cover("Square Cases", 6, 39, 0, "sandbags")
    p.cover("Street Wreck", 3, 18, 15, "jeep_wreck")
    p.cover("Store Crates", -20, 33, 0, "crates")
    p.prop("explosive_barrel", "Barrel Square", 8, 33)
    p.prop("explosive_barrel", "Barrel Square 2", 8.7, 33.6)
    p.prop("breakable_crate", "Loose Crate", -3, 24)
    p.prop("breakable_crate", "Loose Crate 2", -17, 38)
    p.apple_tree("Yard Apple Tree", -30, 14, apples=3)
    p.fence("Yard Fence", [(-36, 8), (-36, 18), (-18, 18)], "wood")
    p.fence("Garden Fence", [(18, 54), (34, 54), (34, 66)], "wood")

    # ---- the gang's camp at the road out ----
    p.fence("Camp Fence West", [(-8, 88), (-10, 104), (-4, 116)], "wire")
    p.fence("Camp Fence East", [(22, 90), (26, 104), (20, 116)], "wire")
    p.ruin("Camp Hut", -2, 110, 40, "corner")
    p.ruin("Camp Wall", 20, 108, -70, "wall")
    p.cover("Camp Crates", 2, 97, 30, "crates")
    p.cover("Camp Cases", 14, 98, -10, "sandbags")
    p.cover("Camp Rocks", 18, 86, 0, "rocks")
    p.cover("Road Rocks", -2, 80, 60, "rocks")
    p.prop("explosive_barrel", "Camp Barrel", 10, 106)
    p.prop("explosive_barrel", "Camp Barrel 2", 10.7, 106.6)
    p.prop("explosive_barrel", "Camp Barrel 3", -5, 100)
    p.prop("land_mine", "Camp Mine", 24, 96)
    p.prop("land_mine", "Camp Mine 2", -9, 95)
    p.model("Rifle Case", "weapon_case.glb", 8, 100, 0, 1.0, tag="Wood", group="Props")

    # ---- the mission's people and things ----
    p.start(0, 0, 0)
    p.put("Friends/Friend0", 2, 3, 0)
    p.put("Friends/Friend1", -2, 3, 0)
    p.put("Enemies/Enemy0", -2, 40, 180)
    p.put("Enemies/Enemy1", 4, 42, 180)
    p.put("Enemies/Enemy2", 0, 45, 180)
    p.put("Supplies/AmmoCrate0", -23, 43.5)
    p.put("Supplies/AmmoCrate1", -28, 43.5)
    p.put("SupplyGuards/Guard0", -22, 36, 180)
    p.put("SupplyGuards/Guard1", -30, 36, 180)
    p.put("Objectives/Gang", 8, 102)
    gang = [(-4, 96), (0, 104), (4, 110), (12, 112), (18, 104), (20, 96), (6, 92), (14, 92),
            (-1, 90), (16, 118)]
    for k, (x, z) in enumerate(gang):
        p.put("Objectives/Gang/Gang%d" % k, x, z, 180)
    p.put("Objectives/Gang/Gun3", 8, 100, dy=0.17)
    p.put("Objectives/Gang/RifleMarker", 8, 100, dy=1.2)
    p.put("Objectives/RifleAmmo", 9.5, 101)
    p.put("WildPack/Wild0", -6, 135, 200)
    p.put("WildPack/Wild1", 8, 140, 160)

    # ---- the valley's woods ----
    city = (-45, -15, 45, 80)
    for x0, z0, x1, z1 in ((-110, -60, -45, 150), (45, -60, 110, 150), (-45, 80, 45, 160),
                           (-45, -60, 45, -20)):
        p.scatter("broadleaf", 60, (x0, z0, x1, z1), keep_out=[(8, 102, 24)])
        p.scatter("bush", 45, (x0, z0, x1, z1), keep_out=[(8, 102, 22)])
        p.scatter("rock", 6, (x0, z0, x1, z1), keep_out=[(8, 102, 22)])
    p.scatter("bush", 20, city)
    p.scatter("stone", 30, city)
    p.backdrop(260, 115, 190, kinds=("broadleaf", "broadleaf", "bush"))
    p.landmark("Valley Cliff", "cliff", -40, 150, 160)
    p.landmark("East Cliff", "cliff", 70, 60, -100)
    return p.build()

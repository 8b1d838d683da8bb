"""Mission 5: back to the city under the mountains. Three enemies hold the jungle's edge; wild
animals roam the city's outskirts; the city's boss waits by the square, and the enemy jeep comes
down the cross street toward the mountain road, where it stops."""
from places.kit import Place

JEEP = (30, 100)  # where the jeep waits; it drives 36 m toward -X, the mountain stops it at 22 m


def build():
    p = Place(mission=5, seed=505, centre=(0, 75), size=420,
              layers=("grass", "dirt", "rock", "gravel"))
    p.mountains(inner=95, outer=170, height=60, roughness=1.3)
    p.hill(-70, 100, 30, 18)
    p.hill(-60, 60, 24, 12)
    p.hill(50, 30, 22, 8)
    p.flat(0, 5, 16)
    p.flat_box(-40, 40, 44, 130)  # the city
    p.road([(0, -8), (2, 20), (-2, 40), (0, 70), (0, 130)], width=5)
    p.road([(-44, 100), (44, 100)], width=8, layer="gravel")  # the cross street, the jeep's road
    p.road([(-40, 70), (40, 70)], width=5)
    p.paint(0, 100, 12, "gravel")
    p.sky(sun=(24, -120), sun_color=(1.0, 0.78, 0.58), sun_intensity=1.0, sky=(0.5, 0.58, 0.78),
          fog_color=(0.78, 0.72, 0.68), fog_start=40, fog_end=340, ambient=(0.4, 0.38, 0.4))

    # the outskirts: a few houses, gardens and ruins along the south street
    p.row("Outskirts West", (-12, 50), (-12, 62), 90, spacing=12, widths=(2,))
    p.row("Outskirts East", (12, 50), (12, 62), -90, spacing=12, widths=(2,))
    p.ruin("Outskirts Ruin", -26, 56, 30, "corner")
    p.apple_tree("Garden Apple Tree", 26, 54, apples=4)
    p.fence("Garden Fence", [(20, 46), (34, 46), (34, 62)], "wood")
    # the centre: houses on the blocks between the streets, the square at the crossing
    p.row("Centre West", (-12, 80), (-12, 90), 90, spacing=10, widths=(2,))
    p.row("Centre East", (12, 80), (12, 90), -90, spacing=10, widths=(2,))
    p.building("Town Hall", -8, 114, 180, width=3, depth=2, roof="flat", interior="store")
    p.building("North House", 14, 114, 180, width=2, roof="gable", interior="crates")
    p.building("Corner Shop", -28, 86, 0, width=2, roof="flat", interior="store")
    p.building("Garage", 28, 84, 0, width=3, roof="flat", interior="camp")
    p.row("West Street", (-24, 114), (-36, 114), 180, spacing=12, widths=(2,))
    p.cover("Square Crates", -5, 96, 0, "crates")
    p.cover("Square Cases", 6, 94, 90, "sandbags")
    p.cover("Street Wreck", -20, 72, 80, "jeep_wreck")
    p.cover("Street Rocks", 20, 30, 0, "rocks")
    p.cover("Jungle Rocks", -6, 18, 40, "rocks")
    p.prop("explosive_barrel", "Square Barrel", 4, 106)
    p.prop("explosive_barrel", "Square Barrel 2", 4.7, 106.6)
    p.prop("explosive_barrel", "Garage Barrel", 22, 92)
    p.prop("breakable_crate", "Street Crate", -6, 78)
    p.prop("land_mine", "Road Mine", -30, 104)
    p.prop("land_mine", "Garden Mine", 28, 66)
    p.landmark("Mountain Cliff", "cliff", -56, 100, 90)
    p.landmark("Mountain Cliff 2", "cliff", -50, 124, 60)

    # the mission's people and things
    p.start(0, 0, 0)
    for k, (x, z) in enumerate(((-5, 24), (3, 28), (8, 22))):
        p.put("Enemies/JungleEnemy%d" % k, x, z, 180)
    p.put("Objectives/Objective1", 0, 62)
    for k, (x, z) in enumerate(((-4, 58), (2, 62), (6, 56), (-2, 66), (4, 68))):
        p.put("Objectives/Objective1/CityWild%d" % k, x, z, 180)
    p.put("Objectives/Objective2", 0, 100)
    p.put("Objectives/Objective2/CityBoss", -8, 108, 180)
    jx, jz = JEEP
    p.put("Objectives/Objective2/Jeep", jx, jz, -90)
    p.put("Objectives/Objective2/JeepTarget", jx - 36, jz)
    p.put("Objectives/Objective2/MountainTrigger", jx - 22, jz, dy=1)
    for x in range(int(jx - 40), int(jx + 6), 3):
        p.keep_clear(x, jz, 6)
    p.put("Objectives/Objective3", 0, 112)

    # the jungle the player comes out of, and the slopes round the city
    for area in ((-100, -40, -8, 40), (8, -40, 100, 40)):
        p.scatter("jungle", 70, area)
        p.scatter("palm", 40, area)
        p.scatter("bush", 60, area)
    for area in ((-110, 40, -42, 160), (46, 40, 110, 160), (-42, 130, 46, 170)):
        p.scatter("broadleaf", 45, area)
        p.scatter("bush", 30, area)
        p.scatter("rock", 12, area)
    p.scatter("stone", 30, (-40, 40, 44, 130))
    p.backdrop(240, 110, 180, kinds=("broadleaf", "jungle", "bush"))
    return p.build()

"""Mission 4: the jungle. Boars roam the trail from the river bank; the grenade cache lies in a
ruined hut by the trail, the camp's guards hold its palisade and yard, and its leaders sit in the
huts at the back of the camp under the cliff."""
from places.kit import Place


def build():
    p = Place(mission=4, seed=404, centre=(0, 80), size=400,
              layers=("grass", "dirt", "rock", "sand"))
    p.mountains(inner=100, outer=180, height=46, roughness=1.4)
    p.hill(-38, 60, 22, 9)
    p.hill(42, 40, 24, 10)
    p.flat(0, 0, 14)
    p.flat(2, 50, 16)              # the cache
    p.flat_box(-26, 78, 30, 124)   # the camp
    p.road([(0, -8), (-3, 20), (3, 40), (2, 50), (0, 70), (2, 100), (0, 118)], width=3.5)
    p.paint(2, 100, 16, "dirt")
    p.paint(0, -6, 14, "sand")
    p.sky(sun=(62, 10), sun_color=(1.0, 0.96, 0.84), sun_intensity=1.15, sky=(0.45, 0.62, 0.8),
          fog_color=(0.62, 0.72, 0.64), fog_start=20, fog_end=220, ambient=(0.36, 0.42, 0.36))

    # the grenade cache: a ruined hut by the trail
    p.ruin("Cache Hut", -4, 52, 90, "corner")
    p.ruin("Cache Wall", 8, 54, 0, "wall")
    p.model("Cache Case", "crate_metal.glb", -4.5, 51.5, 0, 1.0, tag="Metal",
            box_size=(1.44, 0.75, 0.76), group="Props")
    p.prop("breakable_crate", "Cache Crate", 6, 46)
    # the camp: a palisade of wire with its gate on the trail, huts, a yard with cover
    p.fence("Palisade West", [(-1.5, 80), (-22, 80), (-24, 122)], "wire")
    p.fence("Palisade East", [(4.5, 80), (26, 80), (28, 122)], "wire")
    p.building("Guard Hut", -14, 92, 90, width=2, roof="gable", interior="camp")
    p.building("Store Hut", 18, 92, -90, width=2, roof="flat", interior="store")
    p.building("Leaders' Hut", -10, 114, 180, width=3, roof="gable", interior="crates")
    p.building("Radio Hut", 14, 116, 180, width=2, roof="flat", interior="camp")
    p.landmark("Camp Tower", "tower", 20, 84, 0)
    p.cover("Yard Crates", -4, 96, 0, "crates")
    p.cover("Yard Cases", 8, 102, 0, "sandbags")
    p.cover("Gate Rocks", -6, 76, 0, "rocks")
    p.cover("Trail Rocks", 8, 30, 30, "rocks")
    p.cover("Trail Wreck", -8, 68, 60, "jeep_wreck")
    p.prop("explosive_barrel", "Yard Barrel", 2, 106)
    p.prop("explosive_barrel", "Yard Barrel 2", 2.7, 106.6)
    p.prop("explosive_barrel", "Yard Barrel 3", -17, 102)
    p.prop("land_mine", "Trail Mine", 12, 72)
    p.prop("land_mine", "Trail Mine 2", -12, 40)
    p.prop("land_mine", "Yard Mine", 22, 106)
    p.landmark("Camp Cliff", "cliff", 0, 134, 180)

    # the mission's people and things
    p.start(0, 0, 0)
    for k, (x, z) in enumerate(((-4, 24), (2, 27), (6, 22), (-2, 31), (4, 33))):
        p.put("Wilds/BigWild%d" % k, x, z, 180)
    p.put("Objectives/Objective0", -4.5, 51.5)
    p.put("Objectives/Objective0/GrenadeCache0", -4.9, 51.5, dy=0.75)
    p.put("Objectives/Objective0/GrenadeCache1", -4.1, 51.5, dy=0.75)
    p.put("Objectives/Objective1", 2, 92)
    for k, (x, z) in enumerate(((-4, 88), (6, 90), (-8, 100), (10, 98), (2, 104))):
        p.put("Objectives/Objective1/CampGuard%d" % k, x, z, 180)
    p.put("Objectives/Objective2", 2, 112)
    for k, (x, z) in enumerate(((-10, 113), (14, 115), (2, 118))):
        p.put("Objectives/Objective2/CampBoss%d" % k, x, z, 0)
    p.put("Objectives/Objective3", 2, 112)

    # jungle all round the trail and the camp
    for area in ((-100, -30, -8, 78), (8, -30, 100, 78), (-100, 78, -26, 180), (30, 78, 100, 180),
                 (-26, 124, 30, 180)):
        p.scatter("jungle", 70, area, keep_out=[(2, 50, 12)])
        p.scatter("palm", 35, area, keep_out=[(2, 50, 12)])
        p.scatter("bush", 55, area, keep_out=[(2, 50, 10)])
        p.scatter("rock", 4, area, keep_out=[(2, 50, 12)])
    p.scatter("bush", 12, (-20, 80, 24, 120))
    p.backdrop(240, 110, 180, kinds=("jungle", "palm", "jungle"))
    return p.build()

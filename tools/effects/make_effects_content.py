#!/usr/bin/env python3
"""Writes the effects content: the pooled templates (sound emitters, marks, shells, arrows,
grenades), the effect objects and pool of the player rig, and the effects range scene.
Run from the repository root: tools/effects/make_effects_content.py"""
import json
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(__file__), '..', '..', 'content')
# Everything but the weapon models (8), the player (11), overlays (14) and the lean collider (20).
SHOT_MASK = 0x7FFFFFFF & ~((1 << 8) | (1 << 11) | (1 << 14) | (1 << 20))
BLAST_MASK = 0x7FFFFFFF & ~((1 << 8) | (1 << 14) | (1 << 20))


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write(json.dumps(data, indent=1, ensure_ascii=False) + '\n')


def comp(kind, **fields):
    c = {'type': kind}
    if fields:
        c['fields'] = fields
    return c


def emitter(name, color, rate, speed, life, size, gravity=0.0, shape='cone', cone=25.0,
            radius=0.05, rotation=None, max_particles=200):
    o = {'name': name, 'components': [comp(
        'ParticleEmitter', maxParticles=max_particles, emissionRate=rate,
        startSpeedMin=speed[0], startSpeedMax=speed[1], startLifetime=life, startSize=size,
        startColor=color, gravityModifier=gravity, space='world', shape=shape, coneAngle=cone,
        radius=radius, playOnAwake=False)]}
    if rotation:
        o['rotation'] = rotation
    return o


# ---- pooled templates ------------------------------------------------------------------------

def sound_emitter():
    return {'template': 'SoundEmitter', 'root': {'name': 'Sound Emitter', 'components': [
        comp('AudioSource', playOnAwake=False, spatialBlend=1, minDistance=3, maxDistance=500),
        comp('TempAudioTimer')]}}


MARKS = {
    'dirt': [0.16, 0.12, 0.08, 0.9],
    'metal': [0.12, 0.12, 0.13, 0.95],
    'wood': [0.2, 0.12, 0.05, 0.9],
    'stone': [0.18, 0.18, 0.18, 0.9],
    'glass': [0.85, 0.9, 0.95, 0.8],
}


def mark(kind, color, melee=False):
    size = [0.22, 0.004, 0.06] if melee else [0.12, 0.004, 0.12]
    name = ('Melee Mark ' if melee else 'Bullet Mark ') + kind.capitalize()
    return {'template': name.replace(' ', ''), 'root': {'name': name, 'children': [
        {'name': 'Mark', 'components': [comp('FadeOutDecals', markDuration=10)], 'children': [
            {'name': 'Look', 'scale': size, 'components': [comp(
                'MeshRenderer', mesh='box', castShadows=False, receiveShadows=False,
                materials=[{'color': color, 'alpha': 1}])]}]}]}}


def shell(name, length):
    return {'template': name.replace(' ', ''), 'root': {'name': name, 'layer': 12, 'components': [
        comp('BoxCollider', size=[0.014, 0.014, length], bounce=0.35, friction=0.4),
        comp('Rigidbody', mass=0.02, angularDrag=0.2),
        comp('ShellEjection', shellSounds=['sounds/footstep_metal.wav'], shellDuration=3)],
        'children': [{'name': 'Look', 'layer': 12, 'rotation': [90, 0, 0],
                      'scale': [0.012, length / 2, 0.012], 'components': [comp(
                          'MeshRenderer', mesh='cylinder', castShadows=False,
                          materials=[{'color': [0.85, 0.66, 0.25, 1]}])]}]}}


def arrow():
    return {'template': 'Arrow', 'root': {'name': 'Arrow', 'components': [
        comp('BoxCollider', size=[0.05, 0.05, 0.8], isTrigger=True),
        comp('Rigidbody', mass=0.05, angularDrag=0.5),
        comp('ArrowObject', damage=50, damageAdd=20, force=3, waitDuration=30,
             hitCheckDist=0.4, initialColSize=[0.05, 0.05, 0.8], rayMask=SHOT_MASK)],
        'children': [{'name': 'Look', 'position': [0, 0, -0.35], 'components': [
            comp('MeshRenderer', model='models/arrow.glb')]}]}}


def grenade():
    return {'template': 'Grenade', 'root': {'name': 'Grenade', 'components': [
        comp('SphereCollider', radius=0.06, bounce=0.45, friction=0.7),
        comp('Rigidbody', mass=0.4, drag=0.05, angularDrag=0.3),
        comp('AudioSource', clip='sounds/explosion.wav', playOnAwake=False, spatialBlend=1,
             minDistance=5, maxDistance=500),
        comp('ExplosiveObject', hitPoints=1, initialHitPoints=1, explosionDamage=200,
             damageDelay=0, radius=7, blastForce=15, blastMask=BLAST_MASK),
        comp('GrenadeObject', fuseTimeAmt=2)],
        'children': [{'name': 'Look', 'scale': [0.12, 0.12, 0.12], 'components': [comp(
            'MeshRenderer', mesh='sphere', materials=[{'color': [0.22, 0.28, 0.16, 1]}])]}]}}


# ---- the rig's effects and pool --------------------------------------------------------------

POOL = [
    ('templates/effects/sound_emitter.json', 32, False),
    ('templates/effects/arrow.json', 8, True),
    ('templates/effects/grenade.json', 4, True),
    ('templates/effects/shell_rifle.json', 16, True),
    ('templates/effects/shell_pistol.json', 8, True),
    ('templates/effects/mark_dirt.json', 40, False),
    ('templates/effects/mark_metal.json', 30, False),
    ('templates/effects/mark_wood.json', 30, False),
    ('templates/effects/mark_stone.json', 30, False),
    ('templates/effects/mark_glass.json', 12, False),
    ('templates/effects/mark_melee.json', 8, False),
]
POOL_INDEX = {os.path.basename(p)[:-5]: i for i, (p, _, _) in enumerate(POOL)}


# Effect objects sleep until their first use: their emitters are made (and seeded from the
# game's random numbers) then, so a level's other random draws are the same with or without them.
def impact(name, ident, emitters):
    return {'name': name, 'id': ident, 'active': False, 'children': emitters}


def effects_objects():
    dust = lambda c: emitter('Dust', c, 14, [1.0, 2.5], 0.7, 0.09, 0.6, cone=35)
    chips = lambda c: emitter('Chips', c, 8, [2.5, 5], 0.5, 0.035, 2.0, cone=30)
    impacts = [
        impact('Dirt Impact', 'dirtImpact', [dust([0.45, 0.36, 0.25, 0.9]),
                                             chips([0.3, 0.22, 0.14, 1])]),
        impact('Metal Impact', 'metalImpact', [
            emitter('Sparks', [1, 0.82, 0.35, 1], 14, [4, 8], 0.25, 0.03, 1.5, cone=40),
            emitter('Smoke', [0.55, 0.55, 0.55, 0.6], 4, [0.4, 1], 0.8, 0.12, -0.05, cone=20)]),
        impact('Wood Impact', 'woodImpact', [dust([0.55, 0.42, 0.26, 0.8]),
                                             emitter('Splinters', [0.62, 0.45, 0.24, 1], 10,
                                                     [2, 4.5], 0.6, 0.04, 2.0, cone=35)]),
        impact('Stone Impact', 'stoneImpact', [dust([0.6, 0.6, 0.58, 0.85]),
                                               chips([0.45, 0.45, 0.44, 1])]),
        impact('Glass Impact', 'glassImpact', [emitter('Shards', [0.82, 0.92, 1, 0.9], 14,
                                                       [1.5, 4], 0.7, 0.03, 2.0, shape='sphere')]),
        impact('Flesh Impact', 'fleshImpact', [emitter('Blood', [0.5, 0.02, 0.02, 0.95], 12,
                                                       [0.8, 2.5], 0.45, 0.06, 1.2,
                                                       shape='sphere')]),
        impact('Water Impact', 'waterImpact', [emitter('Splash', [0.8, 0.9, 1, 0.8], 16,
                                                       [2, 4], 0.7, 0.08, 1.5, cone=20,
                                                       rotation=[-90, 0, 0])]),
    ]
    explosion = {'name': 'Explosion', 'id': 'explosion', 'active': False, 'children': [
        emitter('Fire', [1, 0.6, 0.18, 1], 80, [2, 7], 0.6, 0.8, -0.2, shape='sphere',
                radius=0.5, max_particles=400),
        emitter('Smoke', [0.32, 0.3, 0.28, 0.55], 30, [1, 3], 2.2, 0.8, -0.15, shape='sphere',
                radius=0.8, max_particles=300),
        emitter('Debris', [0.15, 0.12, 0.1, 1], 30, [5, 11], 1.4, 0.09, 1.0, shape='sphere',
                radius=0.3, max_particles=200)]}
    light = {'name': 'Explosion Light', 'id': 'explosionLight', 'components': [
        comp('Light', type='point', color=[1, 0.62, 0.3], intensity=8, range=16)]}
    tracers = [
        emitter('Player Tracer', [1, 0.92, 0.6, 1], 1, [220, 220], 0.09, 0.06, 0, cone=0,
                radius=0, max_particles=64),
        emitter('NPC Tracer', [1, 0.7, 0.45, 1], 1, [160, 160], 0.12, 0.06, 0, cone=0,
                radius=0, max_particles=64),
        emitter('Bubbles', [0.85, 0.95, 1, 0.7], 6, [0.5, 1.5], 1.5, 0.05, -0.3, cone=15,
                max_particles=120)]
    tracers[0]['id'] = 'playerTracer'
    tracers[1]['id'] = 'npcTracer'
    tracers[2]['id'] = 'bubbles'
    for t in tracers:
        t['active'] = False
    effects = {'name': 'Effects', 'children': impacts + [explosion, light] + tracers}
    pool = {'name': 'Object Pool', 'components': [comp('TeskObjectPool', objRegistry=[
        {'prefab': p, 'poolSize': n, 'ignorePlayerCollision': ig} for p, n, ig in POOL])]}
    return effects, pool


def weapon_effects_fields():
    sounds = lambda s: ['sounds/impact_%s.wav' % s]
    i = POOL_INDEX
    return {
        'playerObj': '#player',
        'dirtImpact': '#dirtImpact', 'metalImpact': '#metalImpact', 'woodImpact': '#woodImpact',
        'stoneImpact': '#stoneImpact', 'glassImpact': '#glassImpact',
        'fleshImpact': '#fleshImpact', 'waterImpact': '#waterImpact',
        'explosion': '#explosion', 'explosionLight': '#explosionLight',
        'playerTracerParticles': '#playerTracer', 'npcTracerParticles': '#npcTracer',
        'bubbleParticles': '#bubbles',
        'dirtMarksID': [i['mark_dirt']], 'metalMarksID': [i['mark_metal']],
        'woodMarksID': [i['mark_wood']], 'stoneMarksID': [i['mark_stone']],
        'glassMarksID': [i['mark_glass']], 'dirtMarksMeleeID': [i['mark_melee']],
        'metalMarksMeleeID': [i['mark_melee']], 'woodMarksMeleeID': [i['mark_melee']],
        'defaultImpactSounds': sounds('dirt'), 'metalImpactSounds': sounds('metal'),
        'woodImpactSounds': sounds('wood'), 'waterImpactSounds': sounds('water'),
        'glassImpactSounds': sounds('glass'), 'fleshImpactSounds': sounds('flesh'),
        'stoneImpactSounds': sounds('stone'),
        'defaultImpactSoundsMelee': sounds('dirt'), 'metalImpactSoundsMelee': sounds('metal'),
        'woodImpactSoundsMelee': sounds('wood'), 'fleshImpactSoundsMelee': sounds('flesh'),
        'stoneImpactSoundsMelee': sounds('stone'),
        'shellRBPoolIndex': i['shell_rifle'],
    }


# ---- what each shot shows at the gun -----------------------------------------------------------

def flash_texture(size=64):
    """A six-pointed star of fire, white-hot in the middle, fading out along its points."""
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            dx, dy = (x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1
            r = math.hypot(dx, dy)
            a = math.atan2(dy, dx)
            reach = 0.35 + 0.65 * abs(math.cos(3 * a)) ** 6
            glow = max(0.0, 1 - r / reach) ** 1.5
            core = max(0.0, 1 - r / 0.3)
            alpha = min(1.0, glow + core)
            g = min(1.0, 0.72 + 0.28 * core)
            b = min(1.0, 0.35 + 0.65 * core)
            raw += bytes([255, int(255 * g), int(255 * b), int(255 * alpha)])

    def chunk(tag, body):
        return (struct.pack('>I', len(body)) + tag + body +
                struct.pack('>I', zlib.crc32(tag + body) & 0xFFFFFFFF))
    head = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def flash_model(png):
    """A one-quad model facing the camera that carries the star, drawn from both sides."""
    pos = [(-0.5, -0.5, 0), (0.5, -0.5, 0), (0.5, 0.5, 0), (-0.5, 0.5, 0)]
    uv = [(0, 1), (1, 1), (1, 0), (0, 0)]
    f = lambda vals: b''.join(struct.pack('<%df' % len(v), *v) for v in vals)
    views = [f(pos), f([(0, 0, 1)] * 4), f(uv), struct.pack('<6H', 0, 1, 2, 0, 2, 3),
             png + b'\0' * (-len(png) % 4)]
    offsets, blob = [], b''
    for v in views:
        offsets.append(len(blob))
        blob += v
    lengths = [48, 48, 32, 12, len(png)]
    doc = {
        'asset': {'version': '2.0'}, 'scene': 0, 'scenes': [{'nodes': [0]}],
        'nodes': [{'mesh': 0, 'name': 'Star'}],
        'meshes': [{'primitives': [{'attributes': {'POSITION': 0, 'NORMAL': 1, 'TEXCOORD_0': 2},
                                    'indices': 3, 'material': 0}]}],
        'materials': [{'name': 'muzzle_flash', 'alphaMode': 'BLEND', 'doubleSided': True,
                       'pbrMetallicRoughness': {'baseColorTexture': {'index': 0},
                                                'metallicFactor': 0, 'roughnessFactor': 1}}],
        'textures': [{'source': 0}],
        'images': [{'bufferView': 4, 'mimeType': 'image/png'}],
        'accessors': [
            {'bufferView': 0, 'componentType': 5126, 'count': 4, 'type': 'VEC3',
             'min': [-0.5, -0.5, 0], 'max': [0.5, 0.5, 0]},
            {'bufferView': 1, 'componentType': 5126, 'count': 4, 'type': 'VEC3'},
            {'bufferView': 2, 'componentType': 5126, 'count': 4, 'type': 'VEC2'},
            {'bufferView': 3, 'componentType': 5123, 'count': 6, 'type': 'SCALAR'}],
        'bufferViews': [{'buffer': 0, 'byteOffset': o, 'byteLength': n}
                        for o, n in zip(offsets, lengths)],
        'buffers': [{'byteLength': len(blob)}],
    }
    text = json.dumps(doc, separators=(',', ':')).encode()
    text += b' ' * (-len(text) % 4)
    body = (struct.pack('<II', len(text), 0x4E4F534A) + text +
            struct.pack('<II', len(blob), 0x004E4942) + blob)
    return struct.pack('<III', 0x46546C67, 2, 12 + len(body)) + body


# Per gun: where the barrel is from the camera (right, up, forward), the shell it throws and
# when its barrel starts to smoke.
GUN_VISUALS = {
    'Pistol': {'shell': 'shell_pistol', 'eject': [0.1, -0.06, 0.32], 'smokeShots': 4},
    'Shotgun': {'shell': 'shell_rifle', 'eject': [0.1, -0.07, 0.4], 'smokeShots': 2,
                'ejectDelay': 0.35},
    'Rifle': {'shell': 'shell_rifle', 'eject': [0.1, -0.06, 0.4], 'smokeShots': 6},
    'Sniper Rifle': {'shell': 'shell_rifle', 'eject': [0.1, -0.06, 0.45], 'smokeShots': 1,
                     'ejectDelay': 0.5},
    'Carbine': {'shell': 'shell_rifle', 'eject': [0.1, -0.06, 0.4], 'smokeShots': 6},
}


def dress_gun(slot):
    """The muzzle flash's star, light and smoke, the barrel smoke and the shell eject point."""
    look = GUN_VISUALS[slot['name']]
    flash = next(c for c in slot['children'] if c['name'] == 'Muzzle Flash')
    ident = slot['id']
    # Just past the muzzle, so the barrel does not hide it.
    flash['children'] = [{'name': 'Star', 'layer': slot.get('layer', 0),
                          'position': [0, 0, 0.06], 'scale': [0.2, 0.2, 0.2],
                          'components': [comp('MeshRenderer', model='models/muzzle_flash.glb',
                                              castShadows=False, receiveShadows=False)]}]
    muzzle = flash['position']
    keep = [c for c in slot['children'] if c['name'] not in ('Shell Eject', 'Muzzle Smoke',
                                                                'Barrel Smoke')]
    smoke = emitter('Muzzle Smoke', [0.8, 0.8, 0.78, 0.25], 3, [0.3, 0.8], 0.6, 0.1, -0.05,
                    cone=20, radius=0.01, max_particles=30)
    smoke['id'] = ident + 'MuzzleSmoke'
    barrel = emitter('Barrel Smoke', [0.75, 0.75, 0.73, 0.18], 1, [0.1, 0.3], 1.2, 0.06, -0.08,
                     cone=10, radius=0.005, max_particles=90, rotation=[-90, 0, 0])
    barrel['id'] = ident + 'BarrelSmoke'
    eject = {'name': 'Shell Eject', 'id': ident + 'ShellEject', 'position': look['eject'],
             'rotation': [0, 90, 0]}
    slot['children'] = keep + [eject, smoke, barrel]
    weapon = next(c for c in slot['components'] if c['type'] == 'WeaponBehavior')
    f = weapon['fields']
    f.update({
        'muzzleLight': '#' + flash['id'],
        'useMuzzleSmoke': True, 'muzzleSmokeParticles': '#' + smoke['id'],
        'muzzleSmokeAlpha': 0.25,
        'barrelSmokeParticles': '#' + barrel['id'], 'barrelSmokeShots': look['smokeShots'],
        'barrelSmokeDuration': 2.5,
        'tracerOffset': [muzzle[0], muzzle[1], 0], 'smokeForward': muzzle[2],
        'tracerDist': 2, 'tracerSwimDist': 0.5,
        'spawnShell': True, 'shellEjectPosition': '#' + eject['id'],
        'shellRBPoolIndex': POOL_INDEX[look['shell']],
        'shellSide': 1, 'shellUp': 1, 'shellForward': 0.5, 'shellForce': 0.04,
    })
    if 'ejectDelay' in look:
        f['shellEjectDelay'] = look['ejectDelay']


def update_rig():
    path = os.path.join(ROOT, 'templates/player/player_rig.json')
    rig = json.load(open(path))
    root = rig['root']
    root['children'] = [c for c in root['children'] if c['name'] not in ('Effects', 'Object Pool')]
    effects, pool = effects_objects()
    root['children'] += [effects, pool]

    def walk(o):
        for c in o.get('components', []):
            if c['type'] == 'WeaponEffects':
                c['fields'] = weapon_effects_fields()
            if c['type'] == 'WeaponBehavior' and o['name'] in GUN_VISUALS:
                dress_gun(o)
        for ch in o.get('children', []):
            walk(ch)
    walk(root)
    with open(path, 'w') as f:
        f.write(json.dumps(rig, indent=1, ensure_ascii=False) + '\n')


# ---- the effects range: one wall per surface, crates, barrels, a mine, fruit, a soldier ----

def enemy_from_mission(name, position):
    level = json.load(open(os.path.join(ROOT, 'levels/mission_01.json')))

    def find(o):
        if o.get('name') == 'Enemy0':
            return o
        for c in o.get('children', []):
            r = find(c)
            if r:
                return r
    enemy = json.loads(json.dumps(find(level['root'])))
    enemy['name'] = name
    enemy['position'] = position
    enemy['rotation'] = [0, 180, 0]

    def rewrite(o):
        for c in o.get('components', []):
            if c['type'] == 'LocationDamage':
                c['fields']['AIComponent'] = name
            if c['type'] == 'CharacterDamage':
                c['fields'] = {'onDie': []}
            if c['type'] == 'Animator':
                c['fields']['startState'] = 'idle'
        for ch in o.get('children', []):
            rewrite(ch)
    rewrite(enemy)
    return enemy


def box(name, tag, pos, size, texture=None, color=None, layer=0, extra=None, rot=None):
    mat = {}
    if texture:
        mat['texture'] = 'textures/%s.png' % texture
    if color:
        mat['color'] = color
    o = {'name': name, 'position': pos, 'scale': size, 'components': [
        comp('BoxCollider'), comp('MeshRenderer', mesh='box', materials=[mat])]}
    if tag:
        o['tag'] = tag
    if layer:
        o['layer'] = layer
    if rot:
        o['rotation'] = rot
    o['components'] += extra or []
    return o


def crate(name, pos):
    return {'name': name, 'tag': 'Wood', 'layer': 1, 'position': pos, 'components': [
        comp('BoxCollider', size=[0.9, 0.9, 0.9], center=[0, 0.45, 0]),
        comp('AudioSource', clip='sounds/impact_wood.wav', playOnAwake=False, spatialBlend=1),
        comp('BreakableObject', hitPoints=40, breakParticles='%s/Pieces' % name)],
        'children': [
            {'name': 'Look', 'layer': 1, 'scale': [0.9, 0.9, 0.9], 'components': [
                comp('MeshRenderer', model='models/crate_wood.glb')]},
            dict(emitter('Pieces', [0.92, 0.74, 0.42, 1], 40, [1.5, 4.5], 1.6, 0.24, 1.2,
                         shape='sphere', radius=0.35), position=[0, 0.45, 0])]}


def barrel(name, pos, hit_points=30):
    return {'name': name, 'tag': 'Metal', 'position': pos, 'components': [
        comp('CapsuleCollider', radius=0.3, height=0.9, center=[0, 0.45, 0]),
        comp('AudioSource', clip='sounds/explosion.wav', playOnAwake=False, spatialBlend=1,
             minDistance=5),
        comp('ExplosiveObject', hitPoints=hit_points, initialHitPoints=hit_points, radius=7,
             explosionDamage=200, blastMask=BLAST_MASK)],
        'children': [{'name': 'Look', 'components': [
            comp('MeshRenderer', model='models/barrel_explosive.glb')]}]}


def range_scene():
    objects = [
        {'name': 'Sun', 'rotation': [50, -30, 0], 'components': [comp(
            'Light', type='directional', color=[1, 0.95, 0.86], intensity=1.05, shadows=True)]},
        {'name': 'Environment', 'components': [comp(
            'RenderSettingsSource', ambientLight=[0.4, 0.43, 0.48], skyColor=[0.36, 0.55, 0.85])]},
        {'name': 'NPC Manager', 'components': [comp('NPCRegistry')]},
        box('Ground', 'Dirt', [0, -0.5, 0], [200, 1, 200], 'dirt'),
    ]
    walls = [('Metal', 'metal', -6), ('Wood', 'wood', -3), ('Stone', 'rock', 0),
             ('Glass', None, 3), ('Untagged', 'concrete', 6)]
    for tag, tex, x in walls:
        color = [0.7, 0.85, 0.95, 0.45] if tag == 'Glass' else None
        objects.append(box('Wall ' + tag, tag if tag != 'Untagged' else None, [x, 1.5, 8],
                           [2.8, 3, 0.3], tex, color))
    objects.append(box('Stretched Wall', 'Stone', [0, 0.5, 11], [12, 1, 0.4], 'brick'))
    objects += [crate('Crate A', [-4, 0, 7]), crate('Crate B', [-2.8, 0, 7.3]),
                barrel('Barrel A', [2.5, 0, 7]), barrel('Barrel B', [3.5, 0, 6.3]),
                barrel('Barrel Far', [30, 0, 7])]
    # Launch points at eye height beside the player: arrows at the wood wall, grenades lobbed
    # toward the stone wall.
    objects.append({'name': 'Arrow Launcher', 'position': [-3, 1.5, 2], 'components': [comp(
        'ProjectileLauncher', poolIndex=POOL_INDEX['arrow'], speed=40, drawFactor=1)]})
    objects.append({'name': 'Grenade Launcher', 'position': [0, 1.2, 2], 'rotation': [-20, 0, 0],
                    'components': [comp('ProjectileLauncher', poolIndex=POOL_INDEX['grenade'],
                                        speed=8, fuseTime=1.5)]})
    objects += [barrel('Barrel Sturdy', [5, 0, 4.5], 1000), barrel('Barrel Shielded', [6.5, 0, 8.6])]
    objects.append({'name': 'Mine', 'position': [-3, 0, 3], 'components': [
        comp('BoxCollider', size=[0.3, 0.08, 0.3]),
        comp('AudioSource', playOnAwake=False, spatialBlend=1),
        comp('MineExplosion', explosionFX='sounds/explosion.wav', beepFx='sounds/empty_click.wav',
             blastMask=BLAST_MASK, initPosMask=1)],
        'children': [
            {'name': 'Look', 'components': [comp('MeshRenderer', model='models/land_mine.glb')]},
            {'name': 'Trigger', 'components': [comp('SphereCollider', radius=1.2, isTrigger=True),
                                                 comp('MineExplosion', isRadiusCollider=True)]}]})
    objects.append({'name': 'Apple', 'position': [-6, 2.2, 6], 'components': [
        comp('SphereCollider', radius=0.06),
        comp('Rigidbody', mass=0.15, useGravity=False),
        comp('AudioSource', clip='sounds/impact_flesh.wav', playOnAwake=False, spatialBlend=1),
        comp('AppleFall')], 'children': [{'name': 'Look', 'components': [
            comp('MeshRenderer', model='models/apple.glb')]}]})
    objects.append(enemy_from_mission('Soldier', [-1.2, 0, 6]))
    objects.append({'name': 'Testbed', 'components': [comp(
        'PlayerTestbed', playerRig='templates/player/player_rig.json')]})
    return {'scene': 'EffectsRange', 'objects': objects}


def range_game():
    game = json.load(open(os.path.join(ROOT, 'game.json')))
    game = {'comment': 'The effects range: surfaces, crates, barrels, a mine, fruit and a soldier '
                       'in front of the player; not a mission. '
                       'wildfront --content content/effects_range.json',
            **{k: v for k, v in game.items() if k != 'comment'}}
    game['scenes'] = ['scenes/effects_range.json']
    return game


def main():
    write('templates/effects/sound_emitter.json', sound_emitter())
    for kind, color in MARKS.items():
        write('templates/effects/mark_%s.json' % kind, mark(kind, color))
    write('templates/effects/mark_melee.json', mark('slash', [0.1, 0.08, 0.06, 0.9], True))
    write('templates/effects/shell_rifle.json', shell('Rifle Shell', 0.045))
    write('templates/effects/shell_pistol.json', shell('Pistol Shell', 0.025))
    write('templates/effects/arrow.json', arrow())
    write('templates/effects/grenade.json', grenade())
    with open(os.path.join(ROOT, 'models/muzzle_flash.glb'), 'wb') as f:
        f.write(flash_model(flash_texture()))
    update_rig()
    write('scenes/effects_range.json', range_scene())
    write('effects_range.json', range_game())


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Writes the shop's eight customers: their models (assets/models/customer_*.json) and their templates
(assets/Customers/顾客_prefab 1.json ... 8.json).

Each model's parts are authored around the joint they turn about, so that a template object placed at
the joint shows one part and the animator's clips swing it there:
  body   from the floor (hips, torso, skirt, what is worn on the back)
  head   around the neck, at (0, 1.45, 0)
  legL/R around the hips, at (-/+0.14, 0.64, 0)
  armL/R around the shoulders, at (-/+0.36, 1.32, 0)
The whole figure is then scaled by the template's "Model" object. Customers face +z.

Run from the repository root: python3 tools/make_customers.py
"""
import json
import os

NECK = 1.45
HIP_Y, HIP_X = 0.64, 0.14
SHOULDER_Y, SHOULDER_X = 1.32, 0.36

SKIN = {"light": "#ffe0c8", "warm": "#f1c27d", "tan": "#d49a6a", "brown": "#a86b45", "deep": "#7a4a2e"}

# What tells the customers apart from the shop's camera, high behind and above them: the hat or hair on
# top, the colour of the shoulders and what hangs on the back, and the size.
CUSTOMERS = [
    dict(top="#e4574f", trim="#fff1e6", legs="#3d4456", shoes="#2b2b33", skin="warm", hair="#2b2220",
         hairStyle="short", hat="cap", hatColor="#ffc93c", hatTrim="#f08a24", back="backpack",
         backColor="#3a7bd5", scale=1.05, girth=1.0),
    dict(top="#5cbf7a", trim="#e8ffe9", legs="#ffe0c8", shoes="#9a5b3c", skin="light", hair="#c8602e",
         hairStyle="long", hat="bow", hatColor="#ff5fa2", hatTrim="#ffd0e4", skirt="#2f9a58",
         scale=0.95, girth=0.92),
    dict(top="#6d4fa8", trim="#f3e9ff", legs="#2f2c40", shoes="#1d1b24", skin="light", hair="#dcdcdc",
         hairStyle="sides", hat="tophat", hatColor="#26242c", hatTrim="#d6404f", face="moustache",
         faceColor="#dcdcdc", scale=1.12, girth=1.08),
    dict(top="#ff9236", trim="#fff4dc", legs="#4d6b3c", shoes="#4a3426", skin="tan", hair="#1f1a17",
         hairStyle="short", hat="beret", hatColor="#b42e48", hatTrim="#8a1f36", face="glasses",
         faceColor="#2d2a32", back="scarf", backColor="#ffe066", scale=0.9, girth=0.95),
    dict(top="#f7d038", trim="#fffbe0", legs="#5b5fb8", shoes="#d24b4b", skin="brown", hair="#2a1a12",
         hairStyle="short", hat="bobble", hatColor="#e2453c", hatTrim="#ffffff", scale=0.85, girth=0.9),
    dict(top="#c79ae0", trim="#fbefff", legs="#ffe0c8", shoes="#7d5ba6", skin="light", hair="#b9b3c0",
         hairStyle="bun", hat="none", hatColor="#b9b3c0", hatTrim="#b9b3c0", skirt="#8f63b3",
         face="glasses", faceColor="#8a6aa6", back="shawl", backColor="#f4e0ff", scale=0.9, girth=1.05),
    dict(top="#4a4a55", trim="#f5e6d6", legs="#2e2e36", shoes="#1f1f24", skin="deep", hair="#141414",
         hairStyle="bald", hat="none", hatColor="#141414", hatTrim="#141414", face="sunglasses",
         faceColor="#141414", back="tie", backColor="#2fc4b2", scale=1.15, girth=1.08),
    dict(top="#ff7fa8", trim="#fff0f5", legs="#ffe0c8", shoes="#ffffff", skin="warm", hair="#f0c44c",
         hairStyle="pigtails", hat="headband", hatColor="#6cd3c8", hatTrim="#6cd3c8", skirt="#ff4f86",
         scale=0.88, girth=0.88),
]


def r(v):
    return [round(x, 3) for x in v]


def part(name, shape, color, pos, **kw):
    p = {"name": name, "shape": shape}
    for k in ("size", "radius", "height"):
        if k in kw:
            p[k] = r(kw[k]) if isinstance(kw[k], (list, tuple)) else round(kw[k], 3)
    p["position"] = r(pos)
    if "rot" in kw:
        p["rotation"] = r(kw["rot"])
    p["color"] = color
    return p


def body_parts(c):
    g = c["girth"]
    out = []
    # Hips and torso: a rounded block, wider than the player's capsule, with a lighter shirt front.
    out.append(part("body", "roundedBox", c["legs"] if not c.get("skirt") else c["skirt"], (0, 0.72, 0),
                    size=(0.5 * g, 0.24, 0.36 * g), radius=0.1))
    out.append(part("body", "capsule", c["top"], (0, 1.1, 0), radius=0.3 * g, height=0.9))
    out.append(part("body", "roundedBox", c["trim"], (0, 1.12, 0.22 * g), size=(0.22, 0.5, 0.12), radius=0.05))
    for y in (1.0, 1.14, 1.28):
        out.append(part("body", "sphere", c["top"], (0, y, 0.29 * g), radius=0.03))
    # The neck.
    out.append(part("body", "cylinder", SKIN[c["skin"]], (0, 1.46, 0), radius=0.1, height=0.14))
    if c.get("skirt"):
        out.append(part("body", "sphere", c["skirt"], (0, 0.66, 0), size=(0.78 * g, 0.46, 0.7 * g)))
        out.append(part("body", "cylinder", c["trim"], (0, 0.48, 0), radius=0.36 * g, height=0.05))
    back = c.get("back")
    if back == "backpack":
        out.append(part("body", "roundedBox", c["backColor"], (0, 1.12, -0.34 * g), size=(0.46, 0.52, 0.22),
                        radius=0.08))
        out.append(part("body", "roundedBox", "#ffffff", (0, 1.02, -0.46 * g), size=(0.3, 0.2, 0.06),
                        radius=0.03))
        for x in (-0.16, 0.16):
            out.append(part("body", "box", c["backColor"], (x, 1.3, 0.0), size=(0.06, 0.06, 0.62 * g)))
    elif back == "scarf":
        out.append(part("body", "cylinder", c["backColor"], (0, 1.42, 0), radius=0.24 * g, height=0.14))
        out.append(part("body", "roundedBox", c["backColor"], (0.1, 1.2, -0.26 * g), size=(0.14, 0.42, 0.06),
                        radius=0.03, rot=(0, 0, 8)))
        out.append(part("body", "roundedBox", c["backColor"], (-0.06, 1.18, -0.27 * g), size=(0.14, 0.38, 0.06),
                        radius=0.03, rot=(0, 0, -10)))
    elif back == "shawl":
        out.append(part("body", "sphere", c["backColor"], (0, 1.3, -0.04), size=(0.78 * g, 0.32, 0.66 * g)))
    elif back == "tie":
        out.append(part("body", "roundedBox", c["backColor"], (0, 1.2, 0.29 * g), size=(0.1, 0.36, 0.05),
                        radius=0.02))
        out.append(part("body", "roundedBox", "#f5e6d6", (0, 1.36, 0.26 * g), size=(0.3, 0.1, 0.08),
                        radius=0.03))
    return out


def head_parts(c):
    skin = SKIN[c["skin"]]
    hair = c["hair"]
    out = [part("head", "sphere", skin, (0, 0.25, 0), radius=0.29)]
    # Ears, so a bald head still reads as a head from behind.
    for x in (-0.29, 0.29):
        out.append(part("head", "sphere", skin, (x, 0.24, 0), size=(0.08, 0.12, 0.08)))
    # Eyes and cheeks.
    for x in (-0.1, 0.1):
        out.append(part("head", "sphere", "#2f2633", (x, 0.27, 0.26), size=(0.065, 0.09, 0.05)))
        out.append(part("head", "sphere", "#ff9e9e", (x * 1.7, 0.17, 0.24), size=(0.09, 0.05, 0.04)))
    style = c["hairStyle"]
    if style in ("short", "long", "bun", "pigtails"):
        out.append(part("head", "sphere", hair, (0, 0.34, -0.04), size=(0.63, 0.44, 0.63)))
    if style == "long":
        out.append(part("head", "roundedBox", hair, (0, 0.14, -0.17), size=(0.58, 0.56, 0.24), radius=0.1))
    elif style == "bun":
        out.append(part("head", "sphere", hair, (0, 0.56, -0.12), radius=0.14))
    elif style == "pigtails":
        for x in (-0.32, 0.32):
            out.append(part("head", "sphere", hair, (x, 0.2, -0.06), size=(0.2, 0.28, 0.2)))
    elif style == "sides":
        out.append(part("head", "sphere", hair, (0, 0.22, -0.1), size=(0.62, 0.26, 0.5)))
    elif style == "bald":
        out.append(part("head", "sphere", hair, (0, 0.2, -0.08), size=(0.6, 0.2, 0.48)))
        # The shine on top.
        out.append(part("head", "sphere", "#a8745a", (-0.06, 0.5, 0.02), size=(0.14, 0.05, 0.12)))

    hat, hc, ht = c["hat"], c["hatColor"], c["hatTrim"]
    if hat == "cap":
        out.append(part("head", "sphere", hc, (0, 0.4, -0.02), size=(0.64, 0.38, 0.64)))
        out.append(part("head", "roundedBox", ht, (0, 0.41, 0.3), size=(0.42, 0.05, 0.3), radius=0.02,
                        rot=(-8, 0, 0)))
        out.append(part("head", "sphere", ht, (0, 0.59, -0.02), radius=0.05))
    elif hat == "tophat":
        out.append(part("head", "cylinder", hc, (0, 0.5, 0), radius=0.36, height=0.05))
        out.append(part("head", "cylinder", hc, (0, 0.72, 0), radius=0.22, height=0.42))
        out.append(part("head", "cylinder", ht, (0, 0.57, 0), radius=0.225, height=0.08))
    elif hat == "beret":
        out.append(part("head", "sphere", hc, (0.04, 0.5, -0.02), size=(0.72, 0.2, 0.72), rot=(0, 0, -10)))
        out.append(part("head", "cylinder", ht, (0.06, 0.61, -0.02), radius=0.03, height=0.08))
    elif hat == "bobble":
        out.append(part("head", "sphere", hc, (0, 0.42, -0.02), size=(0.64, 0.56, 0.64)))
        out.append(part("head", "cylinder", ht, (0, 0.34, -0.02), radius=0.33, height=0.12))
        out.append(part("head", "sphere", ht, (0, 0.74, -0.02), radius=0.11))
    elif hat == "bow":
        for x, a in ((-0.12, 20), (0.12, -20)):
            out.append(part("head", "sphere", hc, (x, 0.6, -0.04), size=(0.22, 0.15, 0.1), rot=(0, 0, a)))
        out.append(part("head", "sphere", ht, (0, 0.6, -0.04), radius=0.055))
    elif hat == "headband":
        out.append(part("head", "sphere", hc, (0, 0.46, -0.03), size=(0.65, 0.1, 0.22), rot=(-35, 0, 0)))
        for x in (-0.32, 0.32):
            out.append(part("head", "sphere", hc, (x, 0.28, -0.06), radius=0.06))

    face = c.get("face")
    if face == "moustache":
        out.append(part("head", "sphere", c["faceColor"], (0, 0.16, 0.27), size=(0.24, 0.07, 0.07)))
    elif face in ("glasses", "sunglasses"):
        lens = c["faceColor"] if face == "sunglasses" else "#dff4ff"
        for x in (-0.1, 0.1):
            out.append(part("head", "cylinder", c["faceColor"], (x, 0.27, 0.28), radius=0.075, height=0.03,
                            rot=(90, 0, 0)))
            out.append(part("head", "cylinder", lens, (x, 0.27, 0.295), radius=0.058, height=0.02,
                            rot=(90, 0, 0)))
        out.append(part("head", "box", c["faceColor"], (0, 0.28, 0.29), size=(0.08, 0.02, 0.02)))
    return out


def limb_parts(c, side):
    s = -1 if side == "L" else 1
    g = c["girth"]
    out = []
    leg = "leg" + side
    out.append(part(leg, "capsule", c["legs"], (0, -0.3, 0), radius=0.12 * g, height=0.62))
    out.append(part(leg, "roundedBox", c["shoes"], (0, -0.57, 0.05), size=(0.22, 0.13, 0.34), radius=0.06))
    arm = "arm" + side
    out.append(part(arm, "capsule", c["top"], (s * 0.06, -0.24, 0), radius=0.095 * g, height=0.56,
                    rot=(0, 0, s * 12)))
    out.append(part(arm, "cylinder", c["trim"], (s * 0.1, -0.44, 0), radius=0.1 * g, height=0.06,
                    rot=(0, 0, s * 12)))
    out.append(part(arm, "sphere", SKIN[c["skin"]], (s * 0.12, -0.54, 0), radius=0.09))
    return out


def model(c):
    parts = body_parts(c) + head_parts(c)
    for side in ("L", "R"):
        parts += limb_parts(c, side)
    return {"parts": parts}


def clip(param, ref, kind, axis, amplitude, frequency, phase=0.0):
    return {"type": "AnimClip", "parameter": param, "part": {"ref": ref}, "kind": kind, "axis": axis,
            "amplitude": amplitude, "frequency": frequency, "phase": phase}


def clips():
    out = []
    # Walk: legs and arms swing in opposite pairs, the figure bobs twice a stride.
    for ref, amp, phase in (("Model/LegL", 36, 0.0), ("Model/LegR", 36, 0.5), ("Model/ArmL", 16, 0.5),
                            ("Model/ArmR", 16, 0.0)):
        out.append(clip("Walk", ref, "swing", [1, 0, 0], amp, 2.2, phase))
    out.append(clip("Walk", "Model", "hop", [0, 1, 0], 0.05, 2.2))
    # Hold: both arms reach forward to the hands' anchor and stay there.
    for ref, inward in (("Model/ArmL", 24), ("Model/ArmR", -24)):
        out.append(clip("Hold", ref, "swing", [1, 0, 0], -62, 0.0, 0.25))
        out.append(clip("Hold", ref, "swing", [0, 0, 1], inward, 0.0, 0.25))
    # happy: little hops, arms out at the sides flapping with each hop, the head tilting.
    out.append(clip("happy", "Model", "hop", [0, 1, 0], 0.16, 1.1))
    for ref, out_side in (("Model/ArmL", -1), ("Model/ArmR", 1)):
        out.append(clip("happy", ref, "swing", [0, 0, 1], out_side * 32, 0.0, 0.25))
        out.append(clip("happy", ref, "swing", [0, 0, 1], out_side * 14, 2.2))
    out.append(clip("happy", "Model/Head", "swing", [0, 0, 1], 8, 0.55))
    return out


def template(k, c):
    layer = 11
    model_ref = {"resource": f"models/customer_{k}"}

    def piece(name, part_name, pos):
        return {"name": name, "layer": layer, "position": r(pos),
                "components": [{"type": "MeshFilter", "model": model_ref, "part": part_name}]}

    s = c["scale"]
    hearts = [{"name": f"Heart{i}", "layer": layer, "position": p, "scale": 0.2,
               "components": [{"type": "MeshFilter", "model": {"resource": "models/heart"},
                               "castShadows": False}]}
              for i, p in enumerate([[-0.25, 0, 0.0], [0.1, 0, 0.1], [0.3, 0, -0.05], [-0.05, 0, -0.1]])]
    return {
        "name": f"顾客_prefab {k}",
        "layer": layer,
        "components": [
            {"type": "CustumerAI", "cashPrefab": {"template": "Pickups/cash"}, "loveEfx": {"ref": "LoveEfx"},
             "handpos": {"ref": "handpos"}},
            {"type": "AvoidanceAgent", "groundMask": 1},
            {"type": "Seeker"},
            {"type": "RVOController", "radius": 0.4, "height": round(2.0 * s, 2)},
            {"type": "Animator"},
        ] + clips(),
        "children": [
            {"name": "Model", "layer": layer, "scale": s, "children": [
                piece("Body", "body", (0, 0, 0)),
                piece("Head", "head", (0, NECK, 0)),
                piece("LegL", "legL", (-HIP_X, HIP_Y, 0)),
                piece("LegR", "legR", (HIP_X, HIP_Y, 0)),
                piece("ArmL", "armL", (-SHOULDER_X * c["girth"], SHOULDER_Y, 0)),
                piece("ArmR", "armR", (SHOULDER_X * c["girth"], SHOULDER_Y, 0)),
            ]},
            # In front of the chest, where the reaching hands meet.
            {"name": "handpos", "layer": layer, "position": r((0, 1.0 * s, 0.45 * s))},
            {"name": "LoveEfx", "layer": layer, "active": False, "position": r((0, 2.3 * s, 0.1)),
             "components": [{"type": "LoveHearts"}], "children": hearts},
        ],
    }


def write(path, obj):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(obj, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main():
    os.makedirs("assets/Customers", exist_ok=True)
    for k, c in enumerate(CUSTOMERS, start=1):
        write(f"assets/models/customer_{k}.json", model(c))
        write(f"assets/Customers/顾客_prefab {k}.json", template(k, c))


if __name__ == "__main__":
    main()

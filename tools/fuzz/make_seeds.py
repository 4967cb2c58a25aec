#!/usr/bin/env python3
"""Writes the seed corpus of the frame fuzz target: one valid frame per remote method
declared in the sources (every `.add("name", &Class::method ...)`), addressed to the
class's node name, with arguments shaped after the handler's parameter types."""
import os
import re
import struct
import sys

root, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)


def pack(v):
    if isinstance(v, bool):
        return b"\xc3" if v else b"\xc2"
    if isinstance(v, int):
        return struct.pack(">Bq", 0xD3, v)
    if isinstance(v, float):
        return b"\xcb" + struct.pack(">d", v)
    if isinstance(v, str):
        raw = v.encode()
        return (bytes([0xA0 | len(raw)]) if len(raw) < 32 else b"\xdb" + struct.pack(">I", len(raw))) + raw
    if isinstance(v, list):
        return b"\xdd" + struct.pack(">I", len(v)) + b"".join(pack(x) for x in v)
    if isinstance(v, dict):
        return b"\xdf" + struct.pack(">I", len(v)) + b"".join(pack(k) + pack(x) for k, x in v.items())
    raise TypeError(v)


def sample(param):
    p = param.replace("const", "").replace("&", "").strip()
    if p.startswith("std::vector"):
        return [sample(p[p.index("<") + 1:p.rindex(">")] + " x")]
    kind = p.split()[0] if p else ""
    return {"bool": True, "int": 3, "int64_t": -7, "double": 1.5, "float": 0.25, "std::string": "Aria",
            "Vec2": [1.0, 2.0], "engine::Vec2": [1.0, 2.0]}.get(kind, {"r": 1.0, "g": 0.5, "b": 0.0, "a": 1.0})


sources = {}
for d, _, files in os.walk(os.path.join(root, "game")):
    for f in files:
        if f.endswith((".cpp", ".hpp")):
            sources[os.path.join(d, f)] = open(os.path.join(d, f), encoding="utf-8").read()
text = "\n".join(sources.values())
count = 0
for name, cls, method in re.findall(r'\.add\("(\w+)",\s*&(\w+)::(\w+)', text):
    decl = re.search(r"void\s+" + re.escape(method) + r"\(([^)]*)\)", text)
    params = [p for p in (decl.group(1).split(",") if decl else []) if p.strip()]
    args = [sample(p) for p in params]
    path = "NetworkManager" if cls == "NetworkManager" else "NetworkManager/" + cls
    blob = b"\x93" + pack(path) + pack(name) + pack(args)
    with open(os.path.join(out, "%s_%s" % (cls, name)), "wb") as f:
        f.write(blob)
    # The compact forms of the same call: naming a route id, then using it.
    with open(os.path.join(out, "%s_%s_route" % (cls, name)), "wb") as f:
        f.write(b"\x94" + pack(path) + pack(name) + pack(args) + b"\x05")
    with open(os.path.join(out, "%s_%s_routed" % (cls, name)), "wb") as f:
        f.write(b"\x92\x05" + pack(args))
    count += 3
print("%d graines écrites dans %s" % (count, out))

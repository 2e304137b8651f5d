#!/usr/bin/env python3
"""Reads SVG pictures back with Python's XML parser, as a viewer would, and
prints what each draws, one item a line, in drawing order, for the vector
test (vector_test.cpp) to hold against the raster pass:

  L COLOUR WIDTH CAP JOIN DX DY CLIP N X Y X Y ...   a polyline: its stroke, the
                                                    offset its transform adds,
                                                    CLIP "x,y,w,h" or "none"
  F X Y W H COLOUR                                  a filled rectangle
  T Y SIZE FAMILY-HEX N X... CODE...                a text: its baseline, its
                                                    x for each character, the
                                                    characters' code points (hex)

svg_dump.py FILE... prints "file NAME" before each file's items. A file
that is no well-formed XML, or holds an element this writer never makes,
fails the run.
"""
import re
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


def number_list(text):
    return [float(v) for v in re.split(r"[\s,]+", text.strip()) if v]


def as_int(value):
    if value != int(value):
        raise ValueError(f"{value} is not a whole pixel")
    return str(int(value))


def translation(transform):
    if not transform:
        return 0.0, 0.0
    m = re.fullmatch(r"translate\(\s*([-\d.]+)[\s,]+([-\d.]+)\s*\)", transform.strip())
    if not m:
        raise ValueError(f"unexpected transform {transform!r}")
    return float(m.group(1)), float(m.group(2))


def dump(path):
    root = ET.parse(path).getroot()  # raises on anything not well-formed
    if root.tag != SVG + "svg":
        raise ValueError("the root is not an svg element")
    print("file", path)
    print("page", root.get("width"), root.get("height"), root.get("viewBox"))
    clips = {}
    for clip in root.iter(SVG + "clipPath"):
        rects = clip.findall(SVG + "rect")
        if len(rects) != 1:
            raise ValueError("a clip of more than one rectangle")
        r = rects[0]
        clips[clip.get("id")] = ",".join(as_int(float(r.get(k))) for k in ("x", "y", "width", "height"))

    def walk(element, clip):
        for child in element:
            tag = child.tag[len(SVG):] if child.tag.startswith(SVG) else child.tag
            if tag in ("defs",):
                continue
            if tag == "g":
                ref = child.get("clip-path")
                inner = clip
                if ref:
                    m = re.fullmatch(r"url\(#([^)]+)\)", ref)
                    inner = clips[m.group(1)]
                walk(child, inner)
            elif tag == "polyline":
                points = number_list(child.get("points"))
                dx, dy = translation(child.get("transform"))
                fields = ["L", child.get("stroke"), child.get("stroke-width"), child.get("stroke-linecap"),
                          child.get("stroke-linejoin"), repr(dx), repr(dy), clip or "none", str(len(points) // 2)]
                fields += [as_int(v) for v in points]
                if child.get("fill") != "none":
                    raise ValueError("a filled polyline")
                print(" ".join(fields))
            elif tag == "rect":
                print("F", *(as_int(float(child.get(k))) for k in ("x", "y", "width", "height")), child.get("fill"))
            elif tag == "text":
                xs = number_list(child.get("x"))
                text = child.text or ""
                family = child.get("font-family").encode("utf-8").hex()
                codes = [format(ord(c), "x") for c in text]
                print("T", as_int(float(child.get("y"))), child.get("font-size"), family, len(xs),
                      *(as_int(x) for x in xs), len(codes), *codes)
            else:
                raise ValueError(f"unexpected element {tag}")

    walk(root, None)


for name in sys.argv[1:]:
    dump(name)

#!/usr/bin/env python3
"""Checks the maps and pages that mcsinfo writes, with a real XML parser.

  check_map.py structure MAP.svg EXPECT.json
      MAP.svg is well-formed XML with the structure that mcsinfo(1) gives:
      in the whole strip one element per range (or per group of ranges too
      close to draw apart, data-ranges counting them; between ranges far
      apart, a gap element with their addresses), per sync word
      instance that does not decode (data-count), per complete boot image;
      in the zoomed strip one element per block (data-blocks); each of them
      with a <title> that gives its exact addresses. EXPECT.json holds what
      the map shows, as mcsinfo --json writes it ("ranges", "boot_images").
  check_map.py page PAGE.html EXPECT.json
      the page's map likewise, and a page that needs nothing from elsewhere.
  check_map.py shapes MAP_SHAPES
      runs the map_shapes program into a temporary folder and checks the
      structure of every map and page it writes.
  check_map.py colours SHOT.png COLOUR...
      the screenshot is not blank and shows every colour given (#rrggbb).
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import zlib
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
ADDRESS = re.compile(r"0x[0-9A-F]{8}")


def fail(message):
    print("check_map: " + message, file=sys.stderr)
    sys.exit(1)


def classes(e):
    return (e.get("class") or "").split()


def strip(root, which):
    for g in root.iter(SVG + "g"):
        if "strip" in classes(g) and which in classes(g):
            return g
    return None


def titled(e, what):
    t = e.find(SVG + "title")
    if t is None or not ADDRESS.search(t.text or ""):
        fail("%s without a tooltip that gives its address: %s" % (what, ET.tostring(e)[:200]))
    return t.text


def elements(g, cls):
    return [e for e in g.iter() if cls in classes(e)]


def check_svg(root, expect, name):
    if root.tag != SVG + "svg":
        fail("%s: the root is %s, not svg" % (name, root.tag))
    whole = strip(root, "whole")
    if whole is None:
        fail("%s: no whole strip" % name)
    ranges = expect["ranges"]
    drawn = elements(whole, "range")
    for e in drawn:
        titled(e, "a range")
    counted = sum(int(e.get("data-ranges")) for e in drawn)
    if counted != len(ranges):
        fail("%s: %d ranges drawn, %d in the image" % (name, counted, len(ranges)))
    if len(ranges) < 200 and len(drawn) != len(ranges):
        fail("%s: %d range elements for %d ranges that are far apart" % (name, len(drawn), len(ranges)))
    if len(ranges) < 200:
        gaps = {(int(e.get("data-start"), 16), int(e.get("data-end"), 16)) for e in elements(whole, "gap")}
        for before, after in zip(ranges, ranges[1:]):
            if (before["end"], after["start"]) not in gaps:
                fail("%s: the gap 0x%08X to 0x%08X between two ranges is not drawn as a gap" %
                     (name, before["end"], after["start"] - 1))
    images = expect["boot_images"]
    stray = [b for b in images if not b["complete"]]
    complete = [b for b in images if b["complete"]]
    marks = elements(whole, "sync-stray")
    for e in marks:
        titled(e, "a sync word instance")
    if sum(int(e.get("data-count")) for e in marks) != len(stray):
        fail("%s: %d undecodable sync word instances marked, %d found" %
             (name, sum(int(e.get("data-count")) for e in marks), len(stray)))
    boots = elements(whole, "sync-boot")
    for e in boots:
        titled(e, "a boot image")
    if sum(int(e.get("data-count")) for e in boots) != len(complete):
        fail("%s: %d boot images marked, %d found" % (name, len(boots), len(complete)))
    for cls in ("gap", "unused", "past-end"):
        for e in elements(whole, cls):
            titled(e, "a " + cls)
    zoom = strip(root, "zoom")
    if complete and zoom is None:
        fail("%s: a boot image and no zoomed strip" % name)
    if complete:
        blocks = elements(zoom, "block")
        for e in blocks:
            titled(e, "a block")
        n = sum(int(e.get("data-blocks")) for e in blocks)
        want = len(complete[-1]["blocks"])
        if n != want:
            fail("%s: %d blocks drawn, %d in the last boot image" % (name, n, want))
        for b, e in zip(complete[-1]["blocks"], blocks):
            if len(blocks) == want and int(e.get("data-length")) != b["length"]:
                fail("%s: block of %s bytes drawn, %d framed" % (name, e.get("data-length"), b["length"]))
        for cls in ("sync-word", "terminator"):
            if len(elements(zoom, cls)) != 1:
                fail("%s: not one %s in the zoomed strip" % (name, cls))
    return root


def check_map_file(path, expect):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        fail("%s is not well-formed XML: %s" % (path, e))
    check_svg(root, expect, path)


def check_page(path, expect):
    text = open(path, encoding="utf-8").read()
    for bad in ("<script", "<link", "<img", "src=", "@import", "url(http", "href=\"http"):
        if bad in text:
            fail("%s needs something from elsewhere: %s" % (path, bad))
    if "prefers-color-scheme: dark" not in text:
        fail("%s has no dark mode" % path)
    start, end = text.find("<svg"), text.find("</svg>")
    if start < 0 or end < 0:
        fail("%s holds no map" % path)
    try:
        root = ET.fromstring(text[start:end + 6])
    except ET.ParseError as e:
        fail("the map in %s is not well-formed XML: %s" % (path, e))
    check_svg(root, expect, path)
    for heading in ("Summary", "Map", "Defects", "Boot images", "Ranges"):
        if "<h2>%s</h2>" % heading not in text:
            fail("%s has no section %s" % (path, heading))


def shapes(program):
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([program, d], check=True)
        names = sorted(f[:-4] for f in os.listdir(d) if f.endswith(".svg"))
        if not names:
            fail("map_shapes wrote no map")
        for n in names:
            expect = json.load(open(os.path.join(d, n + ".json")))
            check_map_file(os.path.join(d, n + ".svg"), expect)
            check_page(os.path.join(d, n + ".html"), expect)
        print("check_map: %d maps and pages hold their structure: %s" % (len(names), " ".join(names)))


def png_pixels(path):
    """The RGB pixels of an 8-bit PNG (colour types 2 and 6), as rows of bytes."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is no PNG file" % path)
    pos, idat, head = 8, b"", None
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            head = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    width, height = int.from_bytes(head[0:4], "big"), int.from_bytes(head[4:8], "big")
    depth, ctype, interlace = head[8], head[9], head[12]
    if depth != 8 or ctype not in (2, 6) or interlace:
        fail("%s: only 8-bit RGB or RGBA without interlace is read here" % path)
    bpp = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        f = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prev = line
    pixels = {}
    for line in rows:
        for i in range(0, stride, bpp):
            key = line[i:i + 3]
            pixels[key] = pixels.get(key, 0) + 1
    return width, height, pixels


def colours(path, wanted):
    width, height, pixels = png_pixels(path)
    total = width * height
    background = max(pixels.values())
    if len(pixels) < 8 or total - background < total // 50:
        fail("%s looks blank: %d colours, %d pixels apart from the most common one" %
             (path, len(pixels), total - background))
    for w in wanted:
        rgb = bytes(int(w[k:k + 2], 16) for k in (1, 3, 5))
        near = sum(n for p, n in pixels.items() if max(abs(p[k] - rgb[k]) for k in range(3)) <= 3)
        if near < 6:
            fail("%s does not show the colour %s (%d pixels)" % (path, w, near))
    print("check_map: %s (%dx%d, %d colours) shows %s" % (path, width, height, len(pixels), " ".join(wanted)))


def main(argv):
    if len(argv) >= 3 and argv[1] == "colours":
        colours(argv[2], argv[3:])
    elif len(argv) == 3 and argv[1] == "shapes":
        shapes(argv[2])
    elif len(argv) == 4 and argv[1] in ("structure", "page"):
        expect = json.load(open(argv[3]))
        (check_map_file if argv[1] == "structure" else check_page)(argv[2], expect)
        print("check_map: %s holds its structure" % argv[2])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)

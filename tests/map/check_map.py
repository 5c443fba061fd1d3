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
  check_map.py browser FOLDER
      draws every map in FOLDER in headless chromium and measures there what
      the layout checks above estimate: the boxes of the labels and tick
      labels as the browser sets their text, the leader lines, and the
      heading lines within the map's width.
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
ADDRESS = re.compile(r"\b[0-9A-F]{8}\b")
HEX = re.compile(r"0x[0-9A-Fa-f]")
# Text widths as DejaVu Sans sets them, on the generous side: digits and
# capitals are about 0.6 em wide.
EM = 0.62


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
        gaps = {(int(e.get("data-from"), 16), int(e.get("data-last"), 16) + 1) for e in elements(whole, "gap")}
        for before, after in zip(ranges, ranges[1:]):
            if (before["end"], after["start"]) not in gaps:
                fail("%s: the gap 0x%08X to 0x%08X between two ranges is not drawn as a gap" %
                     (name, before["end"], after["start"] - 1))
    images = expect["boot_images"]
    stray = strays_of(expect)
    complete = own_images(expect)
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
        shown = drawn_image(expect)
        blocks = [e for e in zoom.iter() if classes(e)[:1] in (["block"], ["blocks"])]
        for e in blocks:
            titled(e, "a block")
        n = sum(int(e.get("data-blocks")) for e in blocks)
        want = len(shown["blocks"])
        if n != want:
            fail("%s: %d blocks drawn, %d in the boot image that the loader reads" % (name, n, want))
        for b, e in zip(shown["blocks"], blocks):
            if len(blocks) == want and int(e.get("data-length")) != b["length"]:
                fail("%s: block of %s bytes drawn, %d framed" % (name, e.get("data-length"), b["length"]))
        for cls in ("sync-word", "terminator"):
            if len(elements(zoom, cls)) != 1:
                fail("%s: not one %s in the zoomed strip" % (name, cls))
        check_zoom_layout(root, zoom, expect, name)
    if zoom is not None:
        check_zoom_labels(root, zoom, name)
    check_headings(root, name)
    check_gap_sizes(whole, name)
    for g in (whole, zoom):
        if g is not None:
            check_strip_ends(root, g, name)
    check_addresses(root, name)
    return root


def check_headings(root, name):
    """A heading line too wide for the map goes on over the next lines, whole
    (cut only past its third line); its tooltip holds it."""
    shown = {}
    for t in root.findall(SVG + "text"):
        tip = title_text(t)
        if tip:
            shown.setdefault(tip, []).append("".join(t.itertext()).replace(tip, "", 1))
    for tip, parts in shown.items():
        joined = " ".join(parts)
        if joined != tip and not (len(parts) == 3 and parts[-1].endswith(" ...")):
            fail("%s: the heading %r is shown as %r" % (name, tip, joined))


def size_text(n):
    return "1 byte" if n == 1 else "%d bytes" % n


def tick_texts(root, g):
    ticks = following(root, g, "tick-labels")
    if ticks is None:
        return []
    return [(float(t.get("x")), t.get("text-anchor"), "".join(t.itertext()).replace(title_text(t), ""))
            for t in ticks.findall(SVG + "text")]


def check_strip_ends(root, g, name):
    """An address under each end of the strip: its first byte at the left, its last at the right."""
    spans = [(int(e.get("data-from"), 16), int(e.get("data-last"), 16))
             for e in g.iter() if e.get("data-from") and e.get("data-last") and
             classes(e)[:1] in (["range"], ["gap"], ["unused"])]
    ticks = sorted(tick_texts(root, g))
    if not ticks:
        fail("%s: no addresses under the %s strip" % (name, classes(g)[-1]))
    lo, hi = min(a for a, _ in spans), max(b for _, b in spans)
    (lx, la, lt), (rx, ra, rt) = ticks[0], ticks[-1]
    if lt != "%08X" % lo or la != "start" or lx > 50:
        fail("%s: the %s strip's left end has not its first byte %08X under it, but %r at %s" %
             (name, classes(g)[-1], lo, lt, lx))
    if rt != "%08X" % hi or ra != "end" or rx < 1150:
        fail("%s: the %s strip's right end has not its last byte %08X under it, but %r at %s" %
             (name, classes(g)[-1], hi, rt, rx))


def check_gap_sizes(whole, name):
    """Each gap of the whole strip wide enough for its size has it written inside."""
    sizes = {e.get("data-from"): "".join(e.itertext()) for e in elements(whole, "gap-sizes") for e in e}
    for e in elements(whole, "gap"):
        n = int(e.get("data-last"), 16) - int(e.get("data-from"), 16) + 1
        want = "gap, " + size_text(n)
        room = float(e.get("width")) >= len(want) * 12 * EM + 8
        said = sizes.get(e.get("data-from"))
        if room and said != want:
            fail("%s: the gap at %s has room for %r and says %r" % (name, e.get("data-from"), want, said))
        if said is not None and said != want:
            fail("%s: the gap at %s says %r, not %r" % (name, e.get("data-from"), said, want))


def check_zoom_labels(root, zoom, name):
    """Every gap of the zoomed strip is a piece labelled with its size (inside
    it where the strip is fitted), and under the strip stand the first byte
    of every labelled piece and the last byte of each that a gap follows
    (the user data always both), unless the strip is to scale as asked."""
    kinds = ("sync-word", "block", "blocks", "terminator", "padding", "behind", "user-data", "gap")
    pieces = sorted(((int(e.get("data-from"), 16), int(e.get("data-last"), 16), classes(e)[0], e)
                     for e in zoom if e.tag == SVG + "g" and e.get("data-from") and classes(e)[0] in kinds),
                    key=lambda p: p[0])
    labels = {g.get("data-from"): g for g in elements(zoom, "label")}
    fitted = zoom.get("data-scale") == "fit"
    gaps = [e for e in elements(zoom, "gap") if e.tag == SVG + "rect"]
    drawn = {(a, b) for a, b, cls, _ in pieces if cls == "gap"}
    for e in gaps:
        a, b = int(e.get("data-from"), 16), int(e.get("data-last"), 16)
        if (a, b) not in drawn:
            fail("%s: the gap %08X-%08X of the zoomed strip is no piece with a label" % (name, a, b))
    for a, b, cls, e in pieces:
        if cls != "gap":
            continue
        g = labels.get("%08X" % a)
        if g is None:
            fail("%s: the gap at %08X has no label" % (name, a))
        words = [t.text for t in g.findall(SVG + "text")]
        if words != ["gap", size_text(b - a + 1)]:
            fail("%s: the gap at %08X is labelled %r" % (name, a, words))
        if fitted and g.get("data-row") != "inside":
            fail("%s: the gap at %08X has not the width of its label" % (name, a))
    if zoom.get("data-scale") == "true" and re.search(r"-true\.(svg|html)$", name):
        return
    written = {text for _, _, text in tick_texts(root, zoom)}
    for i, (a, b, cls, e) in enumerate(pieces):
        if cls == "gap" or "%08X" % a not in labels:
            continue
        if "%08X" % a not in written:
            fail("%s: the first byte %08X of the %s is not written under the strip (%s)" %
                 (name, a, cls, " ".join(sorted(written))))
        followed = i + 1 < len(pieces) and pieces[i + 1][0] == b + 1 and pieces[i + 1][2] != "gap"
        if (cls == "user-data" or not followed) and "%08X" % b not in written:
            fail("%s: the last byte %08X of the %s is not written under the strip (%s)" %
                 (name, b, cls, " ".join(sorted(written))))
def own_images(expect):
    """The complete boot images of their own: not those inside another."""
    return [b for b in expect["boot_images"] if b["complete"] and b.get("role") != "inside"]


def strays_of(expect):
    """The instances a boot loader may meet that do not decode."""
    return [b for b in expect["boot_images"] if not b["complete"] and b.get("role") in ("boots", "stray")]


def drawn_image(expect):
    """The boot image the zoomed strip shows: the one a boot loader reads,
    else the first complete one behind what it meets first."""
    for b in expect["boot_images"]:
        if b["complete"] and b.get("role") in ("boots", "later"):
            return b
    return None


def box_of_text(t, size):
    """The box of a <text>: its x and its anchor, its baseline y."""
    x, y = float(t.get("x")), float(t.get("y"))
    w = len("".join(t.itertext()).replace(title_text(t), "")) * size * EM
    anchor = t.get("text-anchor") or "start"
    left = x - w / 2 if anchor == "middle" else x - w if anchor == "end" else x
    return (left, y - size * 0.8, left + w, y + size * 0.25)


def title_text(e):
    t = e.find(SVG + "title")
    return (t.text or "") if t is not None else ""


def overlap(a, b, slack=0.5):
    return a[0] < b[2] - slack and b[0] < a[2] - slack and a[1] < b[3] - slack and b[1] < a[3] - slack


def segments_cross(p, q):
    """True when the segments p and q cross at a point inside both."""
    (x1, y1, x2, y2), (x3, y3, x4, y4) = p, q
    d = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3)
    if abs(d) < 1e-9:
        return False
    t = ((x3 - x1) * (y4 - y3) - (y3 - y1) * (x4 - x3)) / d
    u = ((x3 - x1) * (y2 - y1) - (y3 - y1) * (x2 - x1)) / d
    return 1e-6 < t < 1 - 1e-6 and 1e-6 < u < 1 - 1e-6


def segment_hits_box(seg, box, slack=0.5):
    """True when the segment runs through the inside of the box."""
    x1, y1, x2, y2 = seg
    left, top, right, bottom = box[0] + slack, box[1] + slack, box[2] - slack, box[3] - slack
    steps = 200
    for i in range(steps + 1):
        x = x1 + (x2 - x1) * i / steps
        y = y1 + (y2 - y1) * i / steps
        if left < x < right and top < y < bottom:
            return True
    return False


def following(root, element, cls):
    """The first element of class cls behind element among root's children."""
    kids = list(root)
    for e in kids[kids.index(element) + 1:]:
        if cls in classes(e):
            return e
    return None


def check_zoom_layout(root, zoom, expect, name):
    pieces = {}
    for e in zoom:
        if e.tag == SVG + "g" and e.get("data-from") and classes(e)[0] in (
                "sync-word", "block", "blocks", "terminator", "padding", "behind", "user-data", "gap"):
            pieces[e.get("data-from")] = e
    boxes, leaders, rows = [], [], {}
    for g in elements(zoom, "label"):
        row, at = g.get("data-row"), g.get("data-from")
        piece = pieces.get(at)
        if piece is None:
            fail("%s: a label of no piece (%s)" % (name, at))
        texts = g.findall(SVG + "text")
        if row == "inside":
            box = None
            for t in texts:
                b = box_of_text(t, float(t.get("font-size")))
                box = b if box is None else (min(box[0], b[0]), min(box[1], b[1]), max(box[2], b[2]), max(box[3], b[3]))
            rect = piece.findall(SVG + "rect")[-1]
            x, w = float(rect.get("x")), float(rect.get("width"))
            if box[0] < x - 0.5 or box[2] > x + w + 0.5:
                fail("%s: the label %r does not fit inside its piece at %s" %
                     (name, [t.text for t in texts], at))
        else:
            r = g.find(SVG + "rect")
            box = (float(r.get("x")), float(r.get("y")), float(r.get("x")) + float(r.get("width")),
                   float(r.get("y")) + float(r.get("height")))
            line = piece.find(SVG + "line")
            if line is None or "leader" not in classes(line):
                fail("%s: the label of %s stands in a row without a leader line" % (name, at))
            leaders.append((at, tuple(float(line.get(k)) for k in ("x1", "y1", "x2", "y2"))))
        boxes.append((at, box, [t.text for t in texts]))
        rows.setdefault(row, []).append((int(at, 16), (box[0] + box[2]) / 2))
    ticks = following(root, zoom, "tick-labels")
    tick_boxes = [(t.text, box_of_text(t, 12.0)) for t in ticks.findall(SVG + "text")] if ticks is not None else []
    everything = boxes + [("tick", b, [text]) for text, b in tick_boxes]
    for i, (a, ba, ta) in enumerate(everything):
        for b, bb, tb in everything[i + 1:]:
            if overlap(ba, bb):
                fail("%s: the label %r stands over %r" % (name, ta, tb))
    for i, (a, la) in enumerate(leaders):
        for b, lb in leaders[i + 1:]:
            if segments_cross(la, lb):
                fail("%s: the leader lines of %s and %s cross" % (name, a, b))
        for b, box, texts in everything:
            if b != a and segment_hits_box(la, box):
                fail("%s: the leader line of %s runs through %r" % (name, a, texts))
    for row, items in rows.items():
        xs = [x for _, x in sorted(items)]
        if xs != sorted(xs):
            fail("%s: the labels %s the strip are not in address order" % (name, row))
    # Blocks without a label of their own, counted truly.
    labelled = {at for at, _, _ in boxes}
    bare = sum(int(e.get("data-blocks")) for at, e in pieces.items()
               if classes(e)[0] in ("block", "blocks") and at not in labelled)
    note = re.search(r"(\d+) blocks? without a label", "".join(root.itertext()))
    if (int(note.group(1)) if note else 0) != bare:
        fail("%s: %d blocks without a label, the note says %s" % (name, bare, note.group(0) if note else "none"))
    fills = [e.findall(SVG + "rect")[-1].get("fill") for at, e in pieces.items()
             if classes(e)[0] == "block" and at in labelled]
    if len(fills) != len(set(fills)):
        fail("%s: labelled blocks share a colour: %s" % (name, fills))
    # Whatever stands behind the boot image is drawn.
    complete = own_images(expect)
    if complete and expect["ranges"]:
        boot_last = max(int(e.get("data-last"), 16) for e in pieces.values()
                        if classes(e)[0] in ("terminator", "padding"))
        data_end = expect["ranges"][-1]["end"]
        if data_end > boot_last + 1 and not any(classes(e)[0] in ("behind", "user-data") for e in pieces.values()):
            fail("%s: the data behind the boot image (%X to %X) are not drawn" % (name, boot_last + 1, data_end - 1))


def check_addresses(root, name):
    for which in ("whole", "zoom"):
        g = strip(root, which)
        if g is None:
            continue
        parts = [g] + [e for e in (following(root, g, "tick-labels"),) if e is not None]
        for part in parts:
            for e in part.iter():
                for text in (e.text, e.get("data-from"), e.get("data-last")):
                    if text and (HEX.search(text) or "ends at" in text):
                        fail("%s: an address not as the map writes them: %r" % (name, text))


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
    check_headline(text, expect, path)
    # Outside the map an address has one form: eight hex digits, no 0x.
    outside = text[:start] + text[end:]
    if re.search(r"0x[0-9A-Fa-f]", outside):
        fail("%s writes an address with 0x outside the map: %s" %
             (path, re.search(r".{0,60}0x[0-9A-Fa-f].{0,20}", outside).group(0)))


def check_headline(text, expect, path):
    """The headline says what the page finds, in the colour of the worst."""
    found = re.search(r'<p class="status (\w+)">([^<]*)</p>', text)
    if not found:
        fail("%s has no headline" % path)
    tone, words = found.groups()
    defects = len(expect["defects"]) + expect.get("defects_not_listed", 0)
    # Strays, and boot images behind the one a boot loader reads, which it never reads.
    strays = expect["warnings"]
    searched = [b for b in own_images(expect) if b["sync_address"] >= expect.get("search_from", 0)]
    if len(searched) > 1 and tone == "ok":
        fail("%s: %d complete boot images and a green headline: %s" % (path, len(searched), words))
    fails = any(not v["holds"] for v in expect.get("verifications", []))
    want = "warn" if defects or fails else "caution" if strays else "ok"
    if tone != want:
        fail("%s: a headline in %s, not %s: %s" % (path, tone, want, words))
    said = ("%d defect" % defects) if defects else "No defect"
    if not words.startswith(said):
        fail("%s: the headline does not open with %r: %s" % (path, said, words))
    if strays and ("%d warning" % strays) not in words:
        fail("%s: the headline does not count %d warnings: %s" % (path, strays, words))
    if not strays and "warning" in words:
        fail("%s: the headline counts warnings of none: %s" % (path, words))


def shapes(program):
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([program, d], check=True)
        names = sorted(f[:-4] for f in os.listdir(d) if f.endswith(".svg"))
        if not names:
            fail("map_shapes wrote no map")
        for n in names:
            expect = json.load(open(os.path.join(d, n + ".json")))
            check_map_file(os.path.join(d, n + ".svg"), expect)
            if os.path.exists(os.path.join(d, n + ".html")):
                check_page(os.path.join(d, n + ".html"), expect)
        print("check_map: %d maps and pages hold their structure: %s" % (len(names), " ".join(names)))


# Runs in the page that holds the maps: the layout of each zoomed strip as
# the browser draws it, one line per fault, then "checked N".
MEASURE = r"""
const out = [];
const box = e => { const b = e.getBBox(); return [b.x, b.y, b.x + b.width, b.y + b.height]; };
const join = (a, b) => a ? [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[2], b[2]), Math.max(a[3], b[3])] : b;
const over = (a, b) => a[0] < b[2] - 0.5 && b[0] < a[2] - 0.5 && a[1] < b[3] - 0.5 && b[1] < a[3] - 0.5;
const hits = (s, b) => { for (let i = 0; i <= 200; ++i) { const x = s[0] + (s[2] - s[0]) * i / 200, y = s[1] + (s[3] - s[1]) * i / 200;
  if (x > b[0] + 0.5 && x < b[2] - 0.5 && y > b[1] + 0.5 && y < b[3] - 0.5) return true; } return false; };
const cross = (p, q) => { const d = (p[2] - p[0]) * (q[3] - q[1]) - (p[3] - p[1]) * (q[2] - q[0]); if (Math.abs(d) < 1e-9) return false;
  const t = ((q[0] - p[0]) * (q[3] - q[1]) - (q[1] - p[1]) * (q[2] - q[0])) / d, u = ((q[0] - p[0]) * (p[3] - p[1]) - (q[1] - p[1]) * (p[2] - p[0])) / d;
  return t > 1e-6 && t < 1 - 1e-6 && u > 1e-6 && u < 1 - 1e-6; };
let checked = 0;
for (const holder of document.querySelectorAll('div[data-name]')) {
  const name = holder.dataset.name, zoom = holder.querySelector('g.strip.zoom');
  const svg = holder.querySelector('svg'), width = +svg.getAttribute('width');
  for (const t of svg.querySelectorAll(':scope > text'))
    if (box(t)[2] > width + 0.5) out.push(name + ': the line "' + t.textContent.slice(0, 60) + '" runs past the right edge');
  if (!zoom) continue;
  ++checked;
  const items = [], leaders = [];
  for (const g of zoom.querySelectorAll('g.label')) {
    let t = null;
    for (const e of g.querySelectorAll('text')) t = join(t, box(e));
    const r = g.querySelector('rect.label-box'), what = g.textContent.replace(g.querySelector('title').textContent, '');
    if (g.dataset.row === 'inside') {
      const piece = zoom.querySelector('g[data-from="' + g.dataset.from + '"]:not(.label)');
      const rects = piece.querySelectorAll('rect'), p = box(rects[rects.length - 1]);
      if (t[0] < p[0] - 0.5 || t[2] > p[2] + 0.5) out.push(name + ': the label ' + what + ' does not fit inside its piece');
    } else if (t[0] < box(r)[0] - 0.5 || t[2] > box(r)[2] + 0.5) {
      out.push(name + ': the text of the label ' + what + ' runs out of its box');
    }
    items.push([g.dataset.from, r ? box(r) : t, what]);
  }
  let tl = zoom.nextElementSibling;
  while (tl && !tl.classList.contains('tick-labels')) tl = tl.nextElementSibling;
  for (const e of tl.querySelectorAll('text')) items.push(['tick', box(e), 'tick ' + e.lastChild.textContent]);
  for (const l of zoom.querySelectorAll('line.leader'))
    leaders.push([l.parentNode.dataset.from, ['x1', 'y1', 'x2', 'y2'].map(k => +l.getAttribute(k))]);
  for (let i = 0; i < items.length; ++i)
    for (let j = i + 1; j < items.length; ++j)
      if (over(items[i][1], items[j][1])) out.push(name + ': ' + items[i][2] + ' stands over ' + items[j][2]);
  for (let i = 0; i < leaders.length; ++i) {
    for (let j = i + 1; j < leaders.length; ++j)
      if (cross(leaders[i][1], leaders[j][1])) out.push(name + ': the leader lines of ' + leaders[i][0] + ' and ' + leaders[j][0] + ' cross');
    for (const it of items)
      if (it[0] !== leaders[i][0] && hits(leaders[i][1], it[1])) out.push(name + ': the leader line of ' + leaders[i][0] + ' runs through ' + it[2]);
  }
}
out.push('checked ' + checked);
const pre = document.createElement('pre');
pre.id = 'result';
pre.textContent = out.join('\n');
document.body.appendChild(pre);
"""


def browser(folder):
    names = sorted(f for f in os.listdir(folder) if f.endswith(".svg"))
    page = ["<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"]
    for n in names:
        svg = open(os.path.join(folder, n), encoding="utf-8").read()
        svg = svg[svg.find("<svg"):]
        page.append('<div data-name="%s">%s</div>' % (n, svg))
    page.append("<script>%s</script></body></html>" % MEASURE)
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "maps.html")
        open(path, "w", encoding="utf-8").write("".join(page))
        run = subprocess.run(["timeout", "300", "chromium", "--headless", "--no-sandbox", "--disable-gpu",
                              "--no-first-run", "--user-data-dir=" + os.path.join(d, "profile"),
                              "--virtual-time-budget=60000", "--dump-dom", "file://" + path],
                             capture_output=True, text=True)
    m = re.search(r'<pre id="result">(.*?)</pre>', run.stdout, re.S)
    if not m:
        fail("chromium did not measure the maps: %s" % run.stderr[-500:])
    lines = m.group(1).replace("&gt;", ">").replace("&lt;", "<").replace("&amp;", "&").split("\n")
    faults = [l for l in lines if not l.startswith("checked ")]
    if faults:
        fail("in chromium:\n  " + "\n  ".join(faults))
    print("check_map: chromium draws the zoomed strips of %s maps (%s) with no label over another, "
          "over a tick label or over a leader line, and no leader lines crossing" %
          (lines[-1].split()[1], " ".join(n[:-4] for n in names)))


def png_rows(path):
    """An 8-bit PNG (colour types 2 and 6): width, height, bytes per pixel, rows of bytes."""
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
    return width, height, bpp, rows


def png_pixels(path):
    """The RGB colours of an 8-bit PNG with the number of pixels of each."""
    width, height, bpp, rows = png_rows(path)
    stride = width * bpp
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
    elif len(argv) == 3 and argv[1] == "browser":
        browser(argv[2])
    elif len(argv) == 4 and argv[1] in ("structure", "page"):
        expect = json.load(open(argv[3]))
        (check_map_file if argv[1] == "structure" else check_page)(argv[2], expect)
        print("check_map: %s holds its structure" % argv[2])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)

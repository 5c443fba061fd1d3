#!/usr/bin/env python3
"""Checks a browser's screenshot of a page of the Windows zip.

    check-page-shot.py SHOT.png WIDTH [#RRGGBB...]

The screenshot must not be blank, must show each colour given, and its text
must stand in one column: nine rows in ten that hold ink hold it within
WIDTH pixels (a page without its style sheet runs its lines across the
whole window). Ink is any pixel that differs from the background (the most
common colour) by more than 48 in a channel."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "map"))
import check_map  # noqa: E402


def ink_extents(path):
    width, height, bpp, rows = check_map.png_rows(path)
    counts = {}
    for line in rows:
        for i in range(0, len(line), bpp * 4):
            key = line[i:i + 3]
            counts[key] = counts.get(key, 0) + 1
    paper = max(counts, key=counts.get)
    def ink(line, x):
        return max(abs(line[x * bpp + k] - paper[k]) for k in range(3)) > 48

    extents = []
    for line in rows:
        first = next((x for x in range(width) if ink(line, x)), None)
        if first is not None:
            last = next(x for x in range(width - 1, first - 1, -1) if ink(line, x))
            extents.append(last - first + 1)
    return width, extents


def main(argv):
    if len(argv) < 3:
        check_map.fail(__doc__)
    path, limit, wanted = argv[1], int(argv[2]), argv[3:]
    check_map.colours(path, wanted)
    width, extents = ink_extents(path)
    if not extents:
        check_map.fail("%s holds no ink" % path)
    extents.sort()
    typical = extents[len(extents) * 9 // 10 - 1] if len(extents) >= 10 else extents[-1]
    if typical > limit:
        check_map.fail("%s: the text runs %d pixels wide in a window of %d, not within %d" %
                       (path, typical, width, limit))
    print("check-page-shot: %s: text within %d pixels of %d" % (path, typical, width))


if __name__ == "__main__":
    main(sys.argv)

#!/usr/bin/env python3
"""Checks the colours of regions of a PNG screenshot.

usage: png_regions.py FILE.png NAME:X0,Y0,X1,Y1:COLOUR[:MIN_SHARE] ...
       png_regions.py --stats FILE.png [X0,Y0,X1,Y1]

Regions are in fractions of the picture (0,0 top left, 1,1 bottom right). COLOUR is one of the
named colour classes below. Each region passes when at least MIN_SHARE (default 0.25) of its
pixels fall in that class; a share written "<0.05" passes when the class stays below it. Prints
the share of every class per region; exits 1 when any fails.

--stats prints, as one JSON object, each colour class's share of the whole picture (or of the
box given) and the centre of its pixels (x, y in fractions of the picture).
"""
import json
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, w, h, ctype, depth = 8, b"", 0, 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    channels = {2: 3, 6: 4}.get(ctype)
    if channels is None or depth != 8:
        sys.exit(f"{path}: colour type {ctype}, depth {depth} not expected")
    raw = zlib.decompress(idat)
    stride = w * channels
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        rows.append(line)
        prev = line
    return w, h, channels, rows


def classify(r, g, b):
    """Colour classes of the game's look (lit low-poly colours, so generous ranges)."""
    mx, mn = max(r, g, b), min(r, g, b)
    if mx < 40:
        return "black"
    if mx - mn < 28:
        if mx > 215:
            return "white"
        return "grey"
    if g >= r and g >= b and g - max(r, b) > 25:
        return "green"
    if r > 150 and b > 100 and g < r - 40:
        return "pink"
    if r > 150 and g > 110 and b < g - 40:
        return "yellow"
    if b >= r and b >= g:
        return "blue"
    if r >= g and r >= b:
        return "red" if g < r * 0.6 else "tan"
    return "other"


def stats(path, box=(0.0, 0.0, 1.0, 1.0)):
    w, h, channels, rows = read_png(path)
    acc, total = {}, 0
    x0, y0, x1, y1 = int(box[0] * w), int(box[1] * h), int(box[2] * w), int(box[3] * h)
    for y in range(y0 - y0 % 2, y1, 2):
        row = rows[y]
        for x in range(x0 - x0 % 2, x1, 2):
            k = classify(row[x * channels], row[x * channels + 1], row[x * channels + 2])
            n, sx, sy = acc.get(k, (0, 0, 0))
            acc[k] = (n + 1, sx + x, sy + y)
            total += 1
    out = {k: {"share": n / total, "cx": sx / n / w, "cy": sy / n / h} for k, (n, sx, sy) in acc.items()}
    print(json.dumps(out, sort_keys=True))
    return 0


def main(argv):
    if len(argv) in (3, 4) and argv[1] == "--stats":
        return stats(argv[2], [float(v) for v in argv[3].split(",")] if len(argv) == 4 else (0.0, 0.0, 1.0, 1.0))
    if len(argv) < 3:
        sys.exit(__doc__)
    w, h, channels, rows = read_png(argv[1])
    failed = False
    for region in argv[2:]:
        parts = region.split(":")
        name, box, want = parts[0], [float(v) for v in parts[1].split(",")], parts[2]
        limit = parts[3] if len(parts) > 3 else "0.25"
        below = limit.startswith("<")
        min_share = float(limit.lstrip("<"))
        x0, y0, x1, y1 = int(box[0] * w), int(box[1] * h), int(box[2] * w), int(box[3] * h)
        counts, total = {}, 0
        for y in range(y0, y1, 2):
            row = rows[y]
            for x in range(x0, x1, 2):
                k = classify(row[x * channels], row[x * channels + 1], row[x * channels + 2])
                counts[k] = counts.get(k, 0) + 1
                total += 1
        share = counts.get(want, 0) / max(total, 1)
        ok = share < min_share if below else share >= min_share
        failed |= not ok
        summary = ", ".join(f"{k} {v / total:.0%}" for k, v in sorted(counts.items(), key=lambda kv: -kv[1]))
        need = f"{'under' if below else 'at least'} {min_share:.0%}"
        print(f"{'ok  ' if ok else 'FAIL'} {argv[1]} {name}: {want} {share:.0%} (need {need}); {summary}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

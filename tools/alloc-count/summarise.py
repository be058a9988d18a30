#!/usr/bin/env python3
"""Names the call sites of an allocation count.

Run the game with the counter grouping its allocations by call site, then pass its standard error
and the binary:

    BELTBAY_ALLOC_SITES=200 BELTBAY_ALLOC_FROM=3 LD_PRELOAD=build/default/tools/libbeltbay_alloc_count.so \\
        build/default/app/beltbay --headless --sim-seconds 3600 ... 2>run.err
    python3 tools/alloc-count/summarise.py run.err build/default/app/beltbay [--frames N]

Each site becomes one line: its count, the game time of its first allocation, its size, and the
innermost N frames of the game's own code (the allocator's and the standard library's frames left
out), innermost first.
"""
import argparse
import re
import subprocess
import sys

SITE = re.compile(r"^alloc-count: site (\d+) of (\d+): (\d+) allocations, first at ([0-9.]+) s, (\d+) bytes:")
FRAME = re.compile(r"^(?P<module>[^( ]+)\((?P<symbol>[^)+]*)(\+0x(?P<offset>[0-9a-f]+))?\)\s*\[0x(?P<address>[0-9a-f]+)\]")


def read_sites(path, binary_name):
    sites = []
    current = None
    for line in open(path, errors="replace"):
        match = SITE.match(line)
        if match:
            current = {"count": int(match.group(3)), "time": float(match.group(4)),
                       "size": int(match.group(5)), "frames": [], "of": int(match.group(2))}
            sites.append(current)
            continue
        if line.startswith("alloc-count:"):
            current = None
            continue
        frame = FRAME.match(line.strip())
        if current is not None and frame:
            current["frames"].append(frame.groupdict())
    # The binary's load address, from any frame printed as an offset into it.
    base = None
    for site in sites:
        for f in site["frames"]:
            if f["module"].endswith(binary_name) and f["symbol"] == "" and f["offset"]:
                base = int(f["address"], 16) - int(f["offset"], 16)
                break
        if base is not None:
            break
    return sites, base


def name_frames(binary, offsets):
    if not offsets:
        return {}
    # -a marks each address; -i lists the functions inlined at it, innermost first.
    out = subprocess.run(["addr2line", "-a", "-i", "-f", "-C", "-e", binary] + [hex(o) for o in offsets],
                         capture_output=True, text=True, check=True).stdout.splitlines()
    names = {}
    current = None
    i = 0
    while i < len(out):
        line = out[i]
        if re.match(r"^0x[0-9a-f]+$", line):
            current = int(line, 16)
            names[current] = []
            i += 1
            continue
        function = line
        place = out[i + 1] if i + 1 < len(out) else "?"
        place = re.sub(r" \(discriminator \d+\)", "", place)
        place = re.sub(r"^.*?/(src|app|tools|bench)/", r"\1/", place)
        if current is not None:
            names[current].append((function, place))
        i += 2
    return names


def is_ours(function, place):
    return place.startswith(("src/", "app/", "bench/")) and not function.startswith("std::")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("err")
    parser.add_argument("binary")
    parser.add_argument("--frames", type=int, default=3)
    args = parser.parse_args()
    binary_name = args.binary.rsplit("/", 1)[-1]
    sites, base = read_sites(args.err, binary_name)
    if not sites:
        print("no call sites (run with BELTBAY_ALLOC_SITES=N)", file=sys.stderr)
        return 1
    if base is None:
        print("cannot tell where the binary was loaded", file=sys.stderr)
        return 1
    offsets = sorted({int(f["address"], 16) - base for s in sites for f in s["frames"]
                      if f["module"].endswith(binary_name)})
    names = name_frames(args.binary, offsets)
    total = sum(s["count"] for s in sites)
    # Backtraces that differ only outside the frames shown are one site.
    merged = {}
    for s in sites:
        chain = []
        for f in s["frames"]:
            if not f["module"].endswith(binary_name):
                continue
            for function, place in names.get(int(f["address"], 16) - base, []):
                if is_ours(function, place) and len(chain) < args.frames:
                    function = re.sub(r"\(.*$", "", function)
                    chain.append(f"{function} ({place})")
        key = " < ".join(chain)
        entry = merged.setdefault(key, {"count": 0, "time": s["time"], "sizes": set()})
        entry["count"] += s["count"]
        entry["time"] = min(entry["time"], s["time"])
        entry["sizes"].add(s["size"])
    backtraces = sites[0]["of"]
    shown = "" if len(sites) == backtraces else f" (the busiest {len(sites)} of {backtraces} backtraces)"
    print(f"{total} allocations at {len(merged)} call sites{shown}")
    for key, e in sorted(merged.items(), key=lambda kv: (-kv[1]["count"], kv[1]["time"])):
        sizes = sorted(e["sizes"])
        size = f"{sizes[0]} B" if len(sizes) == 1 else f"{sizes[0]}-{sizes[-1]} B"
        print(f"{e['count']:7d}  first {e['time']:9.3f} s  {size:>11}  {key}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

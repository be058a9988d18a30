#!/usr/bin/env python3
"""Golden replays: seeded runs of the real game whose report and timeline are kept under
tests/golden/<case>/. A change to what the game computes shows up as a difference here, and the
goldens are then updated on purpose (say why in the commit).

    golden.py --binary build/default/app/beltbay            compare every case (exit 1 on a difference)
    golden.py --binary build/default/app/beltbay --update   write the goldens anew
    golden.py ... --case top_state                          one case only

The cases are tests/golden/cases.json: a name and the game's arguments for each. Wall-clock
fields of the report are left out of the comparison.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GOLDEN = os.path.join(ROOT, "tests", "golden")
# Fields that depend on the machine, not on the game.
WALL_FIELDS = {"wall_seconds", "frame_stats"}


def run_case(binary, case, work):
    data_dir = os.path.join(work, case["name"])
    report = os.path.join(work, case["name"] + ".report.json")
    timeline = os.path.join(work, case["name"] + ".timeline.jsonl")
    args = [binary, "--headless", "--data-dir", data_dir, "--report", report, "--timeline", timeline,
            "--log-level", "error"]
    args += [a.replace("{root}", ROOT) for a in case["args"]]
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{case['name']}: the game exited with {done.returncode}: {done.stderr[-2000:]}")
    with open(report) as f:
        report_json = json.load(f)
    for key in WALL_FIELDS:
        report_json.pop(key, None)
    with open(timeline) as f:
        lines = [json.loads(line) for line in f if line.strip()]
    return report_json, lines


def first_difference(path, want, got):
    """The first place where two JSON values differ, as (path, wanted, got), or None."""
    if isinstance(want, dict) and isinstance(got, dict):
        for key in sorted(set(want) | set(got)):
            if key not in got:
                return f"{path}.{key}", want[key], "(missing)"
            if key not in want:
                return f"{path}.{key}", "(missing)", got[key]
            d = first_difference(f"{path}.{key}", want[key], got[key])
            if d:
                return d
        return None
    if isinstance(want, list) and isinstance(got, list):
        for i, (w, g) in enumerate(zip(want, got)):
            d = first_difference(f"{path}[{i}]", w, g)
            if d:
                return d
        if len(want) != len(got):
            return f"{path} length", len(want), len(got)
        return None
    return None if want == got and type(want) is type(got) else (path, want, got)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--update", action="store_true", help="write the goldens from this build")
    parser.add_argument("--case", action="append", help="only this case (repeatable)")
    opts = parser.parse_args()
    with open(os.path.join(GOLDEN, "cases.json")) as f:
        cases = json.load(f)
    if opts.case:
        cases = [c for c in cases if c["name"] in opts.case]
    failed = False
    with tempfile.TemporaryDirectory(prefix="beltbay-golden-") as work:
        # The cases run at once, one process each.
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(cases) or 1) as pool:
            results = list(pool.map(lambda c: run_case(opts.binary, c, work), cases))
        for case, (report, timeline) in zip(cases, results):
            folder = os.path.join(GOLDEN, case["name"])
            report_file = os.path.join(folder, "report.json")
            timeline_file = os.path.join(folder, "timeline.jsonl")
            if opts.update:
                os.makedirs(folder, exist_ok=True)
                with open(report_file, "w") as f:
                    json.dump(report, f, indent=2, sort_keys=True)
                    f.write("\n")
                with open(timeline_file, "w") as f:
                    for line in timeline:
                        f.write(json.dumps(line, sort_keys=True) + "\n")
                print(f"{case['name']}: golden written ({len(timeline)} timeline lines)")
                continue
            with open(report_file) as f:
                want_report = json.load(f)
            with open(timeline_file) as f:
                want_timeline = [json.loads(line) for line in f if line.strip()]
            # The timeline first: its first difference is the earliest in game time.
            d = first_difference("timeline", want_timeline, timeline)
            if d is None:
                d = first_difference("report", want_report, report)
            if d is None:
                print(f"{case['name']}: same as the golden")
                continue
            failed = True
            where, want, got = d
            print(f"{case['name']}: first difference at {where}: golden {json.dumps(want)}, "
                  f"this build {json.dumps(got)}")
            m = where.split("[", 2)
            if where.startswith("timeline[") and len(m) > 1:
                index = int(m[1].split("]")[0])
                if index < len(timeline):
                    print(f"  at game time {timeline[index].get('t')} s")
    if failed:
        print("If the change is meant, update the goldens (see README, 'Golden replays') and say why "
              "in the commit.")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

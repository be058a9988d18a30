#!/usr/bin/env python3
"""Many games at once: every seed (and policy) a headless game of its own, as many processes at a
time as there are cores, then a summary of the milestones over the runs.

    sweep.py --binary build/default/app/beltbay --seeds 32 --policy payback --sim-seconds 14400 \\
             [--tunings DIR] [--jobs N] [--out DIR] [--plot] [-- more game arguments]

With --tunings DIR every folder of DIR is a tuning set: its files take the place of the packaged
ones of assets/config (the rest of the packaged set stays), and every seed is played with each.

writes DIR/runs/<policy>-<seed>.timeline.jsonl and .report.json, DIR/summary.md and
DIR/summary.json (median, 10th and 90th percentile of the game time to each factory, to each
factory's last upgrade and to the end, over the runs that got there), and with --plot the charts
of plot.py over every run.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lab_timeline import FACTORIES, NAMES, Timeline, clock  # noqa: E402


def percentile(sorted_values, q):
    """Linear interpolation between the closest ranks (q in 0..1)."""
    if not sorted_values:
        return None
    pos = (len(sorted_values) - 1) * q
    lo = int(pos)
    hi = min(lo + 1, len(sorted_values) - 1)
    return sorted_values[lo] + (sorted_values[hi] - sorted_values[lo]) * (pos - lo)


def tuning_assets(out, assets, name, folder):
    """An assets folder for a tuning set: the packaged assets linked, config copied and overlaid."""
    root = os.path.join(out, "assets-" + name)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    for entry in os.listdir(assets):
        if entry != "config":
            os.symlink(os.path.join(assets, entry), os.path.join(root, entry))
    shutil.copytree(os.path.join(assets, "config"), os.path.join(root, "config"))
    for entry in os.listdir(folder):
        source = os.path.join(folder, entry)
        if os.path.isfile(source):
            shutil.copy(source, os.path.join(root, "config", entry))
    return root


def run_one(binary, out, policy, tuning, seed, sim_seconds, extra):
    tuning_name, assets = tuning
    name = f"{policy}-{seed}" if tuning_name is None else f"{policy}-{tuning_name}-{seed}"
    runs = os.path.join(out, "runs")
    timeline = os.path.join(runs, name + ".timeline.jsonl")
    report = os.path.join(runs, name + ".report.json")
    data_dir = os.path.join(runs, name + ".data")
    shutil.rmtree(data_dir, ignore_errors=True)  # a new game, not the save of an earlier sweep
    args = [binary, "--headless", "--sim-seconds", str(sim_seconds), "--seed", str(seed), "--autoplay", policy,
            "--data-dir", data_dir, "--timeline", timeline, "--report", report, "--log-level", "error"] + extra
    start = time.monotonic()
    env = dict(os.environ)
    if assets is not None:
        env["BELTBAY_ASSETS"] = assets
    done = subprocess.run(args, capture_output=True, text=True, env=env)
    wall = time.monotonic() - start
    if done.returncode != 0:
        raise RuntimeError(f"{name}: exit {done.returncode}: {done.stderr[-1000:]}")
    with open(report) as f:
        if not json.load(f).get("initialised"):
            raise RuntimeError(f"{name}: the game did not start: {done.stderr[-1000:]}")
    group = policy if tuning_name is None else f"{policy} / {tuning_name}"
    return group, seed, timeline, wall


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--seeds", type=int, default=8, help="seeds 1..N")
    parser.add_argument("--policy", action="append", help="idle, greedy or payback (repeatable; default payback)")
    parser.add_argument("--sim-seconds", type=float, default=7200)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--out", default="sweep")
    parser.add_argument("--plot", action="store_true")
    parser.add_argument("--tunings", help="folder of tuning sets, one folder each")
    parser.add_argument("--assets", help="the packaged assets (default: assets/ of the source tree)")
    parser.add_argument("extra", nargs="*", help="more game arguments (after --)")
    opts = parser.parse_args()
    policies = opts.policy or ["payback"]
    os.makedirs(os.path.join(opts.out, "runs"), exist_ok=True)
    binary = os.path.abspath(opts.binary)

    tunings = [(None, None)]
    if opts.tunings:
        assets = os.path.abspath(opts.assets or os.path.join(os.path.dirname(__file__), "..", "..", "assets"))
        tunings = [(t, tuning_assets(opts.out, assets, t, os.path.join(opts.tunings, t)))
                   for t in sorted(os.listdir(opts.tunings)) if os.path.isdir(os.path.join(opts.tunings, t))]
    groups = [p if t is None else f"{p} / {t}" for p in policies for t, _ in tunings]

    start = time.monotonic()
    jobs = [(p, t, s) for p in policies for t in tunings for s in range(1, opts.seeds + 1)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        results = list(
            pool.map(lambda j: run_one(binary, opts.out, j[0], j[1], j[2], opts.sim_seconds, opts.extra), jobs))
    wall = time.monotonic() - start
    run_walls = [r[3] for r in results]

    keys = [f"factory_{k + 1}" for k in range(1, FACTORIES)] + [f"done_{k + 1}" for k in range(FACTORIES)] + ["end"]
    titles = {f"factory_{k + 1}": f"{NAMES[k]} built" for k in range(FACTORIES)}
    titles.update({f"done_{k + 1}": f"{NAMES[k]} fully upgraded" for k in range(FACTORIES)})
    titles["end"] = "everything bought"
    summary = {"runs": len(results), "jobs": opts.jobs, "sim_seconds": opts.sim_seconds, "wall_seconds": wall,
               "sum_of_run_wall_seconds": sum(run_walls), "policies": {}}
    lines = [f"# Sweep: {len(results)} games of {clock(opts.sim_seconds)} game time, {opts.jobs} at once",
             "", f"Wall time {wall:.1f} s (the runs one after another would take {sum(run_walls):.1f} s of "
             f"their own wall time). Game times as h:mm:ss; p10 and p90 over the runs that got there.", ""]
    timelines = []
    for policy in groups:
        runs = [Timeline(t, f"{p}-{s}") for p, s, t, _ in results if p == policy]
        timelines += runs
        table = {}
        lines += [f"## {policy}", "", "| milestone | reached | median | p10 | p90 |", "|---|---|---|---|---|"]
        for key in keys:
            values = sorted(v for v in (r.milestones()[key] for r in runs) if v is not None)
            row = {"reached": len(values), "median": percentile(values, 0.5), "p10": percentile(values, 0.1),
                   "p90": percentile(values, 0.9)}
            table[key] = row
            lines.append(f"| {titles[key]} | {row['reached']}/{len(runs)} | {clock(row['median'])} | "
                         f"{clock(row['p10'])} | {clock(row['p90'])} |")
        lines.append("")
        summary["policies"][policy] = table
    with open(os.path.join(opts.out, "summary.json"), "w") as f:
        json.dump(summary, f, indent=2)
    with open(os.path.join(opts.out, "summary.md"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    if opts.plot:
        plot = os.path.join(os.path.dirname(os.path.abspath(__file__)), "plot.py")
        subprocess.run([sys.executable, plot, "--out", opts.out] + [f"{t.label}={t.path}" for t in timelines],
                       check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()

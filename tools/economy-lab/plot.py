#!/usr/bin/env python3
"""Charts of one or more game timelines (beltbay --timeline FILE), runs overlaid:

    plot.py [--out DIR] [LABEL=]TIMELINE.jsonl ...

writes into DIR (default: the current folder)
    credit.png        credit, the HUD's credit per minute and the income trucks paid, log scale
    factories.png     game time to each factory
    last_upgrade.png  game time to each factory's last upgrade (hollow: not finished in the run)
    purchases.png     purchases over time, factories built marked
and prints the milestones as a table.
"""
import argparse
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lab_timeline import FACTORIES, NAMES, Timeline, clock, hours  # noqa: E402


def positive(values):
    return [v if v > 0 else float("nan") for v in values]


# Above this many runs the charts draw thin lines and name no single run.
MANY = 6


def plot_credit(runs, out):
    fig, ax = plt.subplots(figsize=(10, 6))
    many = len(runs) > MANY
    for i, run in enumerate(runs):
        colour = f"C{i % 10}"
        t = [hours(m["t"]) for m in run.minutes]
        if many:
            ax.plot(t, positive([float(m["credit"]) for m in run.minutes]), color="C0", alpha=0.3, linewidth=0.7,
                    label="credit" if i == 0 else None)
            ax.plot(t, positive([float(m["income_per_min"]) for m in run.minutes]), color="C1", alpha=0.3,
                    linewidth=0.7, label="income paid / min" if i == 0 else None)
            continue
        ax.plot(t, positive([float(m["credit"]) for m in run.minutes]), color=colour, label=f"{run.label}: credit")
        ax.plot(t, positive([float(m["income_per_min"]) for m in run.minutes]), color=colour, linestyle="--",
                label=f"{run.label}: income paid / min")
        ax.plot(t, positive([float(m["credit_per_min"]) for m in run.minutes]), color=colour, linestyle=":",
                label=f"{run.label}: HUD credit / min")
        for k, b in enumerate(run.built()):
            if b:
                ax.axvline(hours(b), color=colour, alpha=0.25, linewidth=0.8)
    ax.set_yscale("log")
    ax.set_xlabel("game time (hours)")
    ax.set_ylabel("credit")
    ax.set_title("Credit and income (vertical lines: factories built)")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "credit.png"), dpi=110)
    plt.close(fig)


def plot_milestones(runs, out, name, title, values_of):
    fig, ax = plt.subplots(figsize=(10, 6))
    if len(runs) > MANY:
        # Many runs: the spread of each milestone over the runs that got there.
        data = [[hours(v) for v in (values_of(r)[k] for r in runs) if v is not None] for k in range(FACTORIES)]
        ax.boxplot([d if d else [float("nan")] for d in data], positions=range(FACTORIES), whis=(10, 90))
        for k, d in enumerate(data):
            ax.annotate(f"{len(d)}/{len(runs)}", (k, 0), ha="center", va="bottom", fontsize=8)
        ax.set_xticks(range(FACTORIES))
        ax.set_xticklabels([f"{k + 1} {NAMES[k]}" for k in range(FACTORIES)])
        ax.set_ylabel("game time (hours)")
        ax.set_title(f"{title} ({len(runs)} runs; whiskers p10 and p90)")
        ax.grid(True, axis="y", alpha=0.3)
        fig.tight_layout()
        fig.savefig(os.path.join(out, name), dpi=110)
        plt.close(fig)
        return
    width = 0.8 / max(1, len(runs))
    for i, run in enumerate(runs):
        values = values_of(run)
        xs = [k + (i - (len(runs) - 1) / 2) * width for k in range(FACTORIES)]
        heights = [hours(v) if v is not None else 0 for v in values]
        bars = ax.bar(xs, heights, width=width, color=f"C{i % 10}", label=run.label)
        for bar, v in zip(bars, values):
            ax.annotate(clock(v) if v is not None else "not yet", (bar.get_x() + bar.get_width() / 2, bar.get_height()),
                        ha="center", va="bottom", fontsize=7, rotation=90)
    ax.set_xticks(range(FACTORIES))
    ax.set_xticklabels([f"{k + 1} {NAMES[k]}" for k in range(FACTORIES)])
    ax.set_ylabel("game time (hours)")
    ax.set_title(title)
    ax.grid(True, axis="y", alpha=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(out, name), dpi=110)
    plt.close(fig)


def plot_purchases(runs, out):
    fig, ax = plt.subplots(figsize=(10, 6))
    for i, run in enumerate(runs):
        colour = f"C{i % 10}"
        times = sorted(e["t"] for e in run.purchases())
        if len(runs) > MANY:
            ax.step([hours(t) for t in times], range(1, len(times) + 1), where="post", color="C0", alpha=0.3,
                    linewidth=0.7)
            continue
        ax.step([hours(t) for t in times], range(1, len(times) + 1), where="post", color=colour, label=run.label)
        for k, b in enumerate(run.built()):
            if b:
                n = sum(1 for t in times if t <= b)
                ax.plot(hours(b), n, marker="o", color=colour)
                ax.annotate(NAMES[k], (hours(b), n), fontsize=7, xytext=(3, -10), textcoords="offset points")
    ax.set_xlabel("game time (hours)")
    ax.set_ylabel("upgrades bought")
    ax.set_title("Purchases over time (dots: factories built)")
    ax.grid(True, alpha=0.3)
    if len(runs) <= MANY:
        ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "purchases.png"), dpi=110)
    plt.close(fig)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=".")
    parser.add_argument("timelines", nargs="+", help="[LABEL=]FILE")
    opts = parser.parse_args()
    runs = []
    for arg in opts.timelines:
        label, _, path = arg.rpartition("=") if "=" in arg else (None, None, arg)
        runs.append(Timeline(path, label or os.path.basename(path)))
    os.makedirs(opts.out, exist_ok=True)
    plot_credit(runs, opts.out)
    plot_milestones(runs, opts.out, "factories.png", "Game time to each factory", lambda r: r.built())
    plot_milestones(runs, opts.out, "last_upgrade.png", "Game time to each factory's last upgrade",
                    lambda r: r.fully_upgraded())
    plot_purchases(runs, opts.out)
    print("| run | " + " | ".join(f"{NAMES[k]} built" for k in range(FACTORIES)) + " | " +
          " | ".join(f"{NAMES[k]} done" for k in range(FACTORIES)) + " | end |")
    print("|---" * (2 * FACTORIES + 2) + "|")
    for run in runs:
        print(f"| {run.label} | " + " | ".join(clock(t) for t in run.built()) + " | " +
              " | ".join(clock(t) for t in run.fully_upgraded()) + f" | {clock(run.end())} |")


if __name__ == "__main__":
    main()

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


def plot_credit(runs, out):
    fig, ax = plt.subplots(figsize=(10, 6))
    for i, run in enumerate(runs):
        colour = f"C{i % 10}"
        t = [hours(m["t"]) for m in run.minutes]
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
    for spec in opts.timelines:
        label, _, path = spec.rpartition("=") if "=" in spec else (None, None, spec)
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

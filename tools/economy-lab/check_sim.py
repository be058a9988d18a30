#!/usr/bin/env python3
"""Checks tools/economy-sim against the real game: its milestones with the cheapest-first player
against the golden timeline of a new game played by the game's own greedy automatic player, one
whose tutorial is over (tests/golden/new_game_greedy_tutorial_done): the model has no tutorial and
its free VIP truck and boosts. The model leaves out the scene (walks, the road), so it is allowed
a margin; the run prints how far apart every milestone is.

    check_sim.py ECONOMY_SIM [--tolerance 0.1]
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lab_timeline import NAMES, Timeline, clock  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LINE = re.compile(r"^factory (\d) \((\w+)\) (bought|fully upgraded)\s+(\d+):(\d\d):(\d\d)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("economy_sim")
    parser.add_argument("--tolerance", type=float, default=0.1, help="largest share apart (default 0.1)")
    parser.add_argument("--timeline", default=os.path.join(ROOT, "tests", "golden", "new_game_greedy_tutorial_done", "timeline.jsonl"))
    opts = parser.parse_args()
    game = Timeline(opts.timeline)
    built, done = game.built(), game.fully_upgraded()
    horizon = game.minutes[-1]["t"] if game.minutes else 0.0
    text = subprocess.run([opts.economy_sim, "--strategy", "cheapest"], capture_output=True, text=True,
                          check=True).stdout
    compared = 0
    worst = 0.0
    failed = False
    for line in text.splitlines():
        m = LINE.match(line.strip())
        if not m:
            continue
        k = int(m.group(1)) - 1
        sim = int(m.group(4)) * 3600 + int(m.group(5)) * 60 + int(m.group(6))
        real = built[k] if m.group(3) == "bought" else done[k]
        what = f"{NAMES[k]} {m.group(3)}"
        if real is None:
            if sim < horizon:
                print(f"{what}: model {clock(sim)}, the game did not get there in {clock(horizon)}")
                failed = True
            continue
        apart = abs(sim - real) / max(real, 1.0)
        worst = max(worst, apart)
        compared += 1
        verdict = "" if apart <= opts.tolerance else "  <-- too far apart"
        failed |= apart > opts.tolerance
        print(f"{what:24} model {clock(sim)}  game {clock(real)}  {100 * (sim - real) / real:+.1f}%{verdict}")
    if compared == 0:
        print("no milestone to compare: the model's output or the timeline is not as expected")
        return 1
    print(f"{compared} milestones, at most {100 * worst:.1f}% apart")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

"""Reading a timeline of the game (beltbay --timeline FILE): its minute lines, its events and the
milestones a designer asks about: when each factory was built and when each was fully upgraded."""
import json

FACTORIES = 6
NAMES = ["candy", "watch", "mobile", "teddy", "soda", "cheese"]


class Timeline:
    def __init__(self, path, label=None):
        self.path = path
        self.label = label or path
        self.minutes = []
        self.events = []
        with open(path) as f:
            for line in f:
                if not line.strip():
                    continue
                entry = json.loads(line)
                (self.events if "event" in entry else self.minutes).append(entry)

    def purchases(self):
        return [e for e in self.events if e["event"] == "purchase"]

    def built(self):
        """Game time each factory was built (factory 0 is there from the start), None if never."""
        times = [None] * FACTORIES
        if self.minutes or self.events:
            times[0] = 0.0
        for e in self.events:
            if e["event"] == "factory" and 0 <= e["factory"] < FACTORIES and times[e["factory"]] is None:
                times[e["factory"]] = e["t"]
        return times

    def fully_upgraded(self):
        """Game time of each factory's last upgrade, once a minute line shows nothing left to buy
        there; None while something is left."""
        done = [None] * FACTORIES
        last_purchase = [None] * FACTORIES
        purchases = sorted(self.purchases(), key=lambda e: e["t"])
        i = 0
        for m in self.minutes:
            while i < len(purchases) and purchases[i]["t"] <= m["t"]:
                last_purchase[purchases[i]["factory"]] = purchases[i]["t"]
                i += 1
            for f in m.get("factories", []):
                k = f["index"]
                # A factory just built shows no prices until it has opened: it counts once bought into.
                if done[k] is None and f.get("upgrades_left", 1) == 0 and last_purchase[k] is not None:
                    done[k] = last_purchase[k]
        return done

    def end(self):
        """Game time the whole game was bought out: every factory built and fully upgraded."""
        done = self.fully_upgraded()
        return max(done) if all(d is not None for d in done) else None

    def milestones(self):
        out = {}
        for k, t in enumerate(self.built()):
            out[f"factory_{k + 1}"] = t
        for k, t in enumerate(self.fully_upgraded()):
            out[f"done_{k + 1}"] = t
        out["end"] = self.end()
        return out


def hours(t):
    return None if t is None else t / 3600.0


def clock(t):
    """Game seconds as h:mm:ss (or - when never)."""
    if t is None:
        return "-"
    t = int(round(t))
    return f"{t // 3600}:{t % 3600 // 60:02d}:{t % 60:02d}"

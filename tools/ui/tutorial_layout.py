#!/usr/bin/env python3
"""Writes the tutorial overlay as a prefab file, in the HUD's style (see hud_layout.py):

  assets/scenes/prefabs/tutorial_screen.json   Bea the foreman, her seventeen steps, their pointers

The overlay sits above every popup (sort order 40) and below the loading screen. Its first child,
Content, holds the steps (Tut0 ... Tut16, the n-th is step n) and the portrait group; then come
the overlapping objects' parent (hands shown over the upgrade popups) and the world-space groups
(the bobbing arrow over the truck, the bay, the thief and the worker, and the worker shot).

A step that teaches a button of the HUD or of a popup dims everything but that button and lays
its own button over it, so pressing it feels like pressing the real one. Where those buttons are
is read from the HUD's and the popups' prefabs, so run this again after their layout changes
(the game's tests check that the two still line up).

Usage: tutorial_layout.py [--check] [ASSETS_DIR]   (--check: only say whether the file is what this
writes, for the test that keeps the two together)
"""
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from hud_layout import GOLD, GREEN, INK, WHITE, button, dump, image, label, node, rect, full, text  # noqa: E402

CANVAS_W = 1080
DIM = [0.02, 0.03, 0.08, 0.55]
ORANGE = [0.96, 0.55, 0.18, 1]
CLEAR = [1, 1, 1, 0]
# The portrait (top left, under the banner) and the speech panel beside it.
PORTRAIT = dict(x=20, y=-196, size=300)
PANEL_TOP = -200
PANEL_X_BESIDE = 330
PANEL_X_ALONE = 20
TEXT_SIZE = 42
# Margin of the lit hole round a taught button.
HOLE = 14


# ---------------------------------------------------------------------------------------------
# Where the taught buttons are: read from the prefabs, as the layout engine places them.


class Prefabs:
    def __init__(self, prefab_dir):
        self.dir = prefab_dir
        self.cache = {}

    def root(self, name):
        if name not in self.cache:
            self.cache[name] = json.loads((self.dir / f"{name}.json").read_text())["root"]
        return self.cache[name]

    def rect_at(self, prefab, path, height):
        """(left, bottom, right, top) of the node at `path` on a canvas 1080 wide, `height` tall."""
        box = (0.0, 0.0, float(CANVAS_W), float(height))
        n = self.root(prefab)
        for part in path.split("/"):
            n = next(c for c in n.get("children", []) if c["name"] == part)
            rt = next((c for c in n["components"] if c["type"] == "RectTransform"), None)
            if rt is None:
                continue  # covers its parent
            left, bottom, right, top = box
            w, h = right - left, top - bottom
            (amin, amax, piv, pos, size) = (rt["anchorMin"], rt["anchorMax"], rt["pivot"], rt["anchoredPosition"],
                                            rt["sizeDelta"])
            lo = [left + amin[0] * w, bottom + amin[1] * h]
            hi = [left + amax[0] * w, bottom + amax[1] * h]
            box = (lo[0] + pos[0] - size[0] * piv[0], lo[1] + pos[1] - size[1] * piv[1],
                   hi[0] + pos[0] + size[0] * (1 - piv[0]), hi[1] + pos[1] + size[1] * (1 - piv[1]))
        return box

    def target(self, prefab, path):
        """The button as a vertical anchor (what share of the canvas height it follows) and its edges:
        x from the left, y from that anchor."""
        a = self.rect_at(prefab, path, 1920)
        b = self.rect_at(prefab, path, 2920)
        anchor = (b[1] - a[1]) / 1000.0
        assert abs((b[3] - a[3]) / 1000.0 - anchor) < 1e-6, f"{path} stretches with the screen"
        return {"ay": anchor, "left": a[0], "right": a[2], "bottom": a[1] - anchor * 1920,
                "top": a[3] - anchor * 1920, "offer": "/Offers/" in path}


# ---------------------------------------------------------------------------------------------
# Pieces


def lines_for(value, width, size=TEXT_SIZE):
    # DejaVu Sans runs about 0.55 of its size per character.
    per_line = max(1, int(width / (size * 0.55)))
    words, lines, current = value.split(), 1, 0
    for w in words:
        if current and current + 1 + len(w) > per_line:
            lines, current = lines + 1, len(w)
        else:
            current += (1 if current else 0) + len(w)
    return lines


def speech(value, beside):
    """The speech panel: a dark edge, the white card, the text, and the tail towards the portrait."""
    x = PANEL_X_BESIDE if beside else PANEL_X_ALONE
    width = CANVAS_W - x - 20
    text_width = width - 70
    height = max(210, 70 + lines_for(value, text_width) * 52)
    kids = [node("Panel", [rect((0, 0), (1, 1), size=(-12, -12)), image(WHITE, "shapes/card")], [
        node("Text", [rect((0, 0), (1, 1), size=(-70, -50)),
                      {**text(value, TEXT_SIZE, INK, False, "MiddleLeft"), "wrap": True}])])]
    if beside:
        kids.append(node("Tail", [rect((0, 1), pivot=(1, 0.5), pos=(10, -130), size=(60, 60)),
                                  image(WHITE, "tutorial/tail")]))
    return node("Talk", [rect((0, 1), pivot=(0, 1), pos=(x, PANEL_TOP), size=(width, height)), image(INK, "shapes/card")],
                kids), (x, width, height)


def next_button(caption, panel):
    """The step's button under its panel, at the right."""
    x, width, height = panel
    w = max(260, 80 + len(caption) * 32)
    return button("Button", rect((0, 1), pivot=(1, 1), pos=(x + width - 10, PANEL_TOP - height - 14), size=(w, 110)),
                  "shapes/pill", WHITE, [label("Label", caption, 46, full())], normal=GREEN)


def spotlight(t):
    """Four dim panels round the taught button, leaving it lit; they catch the touches they cover."""
    ay, left, right = t["ay"], t["left"] - HOLE, t["right"] + HOLE
    bottom, top = t["bottom"] - HOLE, t["top"] + HOLE
    dim = [image(DIM, raycast=True)]
    return [
        node("DimTop", [rect((0, ay), (1, 1), pivot=(0.5, 0), pos=(0, top), size=(0, -top)), *dim]),
        node("DimBottom", [rect((0, 0), (1, ay), pivot=(0.5, 0), pos=(0, 0), size=(0, bottom)), *dim]),
        node("DimLeft", [rect((0, ay), pivot=(0, 0), pos=(0, bottom), size=(left, top - bottom)), *dim]),
        node("DimRight", [rect((1, ay), pivot=(1, 0), pos=(0, bottom), size=(CANVAS_W - right, top - bottom)), *dim]),
    ]


def over_button(t):
    """The step's button laid over the taught one: clear, with a pulsing gold frame round it."""
    ay = t["ay"]
    w, h = t["right"] - t["left"], t["top"] - t["bottom"]
    cx, cy = (t["left"] + t["right"]) / 2, (t["bottom"] + t["top"]) / 2
    return button("Button", rect((0, ay), pos=(cx, cy), size=(w, h)), "", CLEAR, [
        node("Glow", [rect(size=(w + 2 * HOLE + 24, h + 2 * HOLE + 24)), image(GOLD, "tutorial/frame"),
                      {"type": "UiPulse", "amplitude": 0.06, "period": 0.8, "popFrom": 0.8}])])


def hand(name, t, active=True):
    """The pointing hand: beside an offer at the screen's left edge, pointing left at it; above any
    other button, its fingertip on the button's top edge."""
    pulse = {"type": "UiPulse", "amplitude": 0.12, "period": 0.7, "popFrom": 0.5}
    if t["offer"]:
        cy = (t["bottom"] + t["top"]) / 2
        # The fingertip of the left-pointing hand is at the picture's left edge, 43 % from its top.
        r = rect((0, t["ay"]), pivot=(0, 0.57), pos=(t["right"] - 6, cy), size=(150, 150))
        return node(name, [r, image(WHITE, "tutorial/hand_left"), pulse], active=active)
    cx = (t["left"] + t["right"]) / 2
    r = rect((0, t["ay"]), pivot=(0.5, 0), pos=(cx + 10, t["top"] - 10), size=(150, 150))
    return node(name, [r, image(WHITE, "tutorial/hand"), pulse], active=active)


def full_dim():
    return node("Dim", [full(), image([0.02, 0.03, 0.08, 0.45], raycast=True)])


# ---------------------------------------------------------------------------------------------
# The world-space pieces


# The camera's turn in the factory shots: the arrow is turned the same way, so it lies square to
# the view and reads at its full length, pointing straight down the picture.
CAMERA_TURN = [60, 30, 0]


def arrow(position, lift=0):
    """The bobbing arrow, 12 units long, its tip 1 unit from the pointer's place (the flow puts the
    pointer 8 to 10 units over the truck, thief or worker, so the tip hangs just over it), or
    `lift` units further up the picture."""
    return {"name": "Pointer", "position": list(position), "children": [
        {"name": "Aim", "rotation": CAMERA_TURN, "children": [
            {"name": "Bob", "position": [0, lift, 0],
             "components": [{"type": "PointerBob", "height": 2, "period": 0.9, "spinSpeed": 150}],
             "children": [
                 {"name": "Tip", "position": [0, 1.5, 0], "rotation": [180, 0, 0], "scale": [6, 5, 6],
                  "components": [{"type": "MeshRenderer", "mesh": "cone", "material": "tutorial_pointer_tip"}]},
                 {"name": "Shaft", "position": [0, 7.5, 0], "scale": [2.6, 7, 2.6],
                  "components": [{"type": "MeshRenderer", "mesh": "cylinder", "material": "tutorial_pointer"}]},
             ]}]}]}


# Over a truck the arrow stands clear of the truck's loading meter, which floats over it.
TRUCK_LIFT = 3.5


# The factory shots look down at 60 degrees turned 30 degrees, from 346.4 up, so the middle of the
# picture on the ground lies (100, -346.4, 173.2) from the camera.
def shot_of(x, z):
    return [x - 100, 346.4, z - 173.2]


# The first factory's loading bay (the factory at z -30, its bay at (-7.5, 0, -1) in it).
BAY = (-7.5, -31)
OVER_BAY = [BAY[0], 9, BAY[1]]
# The camera shot of the worker step: the flow flies the camera to this place plus (x - 75, 0,
# z - 65) of the first worker, which puts the worker in the middle of the picture.
WORKER_SHOT = shot_of(75, 65)


# ---------------------------------------------------------------------------------------------
# The steps


def steps(prefabs):
    hud, prod, trucks = "hud", "production_screen", "truck_screen"
    target = {
        "production": prefabs.target(hud, "Content/BottomBar/MainButtons/Upgrade"),
        "worker_speed": prefabs.target(prod, "Content/Card/WorkerSpeedRow/yesWorkerSpeedUpgrade"),
        "truck_capacity": prefabs.target(trucks, "Content/Card/TruckCapacityRow/yesTruckCapacity"),
        "vip": prefabs.target(hud, "Content/Offers/VipTruck"),
        "loading": prefabs.target(hud, "Content/Offers/ExpeditLoading"),
        "boost": prefabs.target(hud, "Content/Offers/ExpeditProduction"),
    }
    # number: text, settings, and how it is left: a caption for a button under the panel, a target
    # for a button over a taught button, None for a world event (no button).
    # hideUIBtn: the onboarding's talk hides the HUD's main buttons.
    table = [
        (0, "Hi, I'm Bea, your foreman! This candy factory is all yours. Let's get it earning!",
         dict(hideUIBtn=True, blockTouchScript=True), "LET'S GO", dict(dim=True)),
        (1, "Here comes your first truck! It stops at the loading bay to pick up your candy.",
         dict(hideUIBtn=True, blockTouchScript=True, tutorialFreeze=0.25), "OK", dict(world="truck")),
        (2, "Workers carry the boxes to the bay and the truck loads them. Watch its meter fill!",
         dict(hideUIBtn=True, blockTouchScript=True), None, dict(world="bay")),
        (3, "Cha-ching! Every box loaded pays you. More boxes, more money!",
         dict(hideUIBtn=True, blockTouchScript=True), "NEXT", {}),
        (4, "Let's make your factory faster. Tap Production!",
         dict(blockTouchScript=True), "production", {}),
        (5, "Faster workers bring boxes to the bay sooner. Buy Worker speed!",
         dict(hideUIBtn=True, blockTouchScript=True), "worker_speed", dict(overlap=True)),
        (6, "Great, your workers run faster now! Next, the trucks.",
         dict(hideUIBtn=True, blockTouchScript=True), "NEXT", dict(dim=True)),
        (7, "Bigger trucks take more boxes on every trip. Buy Truck capacity!",
         dict(hideUIBtn=True, blockTouchScript=True), "truck_capacity", dict(overlap=True)),
        (8, "Well done! Keep upgrading and your factory keeps growing.",
         dict(hideUIBtn=True, blockTouchScript=True), "OK", dict(dim=True)),
        (9, "A VIP customer! VIP trucks pay double. Tap the offer!",
         dict(blockTouchScript=True), "vip", {}),
        (10, "Your VIP truck is waiting at the bay. Let's load it in no time!",
         dict(blockTouchScript=True), "NEXT", {}),
        (11, "Tap Fast loading: super workers fill the truck for you.",
         dict(blockTouchScript=True), "loading", {}),
        (12, "Now tap Fast production: your lines run at top speed!",
         dict(blockTouchScript=True), "boost", {}),
        (13, "Hey, a thief is stealing your candy! Tap him to stop him!",
         dict(tutorialFreeze=0.35, camFOV=50), None, dict(world="thief")),
        (14, "Oh no, that truck left almost empty and its customer is angry! Idle workers slow the loading.",
         dict(hideUIBtn=True, blockTouchScript=True, showDelay=1), "WHAT NOW?", dict(dim=True)),
        (15, "This worker stopped for a rest. Tap it to get it moving again!",
         dict(camFOV=48), None, dict(world="worker")),
        (16, "You're a natural! The factory is yours now. Have fun growing it!",
         dict(hideUIBtn=True, blockTouchScript=True), "OK", dict(dim=True)),
    ]
    built, overlaps, worlds = [], [], []
    for n, words, settings, leave, extra in table:
        name = f"Tut{n}"
        comp = {"type": "TutorialState", "showChar": settings.get("showChar", True),
                "tutorialFreeze": settings.get("tutorialFreeze", 1), "hideUIBtn": settings.get("hideUIBtn", False),
                "blockTouchScript": settings.get("blockTouchScript", False),
                "showDelay": settings.get("showDelay", 0), "camFOV": settings.get("camFOV", 0)}
        kids = []
        if extra.get("dim"):
            kids.append(full_dim())
        t = target.get(leave) if leave else None
        if t is not None:
            kids.extend(spotlight(t))
        talk, panel = speech(words, comp["showChar"])
        kids.append(talk)
        if t is not None:
            kids.append(over_button(t))
            if extra.get("overlap"):
                # Over the upgrade popups the hand goes with the overlapping objects.
                overlaps.append(hand(f"{name}Hand", t, active=False))
                comp["overLappingTutorial"] = f"OverLapTutBase/{name}Hand"
            else:
                kids.append(hand("Hand", t))
        elif leave:
            kids.append(next_button(leave, panel))
        comp["m_2DParent"] = f"Content/{name}/Talk"
        w = extra.get("world")
        if w:
            group = {"name": f"{name}World", "active": False,
                     "children": [arrow(OVER_BAY if w == "bay" else (0, 0, 0), TRUCK_LIFT if w == "truck" else 0)]}
            if w == "worker":
                group["children"].append({"name": "CamPos", "position": WORKER_SHOT})
            elif w == "thief":
                group["children"].append({"name": "CamPos", "position": shot_of(*BAY)})
            worlds.append(group)
            comp["m_3DParent"] = f"TutorialWorld/{name}World"
        built.append(node(name, [full(), comp], kids, active=False))
    return built, overlaps, worlds


def tutorial_screen(prefabs):
    built, overlaps, worlds = steps(prefabs)
    portrait = node("CharBase", [rect((0, 1), pivot=(0, 1), pos=(PORTRAIT["x"], PORTRAIT["y"]),
                                      size=(PORTRAIT["size"], PORTRAIT["size"]))], [
        node("Portrait", [full(), image(WHITE, "tutorial/bea_smile"),
                          {"type": "UiPulse", "amplitude": 0, "popFrom": 0.7, "popSeconds": 0.25}]),
        node("NameTag", [rect((0.5, 0), pivot=(0.5, 0.5), pos=(0, 16), size=(170, 60)), image(ORANGE, "shapes/pill")],
             [label("Name", "BEA", 36, full())]),
    ], active=False)
    screen = {"type": "TutorialScreen", "isLogEnabled": True, "charBase": "Content/CharBase",
              "charImage": "Content/CharBase/Portrait",
              "charSprites": ["tutorial/bea_smile", "tutorial/bea_cheer", "tutorial/bea_wink"],
              "overLapTutBase": "OverLapTutBase"}
    return {"root": {"name": "TutorialScreen", "components": [{"type": "Canvas", "sortOrder": 40}, screen],
                     "children": [
                         node("Content", [full()], [*built, portrait]),
                         node("OverLapTutBase", [full(), {"type": "TutorialChilds"}], overlaps),
                         {"name": "TutorialWorld", "components": [{"type": "TutorialChilds"}], "children": worlds},
                     ]}}


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    assets = pathlib.Path(args[0] if args else pathlib.Path(__file__).parents[2] / "assets")
    out = assets / "scenes" / "prefabs" / "tutorial_screen.json"
    written = dump(tutorial_screen(Prefabs(out.parent))) + "\n"
    if check:
        if out.read_text() != written:
            sys.exit(f"{out} is not what tools/ui/tutorial_layout.py writes: run it (after a HUD or popup "
                     "layout change) or carry a hand edit over into it")
        print(f"{out} is up to date")
        return
    out.write_text(written)
    print(f"wrote {out}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the layouts of the smaller popups as prefab files, in the HUD's style (the same shapes,
colours and reference units of the 1080x1920 portrait canvas; see hud_layout.py):

  assets/scenes/prefabs/hire_manager_screen.json     hiring a manager with six videos
  assets/scenes/prefabs/factory_purchase_screen.json building the next factory
  assets/scenes/prefabs/boost_screen.json            the 2x boost popup, its HUD button and countdown
  assets/scenes/prefabs/welcome_back_screen.json     the offline earnings and their doubling video
  assets/scenes/prefabs/settings_screen.json         music, sound, vibration and the outside pages
  assets/scenes/prefabs/rate_us_screen.json          the star rating prompt

Usage: popup_layout.py [ASSETS_DIR]
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from hud_layout import (BACKDROP, CARD, FACTORY_COLOURS, GOLD, GREEN, GREY, INK, POP_IN, PURPLE,  # noqa: E402
                        ROW, WHITE, button, dump, icon, image, label, node, rect, full, text)

BLUE_BAR = [0.2, 0.28, 0.45, 1]
DIM_INK = [0.3, 0.34, 0.42, 1]


def card(title, title_colour, height, kids, close=True, title_size=58, clicks=True, title_shadow=True):
    # The title keeps clear of the close button on its right. A title the screen writes has no
    # drop shadow: the shadow is a copy of the text and would keep the first one.
    title_rect = rect((0, 0), (1, 1), pos=(-40, 0), size=(-220, 0)) if close else full()
    children = [node("TitleBar", [rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 140)),
                                  image(title_colour, "shapes/row")], [label("Title", title, title_size, title_rect, shadow=title_shadow)]),
                *kids]
    if close:
        children.append(button("Back", rect((1, 1), pivot=(1, 1), pos=(-16, -16), size=(110, 110)), "ui/close",
                               WHITE, clicks=clicks))
    return node("Card", [rect(pos=(0, 0), size=(940, height)), image(CARD, "shapes/card", raycast=True), POP_IN],
                children)


def screen(root_name, comp, content_kids, extra=(), sort=20):
    return {"root": node(root_name, [{"type": "Canvas", "sortOrder": sort}, comp], [
        node("Content", [full()], [node("Backdrop", [full(), image(BACKDROP, raycast=True)]), *content_kids]),
        *extra,
    ])}


def description(value, y, height=130, size=38):
    return node("Description", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, y), size=(820, height)),
                                {**text(value, size, INK, False), "wrap": True}])


def bar(y, width=560, x=0, colour=(1, 0.72, 0.15, 1)):
    return node("FillBg", [rect((0.5, 1), pivot=(0.5, 1), pos=(x, y), size=(width, 56)),
                           image([0.75, 0.78, 0.84, 1], "shapes/bar")], [
        node("Fill", [full(), image(list(colour), "shapes/bar", fillMethod="Horizontal", fillOrigin=0,
                                    fillAmount=0)])])


def watch_button(name, y, caption="WATCH", width=520, clicks=True):
    return button(name, rect((0.5, 0), pivot=(0.5, 0), pos=(0, y), size=(width, 130)), "shapes/pill", WHITE, [
        icon("Play", "ui/video", rect((0, 0.5), pivot=(0, 0.5), pos=(26, 0), size=(96, 96))),
        label("Label", caption, 50, rect((0, 0), (1, 1), pos=(50, 0), size=(-110, 0)))],
        normal=PURPLE, disabled=GREY, clicks=clicks)


def hire_manager_screen():
    P = "Content/Card/"
    kids = [
        icon("Manager", "ui/manager", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -170), size=(230, 230))),
        description("Watch 6 videos to hire a manager: every package of this factory pays double.", -410),
        bar(-570, 520, -60),
        label("Progress", "0 / 6", 46, rect((0.5, 1), pivot=(0.5, 1), pos=(300, -560), size=(160, 76)), INK,
              shadow=False),
        node("Hired", [rect((0.5, 0), pivot=(0.5, 0), pos=(0, 60), size=(520, 110))], [
            icon("Check", "ui/check", rect((0, 0.5), pivot=(0, 0.5), pos=(0, 0), size=(96, 96))),
            label("Label", "MANAGER HIRED", 44, rect((0, 0), (1, 1), pos=(50, 0), size=(-100, 0)), GREEN,
                  shadow=False)]),
        watch_button("yesManager", 50, clicks=False),
    ]
    comp = {"type": "HireManagerScreen", "isLogEnabled": True, "titleText": P + "TitleBar/Title",
            "yesManager": P + "yesManager", "progressText": P + "Progress"}
    # The popup clicks for its buttons.
    return screen("HireManagerScreen", comp, [card("CANDY", [0.36, 0.42, 0.75, 1], 820, kids, clicks=False, title_shadow=False)])


def factory_purchase_screen():
    P = "Content/Card/"
    kids = [
        node("Lot", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -170), size=(860, 300)), image(ROW, "shapes/row")], [
            icon("Factory", "ui/factory", rect((0.5, 0.5), pos=(-90, 0), size=(250, 250))),
            icon("Build", "ui/build", rect((0.5, 0.5), pos=(150, -10), size=(200, 200)))]),
        node("Price", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -500), size=(700, 110))], [
            icon("Coin", "ui/coin", rect((0, 0.5), pivot=(0, 0.5), pos=(40, 0), size=(100, 100))),
            label("Cost", "0", 64, rect((0, 0), (1, 1), pos=(70, 0), size=(-160, 0)), INK, shadow=False)]),
        label("NotEnough", "Not enough credit yet", 42, rect((0.5, 0), pivot=(0.5, 0), pos=(0, 84), size=(700, 80)),
              GREY, shadow=False),
        button("yesFactory", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 50), size=(520, 140)), "shapes/button",
               WHITE, [label("Label", "BUILD", 58, full())], normal=GREEN, disabled=GREY, clicks=False),
    ]
    comp = {"type": "FactoryPurchaseScreen", "isLogEnabled": True, "factoryText": P + "TitleBar/Title",
            "factoryCost": P + "Price/Cost", "yesFactory": P + "yesFactory", "factoryImage": P + "TitleBar",
            "factoryColours": FACTORY_COLOURS}
    return screen("FactoryPurchaseScreen", comp,
                  [card("BUILD WATCH FACTORY", FACTORY_COLOURS[1] + [1], 860, kids, title_size=46, clicks=False,
                        title_shadow=False)])


def boost_screen():
    P = "Content/Card/"
    kids = [
        icon("Boost", "ui/boost", rect((0.5, 1), pivot=(0.5, 1), pos=(-110, -170), size=(210, 210))),
        label("X2", "x2", 110, rect((0.5, 1), pivot=(0.5, 1), pos=(110, -180), size=(220, 190)), GOLD),
        description("Every video adds one hour of double production, up to six hours.", -400),
        node("Timer", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -540), size=(600, 90))], [
            icon("Clock", "ui/clock", rect((0, 0.5), pivot=(0, 0.5), pos=(40, 0), size=(84, 84))),
            label("Time", "0s", 54, rect((0, 0), (1, 1), pos=(60, 0), size=(-140, 0)), INK, shadow=False)]),
        bar(-660, 640),
        watch_button("yesVideo", 50),
    ]
    comp = {"type": "BoostScreen", "isLogEnabled": True, "timeRemainText": P + "Timer/Time",
            "yesVideo": P + "yesVideo", "gamePlayTimeRemainText": "Outside/TextBase/Time",
            "textBase": "Outside/TextBase", "outsideGo": "Outside"}
    # The HUD's boost button and the countdown under it (hidden while the boost popup is open).
    outside = [
        button("BoostButton", rect((1, 0.5), pivot=(1, 0.5), pos=(-34, -90), size=(150, 150)), "shapes/round",
               [0.95, 0.6, 0.12, 1], [icon("Icon", "ui/boost", rect(size=(104, 104))),
                                      node("Ring", [rect(size=(150, 150)), image([1, 1, 1, 0.9], "shapes/ring")])],
               on_click="OnBoostClick", pulse=True),
        node("TextBase", [rect((1, 0.5), pivot=(1, 1), pos=(-14, -172), size=(250, 64)),
                          image([0.09, 0.13, 0.22, 0.85], "shapes/pill")], [
            label("Time", "", 34, full(), GOLD, shadow=False)], active=False),
    ]
    return screen("BoostScreen", comp, [card("2X BOOST", [0.95, 0.6, 0.12, 1], 900, kids)],
                  [node("Outside", [full()], outside)], sort=15)


def welcome_back_screen():
    P = "Content/Card/"
    kids = [
        icon("Gift", "ui/welcome", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -165), size=(220, 220))),
        description("While you were away,\nyour factories earned", -400, 110),
        node("Amount", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -520), size=(760, 120)), image(ROW, "shapes/row")], [
            icon("Coin", "ui/coin", rect((0, 0.5), pivot=(0, 0.5), pos=(30, 0), size=(100, 100))),
            label("Value", "0", 70, rect((0, 0), (1, 1), pos=(60, 0), size=(-150, 0)), [0.8, 0.55, 0.05, 1],
                  shadow=False)]),
        watch_button("watchVideo", 210, "DOUBLE IT", 600),
        button("Back", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 50), size=(600, 130)), "shapes/button", GREEN,
               [label("Label", "COLLECT", 54, full())]),
    ]
    comp = {"type": "WelcomeBackScreen", "isLogEnabled": True, "watchVideo": P + "watchVideo",
            "offlineAmount": P + "Amount/Value"}
    return screen("WelcomeBackScreen", comp, [card("WELCOME BACK!", [0.3, 0.66, 0.36, 1], 1040, kids, close=False)],
                  sort=25)


def switch_row(name, y, sprite, caption, setting):
    P = f"Content/Card/{name}/"
    return node(name, [rect((0.5, 1), pivot=(0.5, 1), pos=(0, y), size=(860, 150)), image(ROW, "shapes/row")], [
        button(f"{setting}Toggle", rect((0, 0.5), pivot=(0, 0.5), pos=(16, 0), size=(124, 124)), "shapes/round",
               WHITE, [icon("Icon", sprite, rect(size=(96, 96)))], on_click=f"On{setting}SliderClick"),
        label("Label", caption, 44, rect((0, 0.5), pivot=(0, 0.5), pos=(170, 0), size=(360, 80)), INK,
              align="MiddleLeft", shadow=False),
        node("Switch", [rect((1, 0.5), pivot=(1, 0.5), pos=(-40, 0), size=(200, 84)),
                        image([0.75, 0.78, 0.84, 1], "shapes/pill", raycast=True),
                        {"type": "UiSlider", "minValue": 0, "maxValue": 1, "value": 1, "wholeNumbers": True,
                         "fillRect": P + "Switch/Fill", "handleRect": P + "Switch/Handle",
                         "onValueChanged": f"On{setting}SliderMove"}], [
            node("Fill", [rect((0, 0), (1, 1), size=(0, 0)), image(GREEN, "shapes/pill")]),
            node("Handle", [rect((1, 0.5), size=(84, 84)), image(WHITE, "shapes/round")]),
        ]),
    ])


def link(name, sprite, caption, x, y):
    return button(name, rect((0.5, 0), pivot=(0.5, 0), pos=(x, y), size=(270, 220)), "shapes/tile", BLUE_BAR, [
        icon("Icon", sprite, rect((0.5, 1), pivot=(0.5, 1), pos=(0, -16), size=(120, 120))),
        label("Label", caption, 32, rect((0.5, 0), pivot=(0.5, 0), pos=(0, 14), size=(260, 50)))])


def settings_screen():
    P = "Content/Card/"
    kids = [
        switch_row("MusicRow", -170, "ui/music", "Music", "Music"),
        switch_row("SoundRow", -340, "ui/sound", "Sound", "Sound"),
        switch_row("VibrationRow", -510, "ui/vibration", "Vibration", "Vibration"),
        link("PrivacyPolicy", "ui/privacy", "Privacy", -290, 50),
        link("More Games", "ui/games", "More games", 0, 50),
        link("Quenfold Logo", "ui/web", "Our website", 290, 50),
    ]
    comp = {"type": "SettingsScreen", "isLogEnabled": True,
            "musicSlider": P + "MusicRow/Switch", "soundSlider": P + "SoundRow/Switch",
            "vibrationSlider": P + "VibrationRow/Switch"}
    return screen("SettingsScreen", comp, [card("SETTINGS", BLUE_BAR, 980, kids)])


def rate_us_screen():
    P = "Content/Card/"
    stars = []
    for i in range(1, 6):
        stars.append(button(f"Star{i}", rect((0.5, 1), pivot=(0.5, 1), pos=(-320 + (i - 1) * 160, -360),
                                             size=(150, 150)), "ui/star_off", WHITE,
                            [node("Lit", [full(), image(WHITE, "ui/star")])], on_click=f"OnStarClick{i}"))
    kids = [
        description("Enjoying Beltbay?\nTap the stars to rate it.", -190, 150, 42),
        *stars,
        button("RateUs", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 170), size=(520, 130)), "shapes/button", GREEN,
               [label("Label", "RATE", 56, full())]),
        button("MaybeLater", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 40), size=(420, 100)), "", [0, 0, 0, 0],
               [label("Label", "Maybe later", 40, full(), DIM_INK, bold=False, shadow=False)], active=False),
    ]
    comp = {"type": "RateUsScreen", "isLogEnabled": True, "maybeLaterGo": P + "MaybeLater",
            "starsImage": [P + f"Star{i}/Lit" for i in range(1, 6)]}
    return screen("RateUsScreen", comp, [card("RATE US", [0.95, 0.6, 0.12, 1], 860, kids)], sort=30)


def main():
    assets = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "assets")
    out = assets / "scenes" / "prefabs"
    for name, doc in [("hire_manager_screen", hire_manager_screen()),
                      ("factory_purchase_screen", factory_purchase_screen()),
                      ("boost_screen", boost_screen()), ("welcome_back_screen", welcome_back_screen()),
                      ("settings_screen", settings_screen()), ("rate_us_screen", rate_us_screen())]:
        (out / f"{name}.json").write_text(dump(doc) + "\n")
        print(f"wrote {out / name}.json")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the layouts of the HUD and the two upgrade popups as prefab files (reference units of the
1080x1920 portrait canvas; half that in the 540x960 window):

  assets/scenes/prefabs/hud.json               the HUD (top banner, bottom bar, offers, factory list)
  assets/scenes/prefabs/production_screen.json the production upgrade popup
  assets/scenes/prefabs/truck_screen.json      the distribution upgrade popup
  assets/scenes/prefabs/ad_card.json           the ad network's full-screen card

The prefabs are the source the game reads; this script is how they were laid out, kept so a
change of spacing or colour is made once for every row. Usage: hud_layout.py [ASSETS_DIR]
"""
import json
import pathlib
import re
import sys

INK = [0.11, 0.14, 0.2, 1]
BAND = [0.09, 0.13, 0.22, 1]
WHITE = [1, 1, 1, 1]
GOLD = [1, 0.84, 0.3, 1]
GREEN = [0.26, 0.72, 0.3, 1]
GREY = [0.62, 0.65, 0.7, 1]
# A disabled buy button: drawn at half alpha over the card (the game's disable tint), it comes out
# a mid grey on which the white price still reads.
DISABLED = [0.1, 0.12, 0.15, 1]
PURPLE = [0.56, 0.27, 0.68, 1]
CARD = [0.97, 0.97, 0.99, 1]
ROW = [0.9, 0.92, 0.96, 1]
BACKDROP = [0, 0, 0, 0.5]
SHADOW = [0.05, 0.07, 0.12, 0.85]
# The factories' own colours, by factory index: candy, watch, mobile, teddy, soda, cheese.
FACTORY_COLOURS = [[0.93, 0.38, 0.6], [0.31, 0.67, 0.91], [0.16, 0.25, 0.5],
                   [0.56, 0.38, 0.25], [0.85, 0.22, 0.2], [0.95, 0.74, 0.12]]
FACTORY_NAMES = ["Candy", "Watch", "Mobile", "Teddy", "Soda", "Cheese"]
PRODUCTS = ["candy", "watch", "mobile", "teddy", "soda", "cheese"]
PRODUCT_LEVELS = 11


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min),
            "anchorMax": list(anchor_max if anchor_max is not None else anchor_min),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def full():
    return rect((0, 0), (1, 1), size=(0, 0))


def image(color=WHITE, sprite="", raycast=False, **kw):
    c = {"type": "UiImage", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
    c.update(kw)
    return c


def text(value, size, color=WHITE, bold=True, align="MiddleCenter"):
    return {"type": "UiText", "text": value, "font": "DejaVuSans-Bold" if bold else "DejaVuSans",
            "fontSize": size, "color": color, "alignment": align, "wrap": False}


def node(name, components, children=None, active=True):
    n = {"name": name, "components": components}
    if not active:
        n["active"] = False
    if children:
        n["children"] = children
    return n


def label(name, value, size, r, color=WHITE, bold=True, align="MiddleCenter", shadow=True):
    """A text with a dark drop shadow so it reads over the 3D view (same atlas: no extra draw)."""
    kids = []
    if shadow:
        kids.append(node("Shadow", [rect((0, 0), (1, 1), pos=(3, -4), size=(0, 0)),
                                    text(value, size, SHADOW, bold, align)]))
    return node(name, [r, text(value, size, color, bold, align)], kids)


def icon(name, sprite, r, color=WHITE):
    return node(name, [r, image(color, sprite)])


def button(name, r, sprite, color, children=(), on_click=None, normal=None, disabled=None, active=True,
           pulse=False, clicks=True):
    b = {"type": "UiButton"}
    if on_click:
        b["onClick"] = on_click
    if normal is not None:
        b["normalColor"] = normal
    if disabled is not None:
        b["disabledColor"] = disabled
    comps = [r, image(color, sprite, raycast=True), b]
    # A pulsing button keeps its pulse; the others press down, spring back and click. A button whose
    # screen clicks for it (clicks=False) has no press feedback of its own, so a press clicks once.
    if pulse:
        comps.append({"type": "UiPulse"})
    elif clicks:
        comps.append({"type": "GUIButton", "isRollOverButton": False})
    return node(name, comps, list(children), active)


def badge(name, pos=(-10, -10)):
    return node(name, [rect((1, 1), pivot=(0.5, 0.5), pos=pos, size=(64, 64)), image(WHITE, "ui/badge"),
                       {"type": "UiPulse", "amplitude": 0.18, "period": 0.9}], active=False)


# Popup cards scale in from 0.8 over 0.2 s (an ease-out with a little overshoot) when shown.
POP_IN = {"type": "UiPulse", "amplitude": 0, "popFrom": 0.8, "popSeconds": 0.2}


def backdrop():
    return node("Backdrop", [full(), image(BACKDROP, raycast=True)])


def close_button(name, on_click=None, pos=(-18, -18)):
    return button(name, rect((1, 1), pivot=(1, 1), pos=pos, size=(110, 110)), "ui/close", WHITE,
                  on_click=on_click)


# ---------------------------------------------------------------------------------------------
# The HUD


def top_banner():
    return node("TopBanner", [
        rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 170)), image(BAND, raycast=True),
        {"type": "TopBannerUI", "currCreditText": "Content/TopBanner/Credit",
         "creditPerMinText": "Content/TopBanner/PerMin", "versionCode": "Content/TopBanner/DebugTap/Version",
         "debugView": "Content/DebugView", "creditInput": "Content/DebugView/Card/CreditInput",
         "factoryUnlockInput": "Content/DebugView/Card/FactoryInput",
         "hireManagerInput": "Content/DebugView/Card/ManagerInput"}], [
        icon("Coin", "ui/coin", rect((0, 1), pivot=(0, 1), pos=(26, -22), size=(124, 124))),
        label("Credit", "0", 68, rect((0, 1), pivot=(0, 1), pos=(168, -14), size=(620, 90)), GOLD,
              align="MiddleLeft", shadow=False),
        label("PerMin", "0/m", 40, rect((0, 1), pivot=(0, 1), pos=(172, -102), size=(620, 54)),
              [0.62, 0.93, 0.55, 1], align="MiddleLeft", shadow=False),
        button("Settings", rect((1, 1), pivot=(1, 1), pos=(-24, -22), size=(124, 124)), "ui/gear", WHITE,
               on_click="OnSettingScreenClick", clicks=False),
        # The version doubles as the debug control: five quick taps open the panel (cheats on).
        button("DebugTap", rect((1, 0), pivot=(1, 0), pos=(-160, 6), size=(170, 44)), "", [0, 0, 0, 0],
               [label("Version", "v 0.16", 28, full(), [1, 1, 1, 0.75], bold=False, align="MiddleRight",
                      shadow=False)],
               on_click="OnDebugClick"),
    ])


def bottom_tile(name, sprite, caption, colour, badge_name=None):
    kids = [icon("Icon", sprite, rect((0.5, 1), pivot=(0.5, 1), pos=(0, -10), size=(112, 112))),
            label("Label", caption, 30, rect((0.5, 0), pivot=(0.5, 0), pos=(0, 8), size=(230, 44)))]
    if badge_name:
        kids.append(badge(badge_name, pos=(-14, -14)))
    return kids, colour


def bottom_bar():
    tiles = [("Upgrade", "ui/production", "Production", [0.96, 0.55, 0.18, 1], "ProductNotif", -390),
             ("Distribution", "ui/truck", "Trucks", [0.2, 0.6, 0.9, 1], "DistribNotif", -130),
             ("ChangeFactory", "ui/factory", "Factories", [0.88, 0.3, 0.35, 1], "FactoryNotif", 130)]
    buttons = []
    for name, sprite, caption, colour, badge_name, x in tiles:
        kids, _ = bottom_tile(name, sprite, caption, colour, badge_name)
        buttons.append(button(name, rect((0.5, 0), pivot=(0.5, 0), pos=(x, 16), size=(240, 186)),
                              "shapes/tile", colour, kids, clicks=False))
    map_kids, _ = bottom_tile("Map", "ui/map", "Map", [0.3, 0.66, 0.36, 1])
    return node("BottomBar", [rect((0, 0), (1, 0), pivot=(0.5, 0), size=(0, 218)), image(BAND, raycast=True)], [
        node("MainButtons", [full()], buttons),
        button("Map", rect((0.5, 0), pivot=(0.5, 0), pos=(390, 16), size=(240, 186)), "shapes/tile",
               [0.3, 0.66, 0.36, 1], map_kids, clicks=False),
    ])


def offer_button(name, sprite, colour, on_click, y, side=0):
    anchor = (side, 0.5)
    x = 24 if side == 0 else -24
    return button(name, rect(anchor, pivot=(side, 0.5), pos=(x, y), size=(150, 150)), "shapes/round", colour,
                  [icon("Icon", sprite, rect(size=(104, 104))),
                   node("Ring", [rect(size=(150, 150)), image([1, 1, 1, 0.9], "shapes/ring")])],
                  on_click=on_click, active=False, pulse=True)


def offer_popup(name, sprite, colour, title, description_text, offer_id, tutorial_text=None):
    """An offer's popup. With `tutorial_text` it also has a tutorial form, shown while Bea gives the
    offer for free: that text instead of the description, "FREE" on the button, no video icon."""
    tutorial = []
    if tutorial_text:
        tutorial = [node("TutDescription", [rect((0.5, 0.5), pos=(0, -40), size=(780, 130)),
                                            {**text(tutorial_text, 38, INK, False), "wrap": True}],
                         active=False)]
    free = [label("Free", "FREE", 48, full())] if tutorial_text else []
    if free:
        free[0]["active"] = False
    return node(name, [full()], [
        backdrop(),
        node("Card", [rect(size=(860, 760)), image(CARD, "shapes/cardsmall", raycast=True), POP_IN], [
            node("TitleBar", [rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 130)),
                              image(colour, "shapes/row")], [
                label("Title", title, 54, full())]),
            icon("Icon", sprite, rect((0.5, 1), pivot=(0.5, 1), pos=(0, -160), size=(200, 200))),
            node("Description", [rect((0.5, 0.5), pos=(0, -40), size=(780, 130)),
                                 {**text(description_text, 38, INK, False), "wrap": True}]),
            *tutorial,
            node("Watch", [full()], [
                button("WatchButton", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 50), size=(480, 120)),
                       "shapes/pill", PURPLE,
                       [icon("Play", "ui/video", rect((0, 0.5), pivot=(0, 0.5), pos=(30, 0), size=(90, 90))),
                        label("Label", "WATCH", 48, rect((0, 0), (1, 1), pos=(50, 0), size=(-100, 0))),
                        *free],
                       on_click=f"ViewMonetisationAd{offer_id}", clicks=False)]),
            close_button("Close", on_click=f"ViewAdComplete{offer_id}"),
        ]),
    ], active=False)


def factory_list():
    rows = []
    for i, (fname, colour) in enumerate(zip(FACTORY_NAMES, FACTORY_COLOURS)):
        y = -170 - i * 190
        rows.append(button(f"Factory{i}", rect((0.5, 1), pivot=(0.5, 1), pos=(0, y), size=(860, 170)),
                           "shapes/row", colour + [1], [
            label("Name", fname, 50, rect((0, 0.5), pivot=(0, 0.5), pos=(150, 0), size=(360, 80)),
                  align="MiddleLeft"),
            # The price on a dark pill, so the gold reads on every factory's colour.
            node("Cost", [rect((1, 0.5), pivot=(1, 0.5), pos=(-24, 0), size=(250, 96)),
                          image([0.09, 0.13, 0.22, 0.9], "shapes/pill"), text("", 44, GOLD)]),
            node("Next", [rect((1, 1), pos=(-12, -12), size=(70, 70)),
                          image(WHITE, "ui/badge"), {"type": "UiPulse", "amplitude": 0.15}], active=False),
            icon("Locked", "ui/lock", rect((1, 0.5), pivot=(1, 0.5), pos=(-300, 0), size=(84, 84))),
            icon("Picture", "ui/factory", rect((0, 0.5), pivot=(0, 0.5), pos=(30, 0), size=(100, 100))),
        ], on_click=f"OnFactorySelect{i}", clicks=False))
    return node("FactoryPopup", [full()], [
        backdrop(),
        node("Card", [rect(size=(940, 1340)), image(CARD, "shapes/card", raycast=True), POP_IN], [
            node("TitleBar", [rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 140)),
                              image([0.2, 0.28, 0.45, 1], "shapes/row")], [
                label("Title", "FACTORIES", 58, full())]),
            *rows,
            button("CloseFactory", rect((1, 1), pivot=(1, 1), pos=(-14, -14), size=(110, 110)), "ui/close",
                   WHITE, clicks=False),
        ]),
    ], active=False)


def debug_view():
    def field(name, hint, y, content):
        return node(name, [rect((0.5, 1), pivot=(0.5, 1), pos=(-120, y), size=(560, 100)),
                           image([1, 1, 1, 1], raycast=True),
                           {"type": "UiTextInput", "contentType": content, "characterLimit": 40,
                            "textComponent": f"Content/DebugView/Card/{name}/Text"}], [
            node("Text", [rect((0, 0), (1, 1), size=(-30, 0)), text("", 40, INK, False, "MiddleLeft")]),
            node("Hint", [rect((0, 0), (1, 1), size=(-30, 0)), text(hint, 30, GREY, False, "MiddleRight")])])

    def action(name, caption, message, x, y, w=260):
        return button(name, rect((0.5, 1), pivot=(0.5, 1), pos=(x, y), size=(w, 100)), "shapes/button", GREEN,
                      [label("Label", caption, 34, full(), shadow=False)], on_click=message)

    return node("DebugView", [full()], [
        backdrop(),
        node("Card", [rect(size=(940, 1100)), image(CARD, "shapes/card", raycast=True), POP_IN], [
            label("Title", "DEBUG", 54, rect((0.5, 1), pivot=(0.5, 1), pos=(0, -30), size=(600, 80)), INK,
                  shadow=False),
            field("CreditInput", "credit", -150, "IntegerNumber"),
            action("SetCredit", "ADD", "SetCredit", 320, -150),
            field("FactoryInput", "factory 1-6", -280, "IntegerNumber"),
            action("UnlockFactory", "OPEN", "UnlockFactory", 320, -280),
            field("ManagerInput", "factory 1-6", -410, "IntegerNumber"),
            action("SetManager", "HIRE", "SetManager", 320, -410),
            action("HideOnBoarding", "SKIP TUTORIAL", "HideOnBoarding", -220, -560, 420),
            action("ShowAdDebugger", "AD DEBUGGER", "ShowAdDebugger", 220, -560, 420),
            action("DummyButton1", "EVENT 1", "DummyButton1", -220, -690, 420),
            action("DummyButton2", "EVENT 2", "DummyButton2", 220, -690, 420),
            action("ResetAll", "RESET ALL", "ResetAll", 0, -840, 500),
            close_button("HideDebugView", on_click="HideDebugView"),
        ]),
    ], active=False)


def manager_button():
    return node("Manager", [rect((1, 0.5), pivot=(1, 0.5), pos=(-24, 120), size=(170, 170))], [
        button("ManagerButton", rect(size=(150, 150)), "shapes/round", [0.36, 0.42, 0.75, 1],
               [icon("Icon", "ui/manager", rect(size=(110, 110)))], on_click="OnManagerClick"),
        node("Ring", [rect(size=(170, 170)),
                      image(GOLD, "shapes/ring", fillMethod="Radial360", fillOrigin=2, fillAmount=1)]),
    ], active=False)


def hud():
    offers = node("Offers", [full()], [
        offer_button("VipTruck", "ui/vip_truck", [0.56, 0.36, 0.86, 1], "OnVipTruckClick", 260),
        offer_button("Security", "ui/guard", [0.2, 0.5, 0.9, 1], "OnSecurityHireClick", 80),
        offer_button("ExpeditLoading", "ui/boost_loading", [0.96, 0.6, 0.16, 1], "OnExpeditLoadingClick", -100),
        offer_button("ExpeditProduction", "ui/boost_production", [0.3, 0.7, 0.35, 1],
                     "OnExpeditProductionClick", -280),
        manager_button(),
    ])
    popups = [
        offer_popup("VipTruckPopUp", "ui/vip_truck", [0.56, 0.36, 0.86, 1], "VIP CUSTOMER",
                    "A VIP truck pays double for every package!", 0,
                    "This one is on the house: the VIP truck pays double for every package!"),
        offer_popup("SecurityPopUp", "ui/guard", [0.2, 0.5, 0.9, 1], "SECURITY",
                    "Hire a guard to keep thieves away from your packages.", 2),
        offer_popup("ExpeditLoadingPopUp", "ui/boost_loading", [0.96, 0.6, 0.16, 1], "FAST LOADING",
                    "Super workers load the trucks faster.", 3,
                    "On the house: super workers load the trucks faster."),
        offer_popup("ExpeditProductionPopUp", "ui/boost_production", [0.3, 0.7, 0.35, 1], "FAST PRODUCTION",
                    "Your process lines run at top speed.", 4,
                    "On the house: your process lines run at top speed."),
    ]
    C = "Content/"
    screen = {
        "type": "GamePlayScreen", "isLogEnabled": True,
        "bottomBtns": [C + "BottomBar/MainButtons/Upgrade", C + "BottomBar/MainButtons/Distribution",
                       C + "BottomBar/MainButtons/ChangeFactory"],
        "managerObject": C + "Offers/Manager", "managerTimer": C + "Offers/Manager/Ring",
        "mainButtonBase": C + "BottomBar/MainButtons",
        "productNotif": C + "BottomBar/MainButtons/Upgrade/ProductNotif",
        "distribNotif": C + "BottomBar/MainButtons/Distribution/DistribNotif",
        "factoryNotif": C + "BottomBar/MainButtons/ChangeFactory/FactoryNotif",
        "factoryPopup": C + "FactoryPopup",
        "vipTruckGO": C + "Offers/VipTruck", "vipTruckPopUp": C + "VipTruckPopUp",
        "vipTruckDescription": C + "VipTruckPopUp/Card/Description",
        "vipTruckPopUpGOs": [C + "VipTruckPopUp/Card/Close", C + "VipTruckPopUp/Card/Description", C + "VipTruckPopUp/Card/Watch/WatchButton/Play",
                        C + "VipTruckPopUp/Card/Watch/WatchButton/Label"],
        "vipTruckTutGOs": [C + "VipTruckPopUp/Card/TutDescription", C + "VipTruckPopUp/Card/Watch/WatchButton/Free"],
        "securityGO": C + "Offers/Security", "securityPopUp": C + "SecurityPopUp",
        "expeditLoadingGO": C + "Offers/ExpeditLoading", "expeditLoadingPopUp": C + "ExpeditLoadingPopUp",
        "expeditLoadingDescription": C + "ExpeditLoadingPopUp/Card/Description",
        "expeditLoadingPopUpGOs": [C + "ExpeditLoadingPopUp/Card/Close", C + "ExpeditLoadingPopUp/Card/Description", C + "ExpeditLoadingPopUp/Card/Watch/WatchButton/Play",
                        C + "ExpeditLoadingPopUp/Card/Watch/WatchButton/Label"],
        "expeditLoadingTutGOs": [C + "ExpeditLoadingPopUp/Card/TutDescription", C + "ExpeditLoadingPopUp/Card/Watch/WatchButton/Free"],
        "expeditProductionGO": C + "Offers/ExpeditProduction",
        "expeditProductionPopUp": C + "ExpeditProductionPopUp",
        "expeditProductionDescription": C + "ExpeditProductionPopUp/Card/Description",
        "expeditProductionPopUpGOs": [C + "ExpeditProductionPopUp/Card/Close", C + "ExpeditProductionPopUp/Card/Description", C + "ExpeditProductionPopUp/Card/Watch/WatchButton/Play",
                        C + "ExpeditProductionPopUp/Card/Watch/WatchButton/Label"],
        "expeditProductionTutGOs": [C + "ExpeditProductionPopUp/Card/TutDescription", C + "ExpeditProductionPopUp/Card/Watch/WatchButton/Free"],
        "factoryBtn": [C + f"FactoryPopup/Card/Factory{i}" for i in range(6)],
    }
    return {"root": node("GamePlayScreen", [{"type": "Canvas", "sortOrder": 10}, screen], [
        node("Content", [full()], [offers, top_banner(), bottom_bar(), *popups, factory_list(), debug_view()]),
    ])}


# ---------------------------------------------------------------------------------------------
# The upgrade popups


def upgrade_row(name, y, sprite, title, level_name, buy_name, watch_name, bar):
    kids = [icon("Icon", sprite, rect((0, 0.5), pivot=(0, 0.5), pos=(20, 0), size=(130, 130))),
            label("Name", title, 33, rect((0, 1), pivot=(0, 1), pos=(170, -24), size=(300, 56)), INK,
                  align="MiddleLeft", shadow=False)]
    if level_name:
        kids.append(label(level_name, "", 32, rect((0, 0), pivot=(0, 0), pos=(170, 26), size=(320, 50)),
                          [0.3, 0.34, 0.42, 1], bold=False, align="MiddleLeft", shadow=False))
    if bar:
        kids.append(node("FillBg", [rect((0, 0), pivot=(0, 0), pos=(170, 34), size=(290, 40)),
                                    image([0.75, 0.78, 0.84, 1], "shapes/bar")], [
            node("Fill", [full(), image([1, 0.72, 0.15, 1], "shapes/bar", fillMethod="Horizontal",
                                        fillOrigin=0, fillAmount=0)])]))
    kids.append(button(buy_name, rect((1, 0.5), pivot=(1, 0.5), pos=(-22, 0), size=(300, 118)), "shapes/button",
                       WHITE, [
        icon("Coin", "ui/coin", rect((0, 0.5), pivot=(0, 0.5), pos=(14, 0), size=(66, 66))),
        label("Price", "", 44, rect((0, 0), (1, 1), pos=(36, 0), size=(-90, 0)), shadow=False),
        button(watch_name, rect((0, 0.5), pivot=(1, 0.5), pos=(-16, 0), size=(118, 118)), "shapes/round",
               PURPLE, [icon("Play", "ui/video", rect(size=(90, 90)))], active=False, pulse=True),
    ], normal=GREEN, disabled=DISABLED, clicks=False))
    return node(name, [rect((0.5, 1), pivot=(0.5, 1), pos=(0, y), size=(940, 190)),
                       image(ROW, "shapes/row")], kids)


def popup(root_name, comp, title, header, rows, card_height):
    return {"root": node(root_name, [{"type": "Canvas", "sortOrder": 20}, comp], [
        node("Content", [full()], [
            backdrop(),
            node("Card", [rect(pos=(0, -20), size=(1000, card_height)),
                          image(CARD, "shapes/card", raycast=True), POP_IN], [
                node("TitleBar", [rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 140)),
                                  image(FACTORY_COLOURS[0] + [1], "shapes/row")], [
                    label("Title", title, 62, full(), shadow=False)]),
                *header, *rows,
                button("Back", rect((1, 1), pivot=(1, 1), pos=(-16, -16), size=(110, 110)), "ui/close", WHITE,
                       clicks=False),
            ]),
        ]),
    ])}


def production_screen():
    P = "Content/Card/"
    rows = [
        ("ProductRow", "ui/product_value", "Product value", None, "yesProduct", "WatchAdYesProduct", True),
        ("LineRow", "ui/line", "Process line", None, "yesProcessLine", "WatchAdYesProcessLine", True),
        ("LineSpeedRow", "ui/speed", "Line speed", None, "yesProcessLineUpgrade",
         "WatchAdYesProcessLineUpgrade", True),
        ("WorkerRow", "ui/workers", "Workers", "Level", "yesWorkerCountUpgrade", "WatchAdYesWorkerCount", False),
        ("WorkerSpeedRow", "ui/speed", "Worker speed", None, "yesWorkerSpeedUpgrade", "WatchAdYesWorkerSpeed",
         True),
        ("CapacityRow", "ui/capacity", "Worker capacity", "Level", "yesWorkerCapacityUpgrade",
         "WatchAdYesWorkerCapacity", False),
    ]
    built = [upgrade_row(n, -430 - i * 200, s, t, l, b, w, bar) for i, (n, s, t, l, b, w, bar) in enumerate(rows)]
    comp = {"type": "ProductionUpgradeScreen", "isLogEnabled": True, "titleText": P + "TitleBar/Title",
            "titleBar": P + "TitleBar", "factoryColours": FACTORY_COLOURS,
            "currentProductImage": P + "Product/Picture", "currProductValue": P + "Product/Value",
            "currWorkerCount": P + "WorkerRow/Level", "currCapacityCount": P + "CapacityRow/Level"}
    for (n, _, _, _, b, _, _) in rows:
        comp[b] = P + f"{n}/{b}"
    for f, product in enumerate(PRODUCTS):
        comp[f"productImageArray/{f}"] = [f"products/{product}_{lv}" for lv in range(PRODUCT_LEVELS)]
    header = [node("Product", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -150), size=(940, 260)),
                               image([1, 0.96, 0.86, 1], "shapes/row")], [
        node("Picture", [rect((0, 0.5), pivot=(0, 0.5), pos=(30, 0), size=(230, 230)),
                         image(WHITE, "products/candy_0")]),
        label("Value", "PRODUCT VALUE: 0", 44, rect((0, 0.5), pivot=(0, 0.5), pos=(290, 0), size=(630, 90)),
              INK, align="MiddleLeft", shadow=False)])]
    return popup("ProductionUpgradeScreen", comp, "CANDY", header, built, 1660)


def truck_screen():
    P = "Content/Card/"
    rows = [
        ("TruckCountRow", "ui/truck", "Trucks", "Count", "yesTruckCount", "WatchAdYesTruckCount", True),
        ("LoadSpeedRow", "ui/speed", "Loading speed", "Speed", "yesTruckLoadSpeed", "WatchAdYesTruckLoadingSpeed",
         True),
        ("TruckCapacityRow", "ui/capacity", "Truck capacity", "Capacity", "yesTruckCapacity",
         "WatchAdYesTruckCapacity", False),
    ]
    built = []
    for i, (n, s, t, l, b, w, bar) in enumerate(rows):
        r = upgrade_row(n, -170 - i * 200, s, t, l, b, w, bar)
        if bar:  # the row text sits above the bar
            for k in r["children"]:
                if k["name"] == l:
                    k["components"][0]["anchoredPosition"] = [170, 66]
                    k["components"][0]["sizeDelta"] = [320, 40]
                    k["components"][1]["fontSize"] = 28
                if k["name"] == "Name":
                    k["components"][0]["anchoredPosition"] = [170, -14]
            for k in r["children"]:
                if k["name"] == "FillBg":
                    k["components"][0]["anchoredPosition"] = [170, 22]
        built.append(r)
    comp = {"type": "TruckUpgradeScreen", "isLogEnabled": True, "titleText": P + "TitleBar/Title",
            "titleBar": P + "TitleBar", "factoryColours": FACTORY_COLOURS,
            "truckCountText": P + "TruckCountRow/Count", "truckLoadSpeedText": P + "LoadSpeedRow/Speed",
            "truckCapacityText": P + "TruckCapacityRow/Capacity"}
    for (n, _, _, _, b, _, _) in rows:
        comp[b] = P + f"{n}/{b}"
    return popup("TruckUpgradeScreen", comp, "CANDY", [
        icon("Truck", "ui/truck", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 40), size=(150, 150)))], built, 960)


def ad_card():
    return {"root": node("AdCard", [{"type": "Canvas", "sortOrder": 1000},
                                    {"type": "AdCardView", "card": "Card", "titleText": "Card/Ad/Panel/Title",
                                     "countdownText": "Card/Ad/Panel/Countdown", "closeButton": "Card/Close"}], [
        node("Card", [full()], [
            node("Backdrop", [full(), image([0.05, 0.06, 0.1, 0.96], raycast=True)]),
            button("Ad", rect(size=(900, 1300)), "shapes/card", [0.36, 0.2, 0.55, 1], [
                node("Panel", [full()], [
                    label("Title", "Rewarded video", 60, rect((0.5, 1), pivot=(0.5, 1), pos=(0, -80),
                                                             size=(800, 90)), shadow=False),
                    icon("Play", "ui/video", rect(pos=(0, 60), size=(360, 360))),
                    label("Countdown", "", 56, rect((0.5, 0), pivot=(0.5, 0), pos=(0, 160), size=(800, 90)), GOLD,
                          shadow=False),
                    label("Sponsor", "Beltbay Ads", 34, rect((0.5, 0), pivot=(0.5, 0), pos=(0, 60), size=(800, 60)),
                          [1, 1, 1, 0.7], bold=False),
                ])], on_click="ClickAd"),
            button("Close", rect((1, 1), pivot=(1, 1), pos=(-40, -60), size=(130, 130)), "ui/close", WHITE,
                   on_click="CloseAd", active=False),
        ], active=False),
    ])}


def dump(doc):
    """JSON with two-space indents; lists of plain values and small components on one line."""
    text = json.dumps(doc, indent=2)
    # [\n  1,\n  2\n] -> [1, 2] for lists of numbers or strings.
    text = re.sub(r"\[\s*((?:-?[\d.e]+|\"[^\"\n]*\")(?:,\s*(?:-?[\d.e]+|\"[^\"\n]*\"))*)\s*\]",
                  lambda m: "[" + re.sub(r",\s*", ", ", m.group(1)) + "]", text)
    return text


def main():
    assets = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "assets")
    out = assets / "scenes" / "prefabs"
    for name, doc in [("hud", hud()), ("production_screen", production_screen()),
                      ("truck_screen", truck_screen()), ("ad_card", ad_card())]:
        (out / f"{name}.json").write_text(dump(doc) + "\n")
        print(f"wrote {out / name}.json")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the product pictures of the production screen: one SVG per factory and product level
(assets/art/products/<product>_<level>.svg). Each product is drawn from the same simple shapes at
every level; a level changes its colours and adds a finish (a shine from level 3, a gold rim from
level 6, a crown from level 9), so a player sees the product get better as its value rises.

Usage: make_product_art.py [ASSETS_DIR]   (rerun after changing a drawing; the SVGs are committed)
"""
import pathlib
import sys

LEVELS = 11
INK = "#1d2433"
LINE = f'stroke="{INK}" stroke-width="7" stroke-linejoin="round" stroke-linecap="round"'

# (main, second, accent) per level, bright and distinct from one level to the next.
PALETTES = [
    ("#ff6f91", "#ffd1dc", "#ffffff"), ("#4fc3f7", "#e1f5fe", "#ffffff"),
    ("#66bb6a", "#dcedc8", "#ffffff"), ("#ffa726", "#ffe0b2", "#ffffff"),
    ("#ab47bc", "#e1bee7", "#fff59d"), ("#ef5350", "#ffcdd2", "#fff59d"),
    ("#26a69a", "#b2dfdb", "#ffe082"), ("#5c6bc0", "#c5cae9", "#ffe082"),
    ("#ec407a", "#f8bbd0", "#ffd54f"), ("#29b6f6", "#b3e5fc", "#ffd54f"),
    ("#ffca28", "#fff8e1", "#ff7043"),
]


def candy(m, s, a):
    return (f'<path d="M30 64 l-22 -20 v40 z" fill="{s}" {LINE}/>'
            f'<path d="M98 64 l22 -20 v40 z" fill="{s}" {LINE}/>'
            f'<ellipse cx="64" cy="64" rx="36" ry="30" fill="{m}" {LINE}/>'
            f'<path d="M44 44 q20 20 0 40 M64 36 q20 28 0 56 M84 44 q20 20 0 40" fill="none" '
            f'stroke="{s}" stroke-width="6"/>')


def watch(m, s, a):
    return (f'<rect x="46" y="6" width="36" height="30" rx="6" fill="{m}" {LINE}/>'
            f'<rect x="46" y="92" width="36" height="30" rx="6" fill="{m}" {LINE}/>'
            f'<circle cx="64" cy="64" r="38" fill="{m}" {LINE}/>'
            f'<circle cx="64" cy="64" r="28" fill="{s}" stroke="{INK}" stroke-width="4"/>'
            f'<path d="M64 64 v-18 M64 64 l14 8" stroke="{INK}" stroke-width="6" stroke-linecap="round"/>'
            f'<rect x="100" y="58" width="10" height="12" rx="2" fill="{m}" stroke="{INK}" stroke-width="4"/>')


def mobile(m, s, a):
    return (f'<rect x="32" y="8" width="64" height="112" rx="12" fill="{m}" {LINE}/>'
            f'<rect x="40" y="22" width="48" height="80" rx="4" fill="{s}" stroke="{INK}" stroke-width="4"/>'
            f'<rect x="46" y="30" width="14" height="14" rx="3" fill="{m}"/>'
            f'<rect x="66" y="30" width="14" height="14" rx="3" fill="{m}"/>'
            f'<rect x="46" y="50" width="14" height="14" rx="3" fill="{m}"/>'
            f'<circle cx="64" cy="111" r="4" fill="{INK}"/>')


def teddy(m, s, a):
    return (f'<circle cx="36" cy="30" r="14" fill="{m}" {LINE}/>'
            f'<circle cx="92" cy="30" r="14" fill="{m}" {LINE}/>'
            f'<ellipse cx="64" cy="96" rx="34" ry="26" fill="{m}" {LINE}/>'
            f'<circle cx="64" cy="50" r="30" fill="{m}" {LINE}/>'
            f'<ellipse cx="64" cy="60" rx="14" ry="10" fill="{s}" stroke="{INK}" stroke-width="4"/>'
            f'<circle cx="52" cy="44" r="4" fill="{INK}"/><circle cx="76" cy="44" r="4" fill="{INK}"/>'
            f'<circle cx="64" cy="56" r="4" fill="{INK}"/>'
            f'<ellipse cx="64" cy="98" rx="16" ry="12" fill="{s}"/>')


def soda(m, s, a):
    return (f'<path d="M52 8 h24 v16 q18 14 18 38 v50 q0 10 -10 10 h-40 q-10 0 -10 -10 v-50 '
            f'q0 -24 18 -38 z" fill="{m}" {LINE}/>'
            f'<rect x="50" y="4" width="28" height="10" rx="3" fill="{INK}"/>'
            f'<rect x="34" y="62" width="60" height="30" fill="{s}" stroke="{INK}" stroke-width="4"/>'
            f'<path d="M44 78 q10 -10 20 0 t20 0" fill="none" stroke="{m}" stroke-width="6" stroke-linecap="round"/>')


def cheese(m, s, a):
    return (f'<path d="M10 58 l96 -34 l14 34 z" fill="{s}" {LINE}/>'
            f'<path d="M10 58 h110 v46 h-110 z" fill="{m}" {LINE}/>'
            f'<circle cx="36" cy="80" r="9" fill="{s}" stroke="{INK}" stroke-width="4"/>'
            f'<circle cx="70" cy="92" r="6" fill="{s}" stroke="{INK}" stroke-width="4"/>'
            f'<circle cx="96" cy="76" r="8" fill="{s}" stroke="{INK}" stroke-width="4"/>')


PRODUCTS = [("candy", candy), ("watch", watch), ("mobile", mobile), ("teddy", teddy),
            ("soda", soda), ("cheese", cheese)]


def finish(level, accent):
    parts = []
    if level >= 3:  # a shine
        parts.append(f'<path d="M22 30 q6 -12 18 -16" fill="none" stroke="{accent}" stroke-width="7" '
                     f'stroke-linecap="round" opacity="0.9"/>')
    if level >= 6:  # a gold rim: a ring of dots
        parts.append('<g fill="#ffc928" stroke="#1d2433" stroke-width="3">' +
                     "".join(f'<circle cx="{x}" cy="122" r="5"/>' for x in (40, 64, 88)) + "</g>")
    if level >= 9:  # a crown
        parts.append(f'<path d="M92 22 l-2 -18 l10 8 l6 -10 l6 10 l10 -8 l-2 18 z" fill="#ffc928" {LINE}/>')
    return "".join(parts)


def main():
    assets = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "assets")
    out = assets / "art" / "products"
    out.mkdir(parents=True, exist_ok=True)
    for name, draw in PRODUCTS:
        for level in range(LEVELS):
            m, s, a = PALETTES[level]
            svg = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128" width="128" height="128">'
                   f'{draw(m, s, a)}{finish(level, a)}</svg>\n')
            (out / f"{name}_{level}.svg").write_text(svg)
    print(f"wrote {len(PRODUCTS) * LEVELS} pictures to {out}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Reads every #include of the source tree and fails on any that runs against the layers.

Layers, bottom to top: src/engine, src/services, src/game, src/platform, then app/, tools/,
bench/ and tests/ on top. Inside src/game the role folders are ordered too (see GAME_ORDER): a
folder includes only its own and lower folders, except for the seams named in ALLOWED.

Usage: check_includes.py [SOURCE_DIR]   (exit 0 clean, 1 with a line per bad include)
"""
import pathlib
import re
import sys

# Top-level floors of src/ and what each may include (its own floor always).
SRC_FLOORS = {
    "engine": {"engine"},
    "services": {"engine", "services"},
    "game": {"engine", "services", "game"},
    "platform": {"engine", "services", "platform"},
}

# The game's role folders, lowest first.
GAME_ORDER = ["rules", "world", "distribution", "factory", "screens", "tutorial", "director"]

# Headers of the platform's libraries: only src/platform (and services for its own stores) use them.
PLATFORM_HEADERS = re.compile(r"^(SDL|GL/|GLES|epoxy/|sqlite3\.h|httplib\.h)")
PLATFORM_HEADER_USERS = {
    "platform": re.compile(r"^(SDL|GL/|GLES|epoxy/)"),
    "services": re.compile(r"^(sqlite3\.h|httplib\.h)"),
}

# Seams: (including folder, included header) pairs that go upward by design, each with its reason.
ALLOWED = {
    ("*", "game/director/gameplay_manager.h"):
        "the game manager is the hub every site reports to by design: credit, pools, current factory",
    ("*", "game/director/main_director.h"):
        "the start-up director hands out the package and vehicle materials it is given in the scene",
    ("distribution", "game/factory/factory_base.h"):
        "a road belongs to its factory and reads its levels and load time",
    ("distribution", "game/factory/loading_area.h"):
        "a truck at the bay takes its packages from the factory's loading area",
    ("distribution", "game/factory/package.h"):
        "a truck carries the factory's packages in its cargo grid",
    ("distribution", "game/factory/storage_area.h"):
        "a truck's cargo grid is made of the bay's storage slots",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def game_folder(rel):
    parts = rel.parts
    if len(parts) >= 3 and parts[0] == "src" and parts[1] == "game":
        return parts[2] if len(parts) > 3 else ""
    return None


def allowed_seam(folder, header):
    return (folder, header) in ALLOWED or ("*", header) in ALLOWED


def check(root):
    faults = []
    for path in sorted(root.glob("src/**/*")):
        if path.suffix not in (".h", ".cpp", ".hpp", ".inl"):
            continue
        rel = path.relative_to(root)
        floor = rel.parts[1]
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, header = m.groups()
            where = f"{rel}:{number}: {line.strip()}"
            if kind == "<":
                if PLATFORM_HEADERS.match(header):
                    user = PLATFORM_HEADER_USERS.get(floor)
                    if not (user and user.match(header)):
                        faults.append(f"{where}: {floor} must not use the platform's libraries")
                continue
            target_floor = header.split("/", 1)[0]
            if target_floor not in SRC_FLOORS:
                continue  # a header beside the file
            if target_floor not in SRC_FLOORS.get(floor, set()):
                faults.append(f"{where}: {floor} must not include {target_floor}")
                continue
            if floor != "game" or target_floor != "game":
                continue
            folder = game_folder(rel)
            hparts = header.split("/")
            target = hparts[1] if len(hparts) > 2 else ""
            if folder not in GAME_ORDER or target not in GAME_ORDER:
                if folder != target:
                    faults.append(f"{where}: game files belong in a role folder ({GAME_ORDER})")
                continue
            if GAME_ORDER.index(target) > GAME_ORDER.index(folder) and not allowed_seam(folder, header):
                faults.append(f"{where}: game/{folder} must not include the higher game/{target}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) run against the layers")
        return 1
    print("includes run one way")
    return 0


if __name__ == "__main__":
    sys.exit(main())

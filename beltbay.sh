#!/usr/bin/env bash
# One-stop set-up for a fresh Debian machine: installs the packages the game needs (when missing),
# configures and builds, then plays the game or runs the tests.
#   ./beltbay.sh play [game options]   build and play
#   ./beltbay.sh test [preset]         build and run every test (preset: default, debug or asan)
#   ./beltbay.sh fuzz [seconds] [target...]  build the fuzz targets and run each that long (20 s)
#   ./beltbay.sh packages              print the Debian packages it needs, one a line (CI installs
#                                      them from this list too: .ci/run)
set -euo pipefail
cd "$(dirname "$0")"

# The one list of the Debian packages the build, the game and the tests need.
PACKAGES=(build-essential cmake ninja-build pkg-config
          libsdl2-dev libsdl2-mixer-dev libepoxy-dev libglm-dev nlohmann-json3-dev
          libsqlite3-dev sqlite3 libstb-dev fonts-dejavu-core libtweeny-dev libspdlog-dev
          libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev libcli11-dev
          libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev
          xvfb xauth libgl1-mesa-dri python3 python3-matplotlib librsvg2-bin
          clang-14 libclang-rt-14-dev)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return
    fi
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

build() {
    local preset="$1"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
}

cmd="${1:-play}"
shift || true
case "$cmd" in
    play)
        install_packages
        build default
        exec ./build/default/app/beltbay "$@"
        ;;
    packages)
        printf '%s\n' "${PACKAGES[@]}"
        ;;
    test)
        preset="${1:-default}"
        install_packages
        build "$preset"
        ctest --preset "$preset"
        ;;
    fuzz)
        install_packages
        build fuzz
        exec tests/fuzz/run_fuzzers.sh "$@"
        ;;
    *)
        echo "usage: $0 play [game options] | test [default|debug|asan] | fuzz [seconds] [target...] | packages" >&2
        exit 2
        ;;
esac

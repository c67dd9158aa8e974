# Shared by the scripts: where the project is, installing what is missing,
# building, and a virtual display when there is none.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

say() { printf '== %s\n' "$*" >&2; }

# Debian packages the build, the programs and the tests need.
neededPackages=(cmake make g++ pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev
    libgl1-mesa-dri libx11-dev libxtst-dev libassimp-dev libstb-dev libgtest-dev libbenchmark-dev
    xvfb xdotool x11-utils x11-apps openbox xauth imagemagick valgrind assimp-testmodels time
    dpkg-dev file lintian desktop-file-utils mandoc nettle-dev appstream libxml2-utils
    shared-mime-info libglib2.0-bin libnotify-bin graphviz libwebp-dev libzip-dev nlohmann-json3-dev
    libmeshoptimizer-dev gltfpack procps libegl-dev libegl-mesa0 bubblewrap
    libexpat1-dev sweethome3d default-jdk-headless libjava3d-jni
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev python3)

installMissing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { say "not root and no sudo: install ${missing[*]} by hand"; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

# build DIR [cmake options...]
build() {
    local dir="$1"
    shift
    say "configuring and building in ${dir#"$root"/}"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)" >/dev/null
}

# Starts Xvfb on a free display unless one is set. -noreset keeps the server
# (and its pointer) as it is when its last client leaves.
ensureDisplay() {
    [ -n "${DISPLAY:-}" ] && return 0
    local fifo number
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" 2>/dev/null &
    xvfbPid=$!
    read -r number <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$number"
    trap 'kill "$xvfbPid" 2>/dev/null || true' EXIT
    say "started Xvfb on $DISPLAY"
}

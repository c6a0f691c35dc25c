#!/bin/sh
# The processor share of a single player standing in Demo4 in full screen on
# a virtual X screen (Xvfb, with openbox) of the size given: user and system
# time over wall time from /proc/<pid>/stat, over SHARE_SECONDS (default 20)
# after 5 s to start. Prints the share in percent of a core. Extra arguments
# go to the game (as -scale=integer); SDL_RENDER_DRIVER=software picks SDL's
# software renderer where SDL would take its OpenGL one.
#   scripts/fullscreen-share.sh [build dir, default build/default] [WxH, default 1920x1080] [game switches]
set -u
build=$(cd "${1:-build/default}" && pwd) || exit 2
size=${2:-1920x1080}
[ $# -gt 2 ] && shift 2 || set --
seconds=${SHARE_SECONDS:-20}
[ -x "$build/pell2" ] || { echo "no $build/pell2: build the default preset first" >&2; exit 2; }
for c in Xvfb openbox bc; do command -v "$c" >/dev/null || { echo "no $c" >&2; exit 2; }; done
work=$(mktemp -d)
xpid= wmpid= pid=
cleanup() {
    for p in $pid $wmpid $xpid; do kill "$p" 2>/dev/null; done
    for p in $pid $wmpid $xpid; do wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

ticks() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    set -- $stat
    echo $((${12} + ${13}))
}

Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
openbox >/dev/null 2>&1 &
wmpid=$!
sleep 1

mkdir -p "$work/game/config" "$work/game/run"
chmod 700 "$work/game/run"
ln "$build/pell2" "$work/game/" 2>/dev/null || cp "$build/pell2" "$work/game/"
for f in "$build"/*.[wW]7*; do cp "$f" "$work/game/"; done
(cd "$work/game" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/game/config" \
    XDG_RUNTIME_DIR="$work/game/run" XDG_DATA_HOME="$work/game/data" ./pell2 -fullscreen "$@" Demo4.w7l \
    >"$work/game/out.txt" 2>&1) &
pid=$!
sleep 5
hz=$(getconf CLK_TCK)
before=$(ticks "$pid") || { echo "the game did not start" >&2; exit 1; }
start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks "$pid") || { echo "the game ended by itself" >&2; exit 1; }
end=$(date +%s.%N)
echo "scale=2; 100 * ($after - $before) / $hz / ($end - $start)" | bc

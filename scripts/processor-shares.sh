#!/bin/bash
# The processor share of running copies of the game, from /proc/<pid>/stat
# (user and system time over wall time):
#  - a single player standing in Demo4 (the woods at dusk) with sound on SDL's
#    dummy audio device and the dummy video driver, over SHARE_SECONDS
#    (default 20) after 5 s to start;
#  - the server of a full-house load test (32 players, two of them its own with
#    both views drawn) over a run of SHARE_SECONDS, as the load test prints it.
# Prints lines "what<TAB>percent<TAB>goal" (to the file given, else to
# standard output), which pell2_bench --pell2_shares=FILE adds to its summary.
# The copies open the game's ports: run it where no other copy plays
# (netns-run on a shared machine).
#   scripts/processor-shares.sh [build dir, default build/default] [out file]
set -u
build=$(cd "${1:-build/default}" && pwd) || exit 2
out=${2:-/dev/stdout}
seconds=${SHARE_SECONDS:-20}
[ -x "$build/pell2" ] || { echo "no $build/pell2: build the default preset first" >&2; exit 2; }
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Processor ticks (user + system) of a process; the fields after its name.
ticks() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    set -- $stat
    echo $((${12} + ${13}))
}

# A folder of its own: the program and the data set beside it (the game
# writes its log, settings and high scores there), its own settings store.
mkdir -p "$work/game/config" "$work/game/run"
chmod 700 "$work/game/run"
ln "$build/pell2" "$work/game/" 2>/dev/null || cp "$build/pell2" "$work/game/"
for f in "$build"/*.[wW]7*; do
    case "$f" in
    *.[wW]7[mMhH]) cp "$f" "$work/game/" ;;
    *) ln "$f" "$work/game/" 2>/dev/null || cp "$f" "$work/game/" ;;
    esac
done

(cd "$work/game" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/game/config" \
    XDG_RUNTIME_DIR="$work/game/run" ./pell2 Demo4.w7l >"$work/game/out.txt" 2>&1) &
pid=$!
sleep 5
hz=$(getconf CLK_TCK)
before=$(ticks "$pid") || { echo "the single-player copy did not start" >&2; exit 1; }
start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks "$pid") || { echo "the single-player copy ended by itself" >&2; exit 1; }
end=$(date +%s.%N)
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
single=$(echo "scale=2; 100 * ($after - $before) / $hz / ($end - $start)" | bc)

server=
if [ -x "$build/pell2_tests" ]; then
    table=$(cd "$build" && PELL2_LOADTEST=1 LOADTEST_SECONDS=$seconds SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        ./pell2_tests --gtest_filter='LoadTestFixedPorts.*' 2>&1)
    server=$(echo "$table" | awk '$1 == "server" && $4 ~ /%$/ { sub(/%$/, "", $4); print $4; exit }')
    [ -n "$server" ] || echo "the load test printed no server row" >&2
else
    echo "no $build/pell2_tests: the load test's server is left out" >&2
fi

{
    printf 'single player, Demo4, sound on\t%s\t5\n' "$single"
    [ -n "$server" ] && printf 'load-test server, 32 players\t%s\t10\n' "$server"
} >"$out"

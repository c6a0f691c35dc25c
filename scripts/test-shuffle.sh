#!/bin/sh
# Runs the whole test binary as one process in shuffled orders, one pass per
# seed: a test that passes only after (or before) another hides state that a
# game, a level or a connection leaves for the next, which a player meets in
# a second game of one run. Usage:
#
#   scripts/test-shuffle.sh <build folder> <seed>...
#
# SHUFFLE_REPEAT=n runs each pass n times in the same process (gtest shuffles
# each time anew, the seeds following on). SHUFFLE_TIMEOUT (seconds, default
# 3600) ends a pass that hangs. Each pass writes <build folder>/shuffle-<seed>.log;
# a failing pass shows its failures and last lines there, and the script
# fails when any pass did, after running all of them. A failing order comes
# back with <build folder>/pell2_tests --gtest_shuffle --gtest_random_seed=<seed>.
#
# Tests that bind the game's fixed ports meet any other copy on this machine
# that uses them: on a shared machine run it in a network namespace of its own.
set -u
build=${1:?usage: test-shuffle.sh <build folder> <seed>...}
shift
[ $# -gt 0 ] || { echo "test-shuffle: no seeds given" >&2; exit 2; }
binary=$build/pell2_tests
[ -x "$binary" ] || { echo "test-shuffle: $binary is not built" >&2; exit 2; }
repeat=${SHUFFLE_REPEAT:-1}
limit=${SHUFFLE_TIMEOUT:-3600}
case $repeat$limit in
*[!0-9]*) echo "test-shuffle: SHUFFLE_REPEAT and SHUFFLE_TIMEOUT are whole numbers" >&2; exit 2 ;;
esac

failed=""
for seed in "$@"; do
    case $seed in
    '' | *[!0-9]*) echo "test-shuffle: a seed is a whole number, not '$seed'" >&2; exit 2 ;;
    esac
    log=$build/shuffle-$seed.log
    started=$(date +%s)
    if [ "$repeat" -gt 1 ]; then echo "test-shuffle: seed $seed, $repeat passes in one process"
    else echo "test-shuffle: seed $seed"; fi
    # The tests find their data beside the binary.
    # As ctest runs them: the leak check at exit is left to the fuzz runs.
    (cd "$build" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} timeout "$limit" ./pell2_tests --gtest_shuffle \
        --gtest_random_seed="$seed" --gtest_repeat="$repeat" --gtest_brief=1) >"$log" 2>&1
    code=$?
    took=$(($(date +%s) - started))
    if [ $code -eq 0 ]; then
        echo "test-shuffle: seed $seed passed in ${took} s"
        continue
    fi
    [ $code -eq 124 ] && echo "test-shuffle: seed $seed did not end within $limit s"
    echo "test-shuffle: seed $seed FAILED (exit $code, ${took} s); $log:"
    grep -E '^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error' "$log" | sort -u | head -40
    tail -n 15 "$log"
    failed="$failed $seed"
done
if [ -n "$failed" ]; then
    echo "test-shuffle: failed seeds:$failed"
    exit 1
fi
echo "test-shuffle: all $# seed(s) passed"

#!/bin/sh
# Runs every benchmark of pell2_bench for a moment: each one alone, the whole
# set in its own order, and the whole set shuffled (each benchmark twice, in a
# random order) a few times. It fails when a run crashes, ends with an error,
# hangs for ten minutes, or a benchmark reports an error, which is what a
# benchmark that leaves the game in another state than it found it does to
# the ones after it. The benchmarks open sockets on the game's ports: run it
# where no copy of the game plays (scripts/bench-check.sh [build dir] [shuffles]).
set -u
build=${1:-build/default}
shuffles=${2:-3}
bench="$build/pell2_bench"
[ -x "$bench" ] || { echo "no $bench: build the default preset first" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0

# run <name> <arguments...>: one run, its output kept when it fails.
run() {
    name=$1
    shift
    timeout 600 "$bench" --benchmark_min_time=0.002 "$@" >"$out/run.txt" 2>&1
    code=$?
    if [ $code -ne 0 ] || grep -q "ERROR OCCURRED" "$out/run.txt"; then
        echo "FAILED ($code): $name"
        grep -E "ERROR OCCURRED|signaled|internal error|Fatal" "$out/run.txt" | head -5
        tail -3 "$out/run.txt"
        failed=1
    fi
}

"$bench" --benchmark_list_tests >"$out/list.txt" || exit 2
count=$(wc -l <"$out/list.txt")
echo "$count benchmarks, each alone"
while read -r name; do
    # The name as a whole-name filter: its regex characters taken literally.
    pattern=$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|/]/\\&/g')
    run "$name alone" --benchmark_filter="^$pattern\$"
done <"$out/list.txt"
echo "the whole set in order"
run "the whole set"
i=1
while [ "$i" -le "$shuffles" ]; do
    echo "the whole set shuffled ($i of $shuffles)"
    run "shuffle $i" --benchmark_enable_random_interleaving=true --benchmark_repetitions=2
    i=$((i + 1))
done
[ $failed -eq 0 ] && echo "every run passed"
exit $failed

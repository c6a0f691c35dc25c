#!/bin/bash
# Runs every built libFuzzer target for the given number of seconds on its seed
# corpus, as many at once as the machine has cores (FUZZ_JOBS overrides), each
# target on one core. Extra arguments go to every target (CI's short run passes
# -detect_leaks=0: a fatal error unwound by the harness may strand a block,
# which is not a fault of the game, and a short run must not fail by chance).
#
# Every input runs under a memory and a time limit, so that a size taken from
# a damaged file fails the run at once instead of passing slowly: no single
# block above FUZZ_MALLOC_LIMIT_MB (default 64; the largest honest input of any
# target takes a 16 MB pool) and no input longer than FUZZ_TIMEOUT seconds
# (default 5; no input of a one-minute run of any target took 2 s). libFuzzer checks
# the block size only while its own leak check is on, so -detect_leaks=0 is
# handed to the sanitizer instead, which leaves the libFuzzer check running.
#
# The targets are those of build/fuzz, or of the build folder FUZZ_BUILD names
# (make test runs those of its ASan+UBSan build). A target's output goes to
# <build folder>/<target>.log; a failing target's last lines are shown when it
# ends, and the script fails when any target did.
#
# Each target works on a corpus of its own, its seeds from fuzz/corpus/<name>
# copied in first: by default <build folder>/corpus-<target>, gone with the build
# folder. With FUZZ_CORPUS=<folder> (make fuzz-long) the corpus is
# <folder>/<name> and a find is saved in <folder>/finds/, so a long run goes
# on from the inputs the runs before it found.
set -e
SECONDS_EACH=${1:-10}
shift 2>/dev/null || true
MALLOC_LIMIT_MB=${FUZZ_MALLOC_LIMIT_MB:-64}
TIMEOUT=${FUZZ_TIMEOUT:-5}
JOBS=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}
ARGS=()
for arg in "$@"; do
  if [ "$arg" = "-detect_leaks=0" ]; then
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    export ASAN_OPTIONS
  else
    ARGS+=("$arg")
  fi
done
DIR="$(pwd)/${FUZZ_BUILD:-build/fuzz}"
CORPORA="$(pwd)/fuzz/corpus"
KEPT=${FUZZ_CORPUS:+$(mkdir -p "$FUZZ_CORPUS/finds" && cd "$FUZZ_CORPUS" && pwd)}

# One target: its seeds copied into its working corpus, then the run.
run_one() {
  local f=$1 name
  name=$(basename "$f")
  local corpus="$CORPORA/${name#fuzz_}" work="$DIR/corpus-$name" finds="$DIR/$name-"
  if [ -n "$KEPT" ]; then
    work="$KEPT/${name#fuzz_}"
    finds="$KEPT/finds/$name-"
  fi
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  if "$f" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -artifact_prefix="$finds" \
      -malloc_limit_mb="$MALLOC_LIMIT_MB" -timeout="$TIMEOUT" "${ARGS[@]}" "$work" \
      > "$DIR/$name.log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$DIR/$name.log")
    echo "== $name: ${runs:-?} inputs in $SECONDS_EACH s"
  else
    # One write, so that the lines of targets ending together do not mix.
    printf '== %s FAILED\n%s\n' "$name" "$(tail -40 "$DIR/$name.log")"
    return 1
  fi
}

targets=()
for f in "$DIR"/fuzz_*; do
  [ -x "$f" ] && [ -f "$f" ] && targets+=("$f")
done
echo "== ${#targets[@]} fuzz targets, $SECONDS_EACH s each, $JOBS at a time${KEPT:+, corpora in $KEPT}"

status=0
running=0
for f in "${targets[@]}"; do
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_one "$f" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status

#!/bin/sh
# Runs every built libFuzzer target for the given number of seconds on its seed corpus.
# Extra arguments go to every target (CI's short run passes -detect_leaks=0:
# a fatal error unwound by the harness may strand a block, which is not a fault
# of the game, and a short run must not fail by chance).
#
# Every input runs under a memory and a time limit, so that a size taken from
# a damaged file fails the run at once instead of passing slowly: no single
# block above FUZZ_MALLOC_LIMIT_MB (default 64; the largest honest input of any
# target takes a 16 MB pool) and no input longer than FUZZ_TIMEOUT seconds
# (default 5; no input of a one-minute run of any target took 2 s). libFuzzer checks
# the block size only while its own leak check is on, so -detect_leaks=0 is
# handed to the sanitizer instead, which leaves the libFuzzer check running.
set -e
SECONDS_EACH=${1:-10}
shift 2>/dev/null || true
MALLOC_LIMIT_MB=${FUZZ_MALLOC_LIMIT_MB:-64}
TIMEOUT=${FUZZ_TIMEOUT:-5}
for arg in "$@"; do
  shift
  if [ "$arg" = "-detect_leaks=0" ]; then
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    export ASAN_OPTIONS
  else
    set -- "$@" "$arg"
  fi
done
DIR="$(pwd)/build/fuzz"
status=0
for f in "$DIR"/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$(pwd)/fuzz/corpus/${name#fuzz_}"
  work="$DIR/corpus-$name"
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  echo "== $name ($SECONDS_EACH s)"
  if ! "$f" -max_total_time="$SECONDS_EACH" -print_final_stats=0 -artifact_prefix="$DIR/$name-" \
      -malloc_limit_mb="$MALLOC_LIMIT_MB" -timeout="$TIMEOUT" "$@" "$work" \
      > "$DIR/$name.log" 2>&1; then
    tail -40 "$DIR/$name.log"
    status=1
  fi
done
exit $status

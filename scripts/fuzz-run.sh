#!/bin/sh
# Runs every built libFuzzer target for the given number of seconds on its seed corpus.
# Extra arguments go to every target (CI's short run passes -detect_leaks=0:
# a fatal error unwound by the harness may strand a block, which is not a fault
# of the game, and a short run must not fail by chance).
set -e
SECONDS_EACH=${1:-10}
shift 2>/dev/null || true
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
  if ! "$f" -max_total_time="$SECONDS_EACH" -print_final_stats=0 -artifact_prefix="$DIR/$name-" "$@" "$work" \
      > "$DIR/$name.log" 2>&1; then
    tail -40 "$DIR/$name.log"
    status=1
  fi
done
exit $status

#!/bin/sh
# Runs every built libFuzzer target for the given number of seconds on its seed corpus.
set -e
SECONDS_EACH=${1:-10}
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
  if ! "$f" -max_total_time="$SECONDS_EACH" -print_final_stats=0 "$work" > "$DIR/$name.log" 2>&1; then
    tail -40 "$DIR/$name.log"
    status=1
  fi
done
exit $status

#!/bin/bash
# Plays every demo level headless with pell2-sim, alone (single) and two
# players in battle, with both players running, jumping and firing, and
# prints the game state's hash half-way and at the end of each run: two builds
# that play the game the same print the same lines.
#   scripts/level-hashes.sh [build dir, default build/default] > hashes.txt
# LEVEL_HASH_TICKS sets the length of each run (default 5000 ticks).
BUILD=${1:-build/default}
TICKS=${LEVEL_HASH_TICKS:-5000}
LEVELS="Demo1.w7l Demo2.w7l Demo3.w7l Demo4.w7l Demo5.w7l Demo6.w7l Demo7.w7l BATTLE1.W7L RACE1.W7L
TREASUR1.W7L CAPTURE1.W7L EPCAST.W7L EPMEAD.W7L NETTEST.W7L"

# Each player runs one way for 400 ticks and then the other (the second
# player the other way first), jumps every 100 ticks and fires every 50.
input() {
  local players=$1 lines="" p t way jump
  for ((p = 0; p < players; p++)); do
    for ((t = 1; t < TICKS; t += 50)); do
      if (((t / 400 + p) % 2)); then way=L; else way=R; fi
      jump=""
      ((t % 100 == 1)) && jump="+jump"
      lines+="$t-$((t + 49)) $p $way$jump;$((t + 20))-$((t + 23)) $p fire;"
    done
  done
  echo "$lines"
}

for level in $LEVELS; do
  for run in single:1 battle:2; do
    mode=${run%%:*}
    players=${run#*:}
    out=$(cd "$BUILD" && ./pell2-sim run "$level" --data . --ticks "$TICKS" --mode "$mode" --players "$players" \
      --input "$(input "$players")" --hash --hash-at $((TICKS / 2)) 2>&1)
    code=$?
    mid=$(echo "$out" | awk '/^hash t=/ { print $3; exit }')
    end=$(echo "$out" | awk '/^hash / && !/^hash t=/ { h = $2 } END { print h }')
    ticks=$(echo "$out" | awk '/^ticks / { print $2 }')
    printf "%-13s %-7s exit=%d ticks=%s mid=%s end=%s\n" "$level" "$mode" "$code" "$ticks" "$mid" "$end"
  done
done

#!/bin/bash
# Tries the README's set-up block in a fresh minimal Debian root and times each
# step, for the README's set-up figures. Run as root on a machine with
# debootstrap, unshare and the network:
#   fresh-root.sh <new root folder> [bookworm|trixie] [cores, e.g. 5-7] [run|test|both]
# The commands are read from the README (scripts/readme-setup.sh); the clone
# takes this checkout's HEAD from a bare copy in the root. Every step runs in
# the root pinned to the cores. The packages come from the network, so the two
# make lines run in two parts: their install step first (what `make run` and
# `make test` start with), then the rest in a private network namespace,
# where the tests' fixed ports meet no other machine's. `make run` runs with
# SDL's dummy drivers and ends when the game says its main menu is up;
# `make test` runs with CI=true. Each line of output gets the seconds since
# its step started; the load average is sampled every 30 s into load.txt.
set -e
ROOT=$1
SUITE=${2:-bookworm}
CORES=${3:-0-2}
WHAT=${4:-both}
SRC="$(cd "$(dirname "$0")/.." && pwd)"
[ -n "$ROOT" ] && [ ! -e "$ROOT" ] || { echo "usage: $0 <new root folder> [suite] [cores] [run|test|both]" >&2; exit 2; }
LOG="$ROOT.log"

main() {
  debootstrap --variant=minbase "$SUITE" "$ROOT" http://deb.debian.org/debian > "$ROOT.debootstrap.log" 2>&1
  cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
  git clone -q --bare "$SRC" "$ROOT/srv/pell2.git"
  mount -t proc proc "$ROOT/proc"
  mount --bind /dev "$ROOT/dev"
  trap 'umount "$ROOT/proc" "$ROOT/dev"; kill $sampler 2>/dev/null' EXIT
  (while true; do echo "$(date +%T) $(cut -d' ' -f1-3 /proc/loadavg)"; sleep 30; done) > "$ROOT.load.txt" &
  sampler=$!
  echo "== $(date -u +%F) $SUITE, commit $(git -C "$SRC" rev-parse --short HEAD), cores $CORES of $(nproc)," \
       "load $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$LOG"

  local lines=()
  mapfile -t lines < <(sh "$SRC/scripts/readme-setup.sh" "$SRC/README.md" | sed 's|<repository>|/srv/pell2.git|')
  step "${lines[0]}" net "${lines[0]}"
  step "${lines[1]}" net "cd /root && ${lines[1]}"
  for line in "${lines[@]:2}"; do
    case "$line" in
      "make run")
        [ "$WHAT" = test ] && continue
        step "make run: packages" net "cd /root/pell2 && ./scripts/install-deps.sh"
        step "make run: the rest, to the menu" netns \
             "cd /root/pell2 && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy make run" "the main menu is up" ;;
      "make test")
        [ "$WHAT" = run ] && continue
        step "make test: packages" net "cd /root/pell2 && ./scripts/install-deps.sh test"
        step "make test CI=true: the rest" netns "cd /root/pell2 && CI=true make test" ;;
      *) echo "fresh-root.sh: the set-up block has a line it does not know: $line" >&2; exit 2 ;;
    esac
  done
}

# step <name> <net|netns> <command> [line that ends it]
step() {
  local name=$1 where=$2 command=$3 until=$4 start
  local run=(taskset -c "$CORES" chroot "$ROOT" env -i HOME=/root TERM=dumb LANG=C.UTF-8
             PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin sh -c "$command")
  [ "$where" = netns ] && run=(unshare -n sh -c 'ip link set lo up && exec "$@"' netns "${run[@]}")
  echo "== $name: $command" | tee -a "$LOG"
  start=$(date +%s)
  local fifo="$ROOT.fifo" pid status=0
  rm -f "$fifo" && mkfifo "$fifo"
  setsid "${run[@]}" > "$fifo" 2>&1 &
  pid=$!
  while IFS= read -r l; do
    printf '%5d %s\n' $(($(date +%s) - start)) "$l" >> "$LOG"
    if [ -n "$until" ] && [[ "$l" == *"$until"* ]]; then
      kill -- -"$pid" 2>/dev/null || true
    fi
  done < "$fifo"
  wait "$pid" || status=$?
  [ -n "$until" ] && status=0
  echo "== $name: $(($(date +%s) - start)) s, exit $status, load $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$LOG"
  return $status
}

# Read whole before it runs, so that an edit of this file cannot change a run.
main; exit

#!/bin/sh
# The Debian package in a fresh minimal Debian 12 root: installed with apt,
# started by an ordinary user with SDL's dummy drivers until the main menu
# shows, which must write nothing outside that user's home; then removed,
# which must leave no file of the package behind. Needs root, debootstrap and
# the network to Debian's archive; not part of make test.
# Usage: scripts/fresh-root-test.sh <pell2_*.deb> [suite, default bookworm]
set -e
DEB=$(readlink -f "$1")
SUITE=${2:-bookworm}
[ -f "$DEB" ] || { echo "usage: $0 <pell2_*.deb> [suite]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0 needs root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap > /dev/null || { echo "$0 needs debootstrap" >&2; exit 2; }

ROOT=$(mktemp -d /tmp/pell2-root.XXXXXX)
# The root folder of the system: every user must reach it.
chmod 755 "$ROOT"
cleanup() {
  umount "$ROOT/proc" 2>/dev/null || true
  umount "$ROOT/dev" 2>/dev/null || true
  rm -rf "$ROOT"
}
trap cleanup EXIT
in_root() { chroot "$ROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== debootstrap --variant=minbase $SUITE"
debootstrap --variant=minbase "$SUITE" "$ROOT" > "$ROOT.debootstrap.log" 2>&1 || { tail "$ROOT.debootstrap.log"; exit 1; }
rm -f "$ROOT.debootstrap.log"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
mount -t proc proc "$ROOT/proc"
mount --bind /dev "$ROOT/dev"
cp "$DEB" "$ROOT/tmp/"

echo "== apt-get install ./$(basename "$DEB")"
in_root apt-get update -qq
in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$DEB")" > "$ROOT/tmp/install.log" 2>&1 \
  || { tail -20 "$ROOT/tmp/install.log"; exit 1; }
grep -E "^(Need to get|After this operation)|newly installed" "$ROOT/tmp/install.log" || true
in_root dpkg -L pell2 > "$ROOT/tmp/files.txt"

echo "== an ordinary user starts pell2"
in_root useradd --create-home player
printf 'screen MAIN_MENU\nwait 30\nquit\n' > "$ROOT/home/player/menu.txt"
in_root chown player: /home/player/menu.txt
touch "$ROOT/tmp/marker"
sleep 1
start=$(date +%s)
# setpriv, not su: a login would write its own records outside the home.
in_root setpriv --reuid=player --regid=player --init-groups /bin/sh -c 'cd /tmp && HOME=/home/player \
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PELL2_TEST_SCRIPT=/home/player/menu.txt pell2 -nosound \
  > /tmp/pell2.out 2>&1; echo "exit $?" >> /tmp/pell2.out'
echo "the menu was reached and left in $(( $(date +%s) - start )) s: $(tail -1 "$ROOT/tmp/pell2.out")"
grep -q "TEST: screen MAIN_MENU" "$ROOT/home/player/.local/state/pell2/pell2.log" \
  || { echo "FAILED: the main menu was not reached"; cat "$ROOT/tmp/pell2.out"; exit 1; }
echo "files written:"
(cd "$ROOT" && find . -xdev -newer tmp/marker ! -type d ! -path ./proc/\* ! -path ./dev/\* | sed 's/^\.//')
outside=$(cd "$ROOT" && find . -xdev -newer tmp/marker ! -type d ! -path ./proc/\* ! -path ./dev/\* \
          ! -path ./home/player/\* ! -path ./tmp/pell2.out | sed 's/^\.//')
[ -z "$outside" ] || { echo "FAILED: written outside the home: $outside"; exit 1; }
echo "nothing outside /home/player"

echo "== apt-get remove pell2"
in_root apt-get remove -y -qq pell2 > /dev/null
left=""
while read -r f; do
  [ -f "$ROOT$f" ] || [ -L "$ROOT$f" ] && left="$left $f"
done < "$ROOT/tmp/files.txt"
[ -z "$left" ] || { echo "FAILED: left behind:$left"; exit 1; }
[ -e "$ROOT/usr/share/pell2" ] && { echo "FAILED: /usr/share/pell2 is left"; exit 1; }
echo "no file of the package is left ($(grep -c . "$ROOT/tmp/files.txt") paths checked)"
echo "fresh-root test passed"

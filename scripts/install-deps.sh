#!/bin/sh
# Installs the Debian or Ubuntu packages a build needs, only those that are
# missing (through sudo when not run as root):
#   install-deps.sh        what the game and its data need (make run)
#   install-deps.sh test   that, and what the tests, the benchmarks and the
#                          fuzz targets need (make test)
#   install-deps.sh package  the game's, and what the Debian package's build
#                          and its check need (make package)
set -e

GAME_PACKAGES="g++ cmake make pkg-config libsdl2-dev zlib1g-dev libimgui-dev"
# ccache only pays for itself in builds after the first. The install test
# checks the desktop entry and the AppStream metadata with their validators;
# the screen test runs the game on a virtual X screen (Xvfb) under a window
# manager (openbox), finds the game's window (xwininfo) and reads the screen
# with ImageMagick.
TEST_PACKAGES="ccache libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils appstream xvfb openbox imagemagick x11-utils"
# dpkg-shlibdeps names the package's dependencies; lintian checks it.
PACKAGE_PACKAGES="dpkg-dev lintian"
# The fuzz targets take clang with its fuzzer runtime of the same release,
# and that release's llvm-symbolizer (llvm-<n>), without which a crash report
# names no function or line. Newest first; cmake/find_fuzz_clang.cmake reads
# this line too.
CLANG_VERSIONS="19 18 17 16 15 14"

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# apt has a version of the package that it could install.
offered() {
  apt-cache policy "$1" 2>/dev/null | grep -q "Candidate: [^(]"
}

# The clang release for the fuzz targets: the newest of CLANG_VERSIONS whose
# compiler and runtime are both installed (so a machine that has one
# downloads no other), else the newest whose two packages apt offers; nothing
# when there is none. $1 is the test, installed or offered.
pick_clang() {
  for v in $CLANG_VERSIONS; do
    if "$1" "clang-$v" && "$1" "libclang-rt-$v-dev"; then
      echo "$v"
      return 0
    fi
  done
}

case "${1:-game}" in
  game) want="$GAME_PACKAGES" ;;
  test) want="$GAME_PACKAGES $TEST_PACKAGES" ;;
  package) want="$GAME_PACKAGES $PACKAGE_PACKAGES" ;;
  *) echo "usage: $0 [game|test|package]" >&2; exit 2 ;;
esac
missing=""
for p in $want; do
  installed "$p" || missing="$missing $p"
done
need_clang=""
need_symbolizer=""
if [ "${1:-game}" = test ]; then
  have=$(pick_clang installed)
  if [ -z "$have" ]; then
    need_clang=1
  elif ! installed "llvm-$have"; then
    need_symbolizer=$have
  fi
fi
[ -z "$missing" ] && [ -z "$need_clang" ] && [ -z "$need_symbolizer" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
if [ -n "$need_clang" ]; then
  v=$(pick_clang offered)
  if [ -n "$v" ]; then
    missing="$missing clang-$v libclang-rt-$v-dev"
    need_symbolizer=$v
  else
    echo "None of clang $CLANG_VERSIONS is offered with its fuzzer runtime (libclang-rt-<n>-dev):" \
         "the tests run, the fuzz targets cannot be built." >&2
  fi
fi
if [ -n "$need_symbolizer" ]; then
  if offered "llvm-$need_symbolizer"; then
    missing="$missing llvm-$need_symbolizer"
  else
    echo "llvm-$need_symbolizer is not offered: a fuzz target's crash report will name no function or line." >&2
  fi
fi
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing

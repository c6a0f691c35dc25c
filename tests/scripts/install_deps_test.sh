#!/bin/sh
# The install script's choice of packages, run against stand-ins for dpkg-query,
# apt-cache and apt-get that answer from the package lists of each case.
# Usage: install_deps_test.sh <path of scripts/install-deps.sh>
SCRIPT=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/bin"
cat > "$WORK/bin/dpkg-query" <<'STUB'
#!/bin/sh
for p in $STUB_INSTALLED; do [ "$p" = "$3" ] && { echo "install ok installed"; exit 0; }; done
exit 1
STUB
cat > "$WORK/bin/apt-cache" <<'STUB'
#!/bin/sh
echo "$2:"
for p in $STUB_OFFERED; do [ "$p" = "$2" ] && { echo "  Candidate: 1.0-1"; exit 0; }; done
echo "  Candidate: (none)"
STUB
cat > "$WORK/bin/apt-get" <<'STUB'
#!/bin/sh
[ "$1" = install ] && shift 4 && echo "$*" >> "$STUB_LOG"
exit 0
STUB
printf '#!/bin/sh\necho 0\n' > "$WORK/bin/id"
chmod +x "$WORK/bin/"*

GAME="g++ cmake make pkg-config libsdl2-dev zlib1g-dev libimgui-dev"
TEST="ccache libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils appstream xvfb openbox imagemagick x11-utils"
PACKAGE="dpkg-dev lintian"
CLANGS="clang-14 libclang-rt-14-dev llvm-14 clang-15 clang-16 libclang-rt-16-dev llvm-16"
failures=0
# check <name> <mode> <installed> <offered> <expected install arguments, or "-" for no install>
check() {
  : > "$WORK/log"
  STUB_INSTALLED=$3 STUB_OFFERED=$4 STUB_LOG="$WORK/log" PATH="$WORK/bin:$PATH" \
    sh "$SCRIPT" "$2" > "$WORK/out" 2>&1
  code=$?
  got=$(cat "$WORK/log")
  [ -z "$got" ] && got="-"
  if [ "$code" -ne 0 ] || [ "$got" != "$5" ]; then
    echo "FAILED: $1: exit $code, installs '$got', expected '$5'"
    cat "$WORK/out"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}

check "a player's fresh machine gets the game's packages only" game "" "$GAME $TEST $CLANGS" "$GAME"
check "a player's machine that has them installs nothing" game "$GAME" "$GAME $TEST $CLANGS" "-"
check "a tester's fresh Debian 12: clang 16, as 15 has no fuzzer runtime" test "" "$GAME $TEST $CLANGS" \
  "$GAME $TEST clang-16 libclang-rt-16-dev llvm-16"
check "an installed clang with its runtime is kept, not a newer one fetched" test \
  "$GAME clang-14 libclang-rt-14-dev llvm-14 clang-16" "$GAME $TEST $CLANGS" "$TEST"
check "an installed clang gets its symbolizer" test \
  "$GAME $TEST clang-14 libclang-rt-14-dev clang-16" "$GAME $TEST $CLANGS" "llvm-14"
check "the newest release with both packages" test "$GAME $TEST" \
  "$GAME $TEST clang-19 clang-18 libclang-rt-18-dev llvm-18 clang-17 libclang-rt-17-dev" "clang-18 libclang-rt-18-dev llvm-18"
check "no symbolizer offered: clang and its runtime all the same" test "$GAME $TEST" \
  "$GAME $TEST clang-18 libclang-rt-18-dev" "clang-18 libclang-rt-18-dev"
grep -q "will name no function or line" "$WORK/out" || { echo "FAILED: no word on the missing symbolizer"; failures=$((failures + 1)); }
check "no clang offered: the rest is installed, the fuzz targets are left out" test "$GAME" "$GAME $TEST clang-13" \
  "$TEST"
grep -q "the fuzz targets cannot be built" "$WORK/out" || { echo "FAILED: no word on the missing clang"; failures=$((failures + 1)); }
check "a packager's machine gets the game's packages and the package tools, no clang" package "" \
  "$GAME $TEST $PACKAGE $CLANGS" "$GAME $PACKAGE"

echo "$((9 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]

#!/bin/sh
# The README's set-up block as a fresh minimal Debian root runs it: the
# commands are read from the README (scripts/readme-setup.sh) and run by sh
# with a PATH that holds only commands of a minimal root and stand-ins for
# apt-get, dpkg-query, apt-cache, git and make. A fresh root has no package
# lists and no git or make, so the block must fetch the lists before it
# installs, install git and make before it uses them, and run make run and
# make test in the folder the clone made; each of those starts by installing
# its packages, through the install script, which fetches the lists first too.
# Usage: readme_setup_test.sh <source folder>
SRC=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
REAL_MAKE=$(command -v make)
mkdir "$WORK/bin" "$WORK/stubs" "$WORK/home" "$WORK/state"
# What debootstrap --variant=minbase brings that the block or the install script may call.
for c in sh bash cat cp mkdir rm ls grep sed awk id dirname basename head tail tr env touch chmod ln nproc; do
  p=$(command -v "$c") && ln -s "$p" "$WORK/bin/$c"
done
cat > "$WORK/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >> "$STATE/log"
case "$1" in
  update) touch "$STATE/lists" ;;
  install)
    shift
    for p in "$@"; do
      case "$p" in -*) continue ;; esac
      [ -f "$STATE/lists" ] || { echo "E: Unable to locate package $p" >&2; exit 100; }
      # The stand-ins of the programs a package brings, now on the PATH.
      [ -f "$STUBS/$p" ] && ln -sf "$STUBS/$p" "$BIN/$p"
      echo "$p" >> "$STATE/installed"
    done ;;
esac
exit 0
STUB
cat > "$WORK/bin/dpkg-query" <<'STUB'
#!/bin/sh
grep -qx "$3" "$STATE/installed" 2>/dev/null && echo "install ok installed"
STUB
cat > "$WORK/bin/apt-cache" <<'STUB'
#!/bin/sh
echo "$2:"
if [ -f "$STATE/lists" ]; then echo "  Candidate: 1.0-1"; else echo "  Candidate: (none)"; fi
STUB
cat > "$WORK/stubs/git" <<'STUB'
#!/bin/sh
echo "git $*" >> "$STATE/log"
[ "$1" = clone ] && [ -n "$3" ] || { echo "git stand-in: only 'git clone <repository> <folder>'" >&2; exit 2; }
mkdir "$3" && cp "$SRC/Makefile" "$3/" && cp -R "$SRC/scripts" "$3/"
STUB
# make prints the recipe (-n) and runs the install script it starts with, as
# root in the fresh root would; its package choice has a test of its own.
cat > "$WORK/stubs/make" <<'STUB'
#!/bin/sh
echo "make $* in $(basename "$(pwd)")" >> "$STATE/log"
"$REAL_MAKE" -n "$@" > "$STATE/recipe-$1" || exit 2
first=$(head -n 1 "$STATE/recipe-$1")
case "$first" in
  ./scripts/install-deps.sh*) sh $first ;;
  *) echo "make $1 does not start with the install script: $first" >&2; exit 2 ;;
esac
STUB
chmod +x "$WORK/bin/"* "$WORK/stubs/"*

block=$(sh "$SRC/scripts/readme-setup.sh" "$SRC/README.md" | sed 's|<repository>|https://example.org/pell2.git|')
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
[ -n "$block" ] || fail "no set-up block under '## Get it' in the README"
(cd "$WORK/home" && env -i HOME="$WORK/home" PATH="$WORK/bin" STATE="$WORK/state" STUBS="$WORK/stubs" \
   BIN="$WORK/bin" SRC="$SRC" REAL_MAKE="$REAL_MAKE" sh -e -c "$block") > "$WORK/out" 2>&1 ||
  { fail "the block stopped"; cat "$WORK/out"; }

# The block's own commands, and the install script's, in the order they ran.
expected="apt-get update
apt-get install -y git make
git clone https://example.org/pell2.git pell2
make run in pell2
apt-get update -qq
apt-get install -y -qq --no-install-recommends g++ cmake pkg-config libsdl2-dev zlib1g-dev libimgui-dev
make test in pell2
apt-get update -qq"
got=$(grep -v "^apt-get install .*ccache" "$WORK/state/log")
if [ "$got" != "$expected" ]; then
  fail "the commands ran in another order or with other arguments:"
  echo "$got" | sed 's/^/    got: /'
  echo "$expected" | sed 's/^/   want: /'
fi
grep -q "^apt-get install .*ccache libgtest-dev" "$WORK/state/log" || fail "make test did not install the test packages"
for target in run test; do
  grep -q "cmake --preset" "$WORK/state/recipe-$target" 2>/dev/null || fail "make $target does not build"
done

[ "$failures" -eq 0 ] && echo "ok: the README's set-up block runs in a fresh root"
[ "$failures" -eq 0 ]

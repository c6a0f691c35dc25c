#!/bin/sh
# The installed game: cmake --install of a build into a temporary prefix, its
# desktop entry and metadata checked by their validators, then the installed
# game run as an ordinary user (nobody, when the test runs as root) from
# another, read-only working folder with a read-only data folder. It plays a
# level while recording a macro, takes a screenshot, saves the game and quits;
# every file it writes must land in the XDG folders of the test's home, and
# nothing anywhere else.
# Usage: install_test.sh <build folder>
BUILD=$(cd "$1" && pwd)
# In /tmp, which the ordinary user can reach whatever TMPDIR says.
WORK=$(cd "$(mktemp -d /tmp/pell2-install.XXXXXX)" && pwd -P)
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
chmod 755 "$WORK"
PREFIX=$WORK/prefix
failures=0
passes=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

cmake --install "$BUILD" --prefix "$PREFIX" > "$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "cmake --install"; }

missing=""
for f in bin/pell2 bin/w7tool bin/pell2-sim bin/pell2-listserver \
         share/pell2/Data.w7d share/pell2/Anims.w7a share/pell2/Demo1.w7l share/pell2/EPMEAD.W7M \
         share/applications/pell2.desktop share/metainfo/com.vornblastware.pell2.metainfo.xml \
         share/icons/hicolor/16x16/apps/pell2.png share/icons/hicolor/48x48/apps/pell2.png \
         share/icons/hicolor/256x256/apps/pell2.png \
         share/man/man6/pell2.6.gz share/man/man6/w7tool.6.gz share/man/man6/pell2-sim.6.gz \
         share/man/man6/pell2-listserver.6.gz share/doc/pell2/README.md share/doc/pell2/docs/install.md share/doc/pell2/copyright \
         share/doc/pell2/changelog.gz lib/systemd/system/pell2-server@.service \
         lib/systemd/system/pell2-listserver.service; do
  [ -f "$PREFIX/$f" ] || missing="$missing $f"
done
[ -z "$missing" ] && pass "every file installed" || fail "not installed:$missing"
# Only the demo data set, not what a played game left beside the program.
stray=$(ls "$PREFIX/share/pell2" | grep -i -E '^(SAVEGAME|PELL2\.CFG|HiScores|pell2\.log|Pell[0-9])' || true)
[ -z "$stray" ] && pass "the data folder holds the data set alone" || fail "played files installed: $stray"

if command -v desktop-file-validate > /dev/null; then
  out=$(desktop-file-validate "$PREFIX/share/applications/pell2.desktop" 2>&1) && [ -z "$out" ] \
    && pass "desktop-file-validate" || fail "desktop-file-validate: $out"
else
  fail "desktop-file-validate is not installed (desktop-file-utils; make test installs it)"
fi
if command -v appstreamcli > /dev/null; then
  out=$(appstreamcli validate --no-net --pedantic "$PREFIX/share/metainfo/com.vornblastware.pell2.metainfo.xml" 2>&1) \
    && pass "appstreamcli validate" || fail "appstreamcli validate: $out"
else
  fail "appstreamcli is not installed (appstream; make test installs it)"
fi
# What AppStream 1.0 (Debian 13) asks for and 0.16 (Debian 12) does not check:
# a developer entry and a homepage.
metainfo="$PREFIX/share/metainfo/com.vornblastware.pell2.metainfo.xml"
grep -q '<developer id="[^"]*">' "$metainfo" && grep -q '<url type="homepage">https://[^<]' "$metainfo" \
  && pass "the metadata names its developer and homepage" || fail "the metadata lacks a developer entry or a homepage"
for size in 16 32 48 256; do
  head=$(od -A n -t x1 -j 16 -N 8 "$PREFIX/share/icons/hicolor/${size}x${size}/apps/pell2.png" | tr -d ' \n')
  expected=$(printf '%08x%08x' "$size" "$size")
  [ "$head" = "$expected" ] || fail "the ${size}x${size} icon is $head"
done
pass "icon sizes"
if command -v man > /dev/null; then
  for page in pell2 w7tool pell2-sim pell2-listserver; do
    out=$(man --warnings -l "$PREFIX/share/man/man6/$page.6.gz" 2>&1 > /dev/null)
    [ -z "$out" ] || fail "man page $page: $out"
  done
  pass "man pages"
fi
grep -q "ExecStart=/.*/pell2 -SERVER -%i" "$PREFIX/lib/systemd/system/pell2-server@.service" \
  && pass "server unit" || fail "the server unit's ExecStart"

# The player: an ordinary user whose home the game has never seen; the
# prefix, the data and the working folder are read-only to him.
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR" "$WORK/start"
RUN=""
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$HOME_DIR"
  RUN="setpriv --reuid=65534 --regid=65534 --clear-groups --"
fi
chmod 700 "$HOME_DIR"
chmod -R a-w "$PREFIX" "$WORK/start"
cat > "$HOME_DIR/script.txt" <<'EOF'
screen LOADING
wait 60
key F12
wait 5
key Esc
screen PAUSE
key Down
key Down
key Enter
wait 10
key Enter
wait 10
text "INSTALLED"
key Enter
wait 10
key Esc
screen PAUSE
key Esc
wait 30
quit
EOF
[ -n "$RUN" ] && chown 65534:65534 "$HOME_DIR/script.txt"
touch "$WORK/marker"
sleep 1
# Only the variables a desktop session would give; none of the XDG folders is set.
(cd "$WORK/start" && env -i PATH=/usr/bin:/bin HOME="$HOME_DIR" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
   ASAN_OPTIONS=detect_leaks=0 PELL2_TEST_SCRIPT="$HOME_DIR/script.txt" PELL2_TEST_CLOCK=step:15 \
   PELL2_TEST_EXIT_AFTER_MS=600000 $RUN "$PREFIX/bin/pell2" demo1 -RECORD -nosound > "$WORK/game.out" 2>&1)
code=$?
[ "$code" -eq 0 ] && pass "the installed game played and ended" || { cat "$WORK/game.out"; fail "the game ended with $code"; }

CONFIG=$HOME_DIR/.config/pell2
DATA=$HOME_DIR/.local/share/pell2
STATE=$HOME_DIR/.local/state/pell2
for f in "$CONFIG/PELL2.CFG" "$CONFIG/user.reg" "$DATA/SAVEGAME.000" "$DATA/SAVEGAME.TMP" "$DATA/Pell0001.pcx" \
         "$DATA/DEMO1.W7M" "$STATE/pell2.log"; do
  [ -s "$f" ] || fail "missing: $f"
done
pass "settings, save game, preview, screenshot, macro and log in the XDG folders"
for d in "$CONFIG" "$DATA" "$STATE" "$HOME_DIR/.config" "$HOME_DIR/.local" "$HOME_DIR/.local/share"; do
  [ "$(stat -c %a "$d")" = 700 ] || fail "$d has mode $(stat -c %a "$d")"
done
pass "the folders made are the owner's alone"
# Nothing written outside the home (the game's output file is the test's own).
written=$(find "$WORK" -newer "$WORK/marker" ! -path "$HOME_DIR" ! -path "$HOME_DIR/*" ! -path "$WORK/game.out" \
          ! -path "$WORK" 2>/dev/null)
[ -z "$written" ] && pass "nothing written outside the home" || fail "written outside the home: $written"
log=$STATE/pell2.log
grep -q "LOG: Data folder: $PREFIX/share/pell2" "$log" || fail "the log names no data folder"
grep -q "Saving macro: name DEMO1.W7M" "$log" || fail "the log tells of no macro"
pass "the log tells the folders"

# The installed tools find the same folders and read what the game wrote.
tool() { (cd "$WORK/start" && env -i PATH=/usr/bin:/bin HOME="$HOME_DIR" ASAN_OPTIONS=detect_leaks=0 $RUN "$@"); }
folders=$(tool "$PREFIX/bin/w7tool" folders 2>&1)
echo "$folders" | grep -q "^layout: installed$" && echo "$folders" | grep -q "^save games .*: $DATA$" \
  && echo "$folders" | grep -q "^downloaded levels: $HOME_DIR/.cache/pell2$" \
  && echo "$folders" | grep -q "^log pell2.log: $STATE$" \
  && pass "w7tool folders" || fail "w7tool folders: $folders"
tool "$PREFIX/bin/w7tool" save-info "$DATA/SAVEGAME.000" > "$WORK/save.txt" 2>&1 \
  && grep -q "INSTALLED" "$WORK/save.txt" && pass "w7tool reads the save game" || fail "save-info: $(cat "$WORK/save.txt")"
tool "$PREFIX/bin/pell2-sim" run --play "$DATA/DEMO1.W7M" > "$WORK/sim.txt" 2>&1 \
  || tool "$PREFIX/bin/pell2-sim" run "$PREFIX/share/pell2/Demo1.w7l" --play "$DATA/DEMO1.W7M" > "$WORK/sim.txt" 2>&1
grep -q "gameloop ended" "$WORK/sim.txt" && pass "the installed pell2-sim plays the macro back" \
  || fail "pell2-sim: $(tail -5 "$WORK/sim.txt")"

# Set XDG folders are taken as they are, made on first use.
XDG=$WORK/xdg
mkdir -p "$XDG"
[ -n "$RUN" ] && chown 65534:65534 "$XDG"
(cd "$WORK/start" && env -i PATH=/usr/bin:/bin HOME="$HOME_DIR" XDG_CONFIG_HOME="$XDG/c" XDG_DATA_HOME="$XDG/d" \
   XDG_STATE_HOME="$XDG/s" XDG_CACHE_HOME="$XDG/k" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
   ASAN_OPTIONS=detect_leaks=0 PELL2_TEST_CLOCK=step PELL2_TEST_EXIT_AFTER_MS=0 \
   $RUN "$PREFIX/bin/pell2" -nosound > "$WORK/game2.out" 2>&1) || fail "the second run: $(cat "$WORK/game2.out")"
[ -s "$XDG/s/pell2/pell2.log" ] && [ -s "$XDG/c/pell2/PELL2.CFG" ] && [ ! -e "$XDG/d" ] \
  && pass "XDG_CONFIG_HOME and XDG_STATE_HOME as set" || fail "the second run's files: $(find "$XDG")"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]

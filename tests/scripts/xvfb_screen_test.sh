#!/bin/sh
# The game as a player sees it on a 1280x800 desktop: a virtual X screen
# (Xvfb) with a window manager (openbox), the game started in full screen on a
# level with each scale kind, the screen taken with ImageMagick's import and
# its bars and picture checked: the 640x480 picture fitted (1066x800, bars of
# 107 and 107 columns), in whole steps (1:1 in the middle, black all round)
# and stretched (no bar); then in a window whose picture area is 1000x681
# below the menu bar, taken by its title: the picture fitted (908x681, bars of
# 46 columns), 1:1 in the middle, and stretched. With a folder given, the
# screenshots are kept there.
# Exits 77 (skipped) when Xvfb, openbox, ImageMagick or xwininfo is missing.
# Usage: xvfb_screen_test.sh <build folder> [folder for the screenshots]
BUILD=$(cd "$1" && pwd) || exit 2
KEEP=${2:-}
for c in Xvfb openbox import convert xwininfo; do
  command -v "$c" >/dev/null 2>&1 || { echo "no $c: skipped"; exit 77; }
done
[ -x "$BUILD/pell2" ] || { echo "no $BUILD/pell2"; exit 2; }
WORK=$(mktemp -d)
XPID= WMPID= GAMEPID=
cleanup() {
  for p in $GAMEPID $WMPID $XPID; do kill "$p" 2>/dev/null; done
  for p in $GAMEPID $WMPID $XPID; do wait "$p" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# A display number of its own: Xvfb picks a free one and writes it.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
i=0
while [ ! -s "$WORK/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$WORK/display" ] || { echo "Xvfb did not start"; cat "$WORK/xvfb.log"; exit 1; }
DISPLAY=:$(cat "$WORK/display")
export DISPLAY
openbox >/dev/null 2>&1 &
WMPID=$!
sleep 1

# The game's folder: the program and its data, settings of its own.
mkdir -p "$WORK/game/config" "$WORK/game/run" "$WORK/game/data"
chmod 700 "$WORK/game/run"
ln "$BUILD/pell2" "$WORK/game/" 2>/dev/null || cp "$BUILD/pell2" "$WORK/game/"
for f in "$BUILD"/*.[wW]7*; do cp "$f" "$WORK/game/"; done

# The largest channel value in a part of the screen (0: all black), and the mean.
most() { convert "$1" -crop "$2" +repage -format '%[fx:maxima*255]' info: 2>/dev/null; }
mean() { convert "$1" -crop "$2" +repage -format '%[fx:int(mean*255)]' info: 2>/dev/null; }

failures=0
black() { [ "$(most "$1" "$2")" = 0 ] || echo "$2 is not black"; }
drawn() { [ "$(mean "$1" "$2")" -gt 10 ] 2>/dev/null || echo "$2 shows no picture"; }

# What the screen must show at each scale kind: black parts and drawn parts.
check_fit() {
  black "$1" 107x800+0+0; black "$1" 107x800+1173+0
  drawn "$1" 8x800+107+0; drawn "$1" 8x800+1165+0
}
check_integer() {
  black "$1" 320x800+0+0; black "$1" 320x800+960+0
  black "$1" 640x160+320+0; black "$1" 640x160+320+640
  drawn "$1" 8x480+320+160; drawn "$1" 8x480+952+160
}
check_stretch() { drawn "$1" 8x800+0+0; drawn "$1" 8x800+1272+0; }
# The window's picture: the menu bar's 19 rows above it.
check_window_fit() {
  black "$1" 46x681+0+19; black "$1" 46x681+954+19
  drawn "$1" 8x681+46+19; drawn "$1" 8x681+946+19
}
check_window_integer() {
  black "$1" 180x681+0+19; black "$1" 180x681+820+19
  black "$1" 640x100+180+19; black "$1" 640x101+180+599
  drawn "$1" 8x480+180+119; drawn "$1" 8x480+812+119
}
check_window_stretch() { drawn "$1" 8x681+0+19; drawn "$1" 8x681+992+19; }

# The game full screen on Demo4 at a scale kind, the screen taken until it
# shows what it should (the level drawn, the window manager done placing
# the window) or 30 s have passed.
shoot() {
  scale=$1
  kind=${2:-}
  shot="$WORK/$kind$scale.png"
  if [ -n "$kind" ]; then
    display="-windowed -window=1000x681"
    take=
  else
    display="-fullscreen"
    take=root
  fi
  # The tests' own SDL_VIDEODRIVER=dummy is not for this copy: it shows on the X screen.
  (cd "$WORK/game" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$WORK/game/config" \
    XDG_RUNTIME_DIR="$WORK/game/run" XDG_DATA_HOME="$WORK/game/data" ASAN_OPTIONS=detect_leaks=0 \
    ./pell2 $display -scale="$scale" Demo4.w7l >"$WORK/game-$kind$scale.txt" 2>&1) &
  GAMEPID=$!
  deadline=$(($(date +%s) + 30))
  wrong="no screenshot"
  while [ "$(date +%s)" -lt $deadline ]; do
    sleep 0.5
    # The game's window by its title ("Pell Hobblefoot 2 - <level>"): an
    # import of a name no window has would wait for a click.
    [ -n "$kind" ] && take=$(xwininfo -root -tree 2>/dev/null | awk '/"Pell Hobblefoot 2/ { print $1; exit }')
    [ -n "$take" ] || continue
    import -window "$take" "$shot" 2>/dev/null || continue
    wrong=$(check_"$kind$scale" "$shot")
    [ -z "$wrong" ] && break
  done
  kill "$GAMEPID" 2>/dev/null
  wait "$GAMEPID" 2>/dev/null
  GAMEPID=
  if [ -n "$KEEP" ]; then
    if [ -n "$kind" ]; then cp "$shot" "$KEEP/window-$scale-1000x700.png"
    else cp "$shot" "$KEEP/fullscreen-$scale-1280x800.png"; fi
  fi
  if [ -n "$wrong" ]; then
    echo "FAILED: $kind$scale:"
    echo "$wrong"
    failures=$((failures + 1))
  else
    echo "ok: $kind$scale"
  fi
}

for scale in fit integer stretch; do
  shoot $scale
  shoot $scale window_
done

if [ $failures -ne 0 ]; then
  for f in "$WORK"/game-*.txt; do echo "--- $f"; tail -20 "$f"; done
  echo "$failures failed"
  exit 1
fi
echo "full screen at 1280x800 and a 1000x700 window: fit, integer and stretch shown with the right bars"

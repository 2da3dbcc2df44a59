#!/usr/bin/env bash
# Starts the real window program in an X server of its own (xvfb), presses
# "Сделать!", checks that the preview bitmap appears, takes a screenshot into
# the build folder, opens the map view with a double-click on the preview and
# takes its screenshot, and closes the program with "Закрыть".
# Usage: smoke.sh <korvane-randomizer> <test_ui> <source folder> <build folder>
set -euo pipefail
exe=$1 testui=$2 source=$3 build=$4

if ! command -v xvfb-run >/dev/null; then
  echo "SKIP: xvfb-run is not installed"
  exit 77
fi

if [ "${KV_SMOKE_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if [ -d "$source/data/maps" ] && ls "$source"/data/maps/randomizer/*.nfo >/dev/null 2>&1; then
    mkdir -p "$work/maps" "$work/temp"
    cp -r "$source/data/maps/." "$work/maps/"
  else
    "$testui" --prepare "$work"
  fi
  export KV_SMOKE_INNER=1 KV_SMOKE_WORK=$work
  # xvfb-run -a takes the first free display from its start; X servers started
  # at the same moment (ctest runs tests side by side) would all try the
  # same one, so each starts its search somewhere else.
  xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24" "$0" "$@"
  exit $?
fi

# Inside the X server.
export QT_QPA_PLATFORM=xcb
cd "$KV_SMOKE_WORK"
log="$build/ui-smoke.log"
"$exe" >"$log" 2>&1 &
pid=$!
. "$(dirname "$0")/xsession.sh"

findwindow
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
[ "$WIDTH" = 767 ] && [ "$HEIGHT" = 185 ] || fail "client size ${WIDTH}x$HEIGHT, not 767x185"

clickmake
sleep 0.5  # let the picture be drawn before the screenshot
import -window root "$build/ui-smoke.png"
echo "screenshot: $build/ui-smoke.png"

openview
eval "$(xdotool getwindowgeometry --shell "$vid")"
echo "view $vid size ${WIDTH}x$HEIGHT"
sleep 0.5
import -window "$vid" "$build/ui-smoke-view.png"
echo "screenshot: $build/ui-smoke-view.png"
# Without a window manager nothing keeps the main window on top of the view.
xdotool windowraise "$wid"
sleep 0.3

# "Закрыть": Group3 at 641,0, the button at 4,160 in it, 113 x 17.
xdotool mousemove --window "$wid" $((641 + 4 + 56)) $((160 + 8)) click 1
waitfor '! kill -0 "$pid" 2>/dev/null' || fail "the program did not end after \"Закрыть\""
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "ok"

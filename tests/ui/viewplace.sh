#!/usr/bin/env bash
# The map view opens beside the main window, in a real X server: on a screen
# of the size given, at the font setting given (96 or 144 DPI), without a
# window manager and with one (openbox), the main window and the view (frames
# included) do not overlap, both lie whole on the screen, and the view takes
# at least 55 % of the screen's width and of its height.
# Usage: viewplace.sh <korvane-randomizer> <source folder> <build folder> WIDTHxHEIGHT none|openbox [DPI]
set -euo pipefail
exe=$1 source=$2 build=$3 screen=$4 wm=$5 dpi=${6:-96}

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: xvfb-run or xdotool is not installed"
  exit 77
fi
if [ "$wm" = openbox ] && ! command -v openbox >/dev/null; then
  echo "SKIP: openbox is not installed"
  exit 77
fi

if [ "${KV_PLACE_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/maps" "$work/temp"
  cp -r "$source/data/maps/." "$work/maps/"
  export KV_PLACE_INNER=1 KV_PLACE_WORK=$work
  # Two tries: another X server started at the same moment may take the
  # display number xvfb-run chose.
  xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 ${screen}x24" "$0" "$@" ||
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 ${screen}x24" "$0" "$@"
  exit $?
fi

export QT_QPA_PLATFORM=xcb
[ "$dpi" != 96 ] && export QT_FONT_DPI=$dpi
cd "$KV_PLACE_WORK"
name=$screen-$dpi-$wm
log="$build/ui-viewplace-$name.log"
if [ "$wm" = openbox ]; then
  openbox >/dev/null 2>&1 &
  sleep 1
fi
"$exe" >"$log" 2>&1 &
pid=$!

. "$(dirname "$0")/xsession.sh"

# A window's frame on the screen: its client geometry and the frame the
# window manager drew round it (_NET_FRAME_EXTENTS; none without one).
frameof() {
  local id=$1 extents left=0 right=0 top=0 bottom=0 info x y w h
  info=$(xwininfo -id "$id")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/^ *Width: *//p' <<<"$info")
  h=$(sed -n 's/^ *Height: *//p' <<<"$info")
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  if [ -n "$extents" ]; then IFS=, read -r left right top bottom <<<"$extents"; fi
  echo "$((x - left)) $((y - top)) $((x + w + right)) $((y + h + bottom))"
}

findwindow
sleep 0.5
# "Сделать!", then a double-click on the preview, as a user does.
clickmake
openview
sleep 1  # the window manager places and frames it

read -r mx0 my0 mx1 my1 <<<"$(frameof "$wid")"
read -r vx0 vy0 vx1 vy1 <<<"$(frameof "$vid")"
sw=${screen%x*} sh=${screen#*x}
echo "screen $screen at $dpi dpi ($wm): main $mx0,$my0-$mx1,$my1 view $vx0,$vy0-$vx1,$vy1"
import -window root "$build/ui-viewplace-$name.png"
for r in "$mx0 $my0 $mx1 $my1" "$vx0 $vy0 $vx1 $vy1"; do
  read -r x0 y0 x1 y1 <<<"$r"
  [ "$x0" -ge 0 ] && [ "$y0" -ge 0 ] && [ "$x1" -le "$sw" ] && [ "$y1" -le "$sh" ] \
    || fail "a window ($r) runs past the screen"
done
[ $(((vx1 - vx0) * 100)) -ge $((sw * 55)) ] && [ $(((vy1 - vy0) * 100)) -ge $((sh * 55)) ] \
  || fail "the view is $((vx1 - vx0)) x $((vy1 - vy0)), less than 55 % of the screen"
if [ "$vx0" -lt "$mx1" ] && [ "$mx0" -lt "$vx1" ] && [ "$vy0" -lt "$my1" ] && [ "$my0" -lt "$vy1" ]; then
  fail "the view covers the main window"
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "ok"

#!/usr/bin/env bash
# Screenshots of the real window and the map view in an X server of its own
# (xvfb), for the pages in docs/: the main window after "Сделать!" (seed 1,
# the bundled temperate type), its "Дополнительно…" dialog, the map view
# fitted, and the view at 1:1.
# Usage: tools/screenshots.sh [OUTDIR] [--font-dpi N]
#   OUTDIR defaults to docs/; --font-dpi draws Qt's point-sized fonts (the
#   map view, dialogs) for a large font setting, e.g. 144, and names the
#   pictures with "-Ndpi" (window-144dpi.png, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs
dpi=
while [ $# -gt 0 ]; do
  case $1 in
    --font-dpi) dpi=$2; shift 2 ;;
    *) out=$1; shift ;;
  esac
done
exe=${KV_SHOTS_EXE:-$PWD/build/bin/korvane-randomizer}
[ -x "$exe" ] || { echo "build the window first: cmake --build build" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ "${KV_SHOTS_INNER:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/maps" "$work/temp"
  cp -r data/maps/. "$work/maps/"
  export KV_SHOTS_INNER=1 KV_SHOTS_WORK=$work KV_SHOTS_OUT=$out KV_SHOTS_DPI=$dpi
  xvfb-run -a -s "-screen 0 1280x1024x24" "$0"
  exit $?
fi

export QT_QPA_PLATFORM=xcb
[ -n "$KV_SHOTS_DPI" ] && export QT_FONT_DPI=$KV_SHOTS_DPI
cd "$KV_SHOTS_WORK"
# Qt scales the whole window with the font setting: window pixels to screen pixels.
ratio=${KV_SHOTS_DPI:-96}
suffix=${KV_SHOTS_DPI:+-${KV_SHOTS_DPI}dpi}
px() { echo $(( $1 * ratio / 96 )); }
"$exe" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
waitfor() {
  for _ in $(seq 200); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out: $1" >&2
  exit 1
}
waitfor 'wid=$(xdotool search --name "Рандомайзер" 2>/dev/null | head -n1) && [ -n "$wid" ]'
sleep 1
# The seed field (Group5 at 169,0; the edit at 64,164): seed 1, then "Сделать!".
xdotool mousemove --window "$wid" "$(px $((169 + 64 + 100)))" "$(px $((164 + 10)))" click --repeat 3 1
xdotool type --delay 20 "1"
xdotool mousemove --window "$wid" "$(px $((169 + 360 + 32)))" "$(px $((164 + 8)))" click 1
waitfor '[ -f maps/randomizer/tmpminimap.bmp ]'
sleep 1
import -window "$wid" "$KV_SHOTS_OUT/window$suffix.png"
# "Дополнительно…" from the preview's context menu (its last item).
xdotool mousemove --window "$wid" "$(px $((641 + 4 + 56)))" "$(px $((8 + 56)))" click 3
sleep 0.5
xdotool key Up Return
waitfor 'did=$(xdotool search --onlyvisible --name "^Дополнительно" 2>/dev/null | head -n1) && [ -n "$did" ]'
sleep 1
import -window "$did" "$KV_SHOTS_OUT/extras$suffix.png"
# Closed with its "Отмена", at the right end of its button row.
eval "$(xdotool getwindowgeometry --shell "$did")"
xdotool mousemove --window "$did" $((WIDTH - $(px 40))) $((HEIGHT - $(px 22))) click 1
waitfor '! xdotool search --onlyvisible --name "^Дополнительно" >/dev/null 2>&1'

# The map view from a double-click on the preview.
xdotool mousemove --window "$wid" "$(px $((641 + 4 + 56)))" "$(px $((8 + 56)))" click --repeat 2 --delay 60 1
waitfor 'vid=$(xdotool search --onlyvisible --name "^Карта" 2>/dev/null | head -n1) && [ -n "$vid" ]'
sleep 1
import -window "$vid" "$KV_SHOTS_OUT/view$suffix.png"
# 1:1 (the key 1 on the drawing), over the map's middle, with the readout of
# the cell under the mouse.
eval "$(xdotool getwindowgeometry --shell "$vid")"
xdotool mousemove --window "$vid" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
xdotool key --window "$vid" 1
xdotool mousemove --window "$vid" $((WIDTH / 2 + 20)) $((HEIGHT / 2 + 10))
sleep 1
import -window "$vid" "$KV_SHOTS_OUT/view-1to1$suffix.png"
echo "wrote $KV_SHOTS_OUT/{window,extras,view,view-1to1}$suffix.png"

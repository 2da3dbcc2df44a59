# What the tests of the real program in an X server share: waiting, failing,
# and the clicks a user makes to generate a map and open the map view. Sourced
# with log (the program's output) and pid (the program) set.

# Window pixels to screen pixels: Qt draws every window larger at a larger
# font setting (QT_FONT_DPI).
px() { echo $(( $1 * ${QT_FONT_DPI:-96} / 96 )); }

# Waits up to about 30 seconds for a condition.
waitfor() {
  for _ in $(seq 300); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

fail() {
  echo "FAIL: $*"
  cat "$log" || true
  kill "$pid" 2>/dev/null || true
  exit 1
}

# Sets wid to the main window once it is there.
findwindow() {
  waitfor 'wid=$(xdotool search --name "Рандомайзер" 2>/dev/null | head -n1) && [ -n "$wid" ]' \
    || fail "the window did not appear"
}

# "Сделать!": Group5 at 169,0, the button at 360,164 in it, 65 x 17. A window
# that is mapped may not take input yet on a loaded machine: click again if the
# first click brought nothing.
clickmake() {
  local made=no
  for _ in 1 2 3; do
    xdotool mousemove --window "$wid" "$(px $((169 + 360 + 32)))" "$(px $((164 + 8)))" click 1
    for _ in $(seq 100); do
      [ -f maps/randomizer/tmpminimap.bmp ] && made=yes && break
      sleep 0.1
    done
    [ "$made" = yes ] && break
  done
  [ "$made" = yes ] || fail "no preview bitmap after \"Сделать!\""
}

# The map view: a double-click on the preview (Group3 at 641,0, Image1 at 4,8
# in it, 112 x 112); sets vid to the view.
openview() {
  local viewed=no
  for _ in 1 2 3; do
    xdotool mousemove --window "$wid" "$(px $((641 + 4 + 56)))" "$(px $((8 + 56)))" click --repeat 2 --delay 60 1
    if waitfor 'vid=$(xdotool search --onlyvisible --name "^Карта" 2>/dev/null | head -n1) && [ -n "$vid" ]'; then
      viewed=yes
      break
    fi
  done
  [ "$viewed" = yes ] || fail "the map view did not open from the preview"
}

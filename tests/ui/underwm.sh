#!/usr/bin/env bash
# Runs a QtTest executable in an X server of its own (xvfb) under a window
# manager (openbox), on the xcb platform: the window manager frames, stacks
# and activates the windows as on a desktop.
# Usage: underwm.sh <test executable> [its arguments]
set -euo pipefail
exe=$1
shift

if ! command -v xvfb-run >/dev/null || ! command -v openbox >/dev/null; then
  echo "SKIP: xvfb-run or openbox is not installed"
  exit 77
fi

if [ "${KV_UNDERWM_INNER:-}" != 1 ]; then
  export KV_UNDERWM_INNER=1
  # A start of the search for a free display of its own (see smoke.sh).
  xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$0" "$exe" "$@"
  exit $?
fi

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
# The window manager has taken the screen once it names itself on the root.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
QT_QPA_PLATFORM=xcb "$exe" "$@"

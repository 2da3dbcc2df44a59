#!/usr/bin/env bash
# cmake --install into a fresh prefix: the programs, the bundled map types, the
# desktop entry, icon and AppStream metadata (checked by their validators), and
# the installed window making the user's workspace on its first start.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.korvane.Randomizer
for f in bin/kvrand share/korvane-randomizer/maps/randomizer/temperate.nfo \
         share/korvane-randomizer/maps/temperate/blocks.bmp \
         share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg \
         share/metainfo/$id.metainfo.xml; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry"
else
  echo "desktop-file-validate not installed: desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --strict "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "AppStream metadata: $(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml")"
else
  echo "appstreamcli not installed: metadata not validated"
fi
grep -q "^Exec=korvane-randomizer$" "$prefix/share/applications/$id.desktop" || fail "Exec line"

# The installed kvrand on a workspace holding the installed map types.
mkdir -p "$work/ws/temp"
cp -r "$prefix/share/korvane-randomizer/maps" "$work/ws/maps"
[ "$("$prefix/bin/kvrand" -C "$work/ws" types | wc -l)" -eq 2 ] || fail "kvrand types"

# The installed kvrand in a folder that is no workspace (a home folder with a
# temp of its own) works in the user's workspace, says so, and leaves the
# folder's files alone.
mkdir -p "$work/home/temp"
echo draft >"$work/home/temp/notes.txt"
echo mine >"$work/home/temp/map.dat"
out=$(cd "$work/home" && XDG_DATA_HOME=$work/kvdata "$prefix/bin/kvrand" types 2>"$work/err") ||
  fail "installed kvrand outside a workspace: $(cat "$work/err")"
[ "$(echo "$out" | wc -l)" -eq 2 ] || fail "installed kvrand lists the bundled types: $out"
grep -qF "working in $work/kvdata/korvane-randomizer" "$work/err" || fail "no word of the workspace used: $(cat "$work/err")"
[ "$(cat "$work/home/temp/notes.txt")" = draft ] && [ "$(cat "$work/home/temp/map.dat")" = mine ] ||
  fail "the folder's temp was touched"
[ "$(ls -A "$work/home")" = temp ] || fail "files written into the current folder"

# The installed window makes its workspace in the user's data folder on the
# first start, and keeps the user's files on the next.
if [ -x "$prefix/bin/korvane-randomizer" ]; then
  start() {
    (cd "$work" && XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen \
      timeout -s TERM 8 "$prefix/bin/korvane-randomizer" >/dev/null 2>&1) || true
  }
  start
  ws=$work/data/korvane-randomizer
  [ -f "$ws/maps/randomizer/temperate.nfo" ] || fail "no workspace made on the first start"
  [ -d "$ws/temp" ] || fail "no temp in the workspace"
  echo mine >"$ws/maps/randomizer/temperate.nfo"
  start
  [ "$(cat "$ws/maps/randomizer/temperate.nfo")" = mine ] || fail "the workspace was not kept"
  [ ! -e "$work/maps" ] || fail "the installed window worked in the current directory"
fi
echo ok

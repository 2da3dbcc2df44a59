#!/usr/bin/env bash
# tools/sync-bundled.sh: bundled files arrive where missing or unchanged since
# the last copy; the user's edits and own files stay.
set -euo pipefail
sync=$1/tools/sync-bundled.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p src/randomizer src/tiles
echo one >src/randomizer/a.nfo
echo sheet >src/tiles/sheet.bmp
"$sync" src ws/maps ws/manifest >/dev/null
[ "$(cat ws/maps/randomizer/a.nfo)" = one ] || fail "first copy"
[ "$(cat ws/maps/tiles/sheet.bmp)" = sheet ] || fail "first copy of a subfolder"
[ "$(wc -l <ws/manifest)" -eq 2 ] || fail "manifest lists both files"

# The user edits one file and adds a preset; the bundle gets newer versions.
echo mine >ws/maps/randomizer/a.nfo
echo preset >ws/maps/randomizer/p.sav
echo two >src/randomizer/a.nfo
echo sheet2 >src/tiles/sheet.bmp
out=$("$sync" src ws/maps ws/manifest)
[ "$(cat ws/maps/randomizer/a.nfo)" = mine ] || fail "an edited file was replaced"
[ "$(cat ws/maps/randomizer/p.sav)" = preset ] || fail "the user's own file was touched"
[ "$(cat ws/maps/tiles/sheet.bmp)" = sheet2 ] || fail "an unchanged file was not updated"
case $out in *"randomizer/a.nfo"*) ;; *) fail "no note about the kept file: $out" ;; esac

# A deleted bundled file comes back; a workspace from before the manifest keeps
# what differs from the bundle.
rm ws/maps/tiles/sheet.bmp
rm ws/manifest
echo old >ws/maps/randomizer/b.nfo
echo new >src/randomizer/b.nfo
"$sync" src ws/maps ws/manifest >/dev/null
[ "$(cat ws/maps/tiles/sheet.bmp)" = sheet2 ] || fail "a missing file was not copied"
[ "$(cat ws/maps/randomizer/b.nfo)" = old ] || fail "a file of unknown origin was replaced"
[ -z "$(find ws -name '*.sync-tmp' -o -name 'manifest.*')" ] || fail "temporaries left"
echo ok

#!/usr/bin/env bash
# Times whole kvrand runs as a user pays for them (process start, fresh memory,
# the preview bitmap and the saved files written) with hyperfine, and their
# peak memory with GNU time; prints the tables of docs/performance.md.
#
#   bench/endtoend.sh [BUILD_DIR]     (default: build, a Release build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kv=$(readlink -f "${1:-$root/build}/bin/kvrand")
[ -x "$kv" ] || { echo "no kvrand in ${1:-build}/bin: build it first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }

ws=$(mktemp -d /tmp/kvbench-XXXXXX)
trap 'rm -rf "$ws"' EXIT
mkdir -p "$ws/maps" "$ws/temp"
cp -r "$root/data/maps/." "$ws/maps/"
cd "$ws"
heavy="--islands 200 --lakes 200 --island-size 200 --lake-size 200 --objects 1000"

# Median in milliseconds of a command (hyperfine, JSON export).
median() {
  local runs=$1; shift
  hyperfine -N -w 1 -r "$runs" --export-json "$ws/h.json" "$@" >/dev/null 2>&1
  python3 -c 'import json,sys; print("%.1f" % (1000*json.load(open(sys.argv[1]))["results"][0]["median"]))' "$ws/h.json"
}
# Peak resident memory in MB (10^6 bytes).
peak() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f", $1 * 1024 / 1e6}'
}

echo "| map | settings | median (ms) | ns per cell | peak memory (MB) | limit 3.2 B/cell + 10 MB |"
echo "|---|---|---|---|---|---|"
row() {  # side settings-name runs options...
  local side=$1 name=$2 runs=$3; shift 3
  local cmd="$kv generate --width $side --height $side $*"
  local ms mb
  ms=$(median "$runs" "$cmd")
  mb=$(peak $cmd)
  python3 - "$side" "$name" "$ms" "$mb" <<'PY'
import sys
side, name, ms, mb = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
cells = side * side
print(f"| {side} × {side} | {name} | {ms:.1f} | {ms * 1e6 / cells:.2f} | {mb:.1f} | {(3.2 * cells + 10e6) / 1e6:.1f} |")
PY
}
row 112 start-up 30
row 1024 start-up 20
row 4096 start-up 10
row 4096 heavy 10 $heavy
row 8192 start-up 5
row 8192 heavy 5 $heavy
row 16384 start-up 1

echo
echo "| save at 4096 × 4096 | whole run (ms) | save part (ms) | cp of the file (ms) | ratio | peak memory (MB) |"
echo "|---|---|---|---|---|---|"
gen=$(median 10 "$kv generate --width 4096 --height 4096")
for mode in compact full open classic; do
  cmd="$kv generate --width 4096 --height 4096 --name bench --save $mode --yes"
  ms=$(median 10 "$cmd")
  mb=$(peak $cmd)
  case $mode in
    open) file="maps/bench.cfg maps/bench.dat maps/bench-minimap.bmp" ;;
    classic) file=maps/bench.wrl ;;
    *) file=maps/bench.kvmap ;;
  esac
  mkdir -p "$ws/copies"
  cpms=$(median 10 "cp $file $ws/copies/")
  python3 - "$mode" "$ms" "$gen" "$cpms" "$mb" <<'PY'
import sys
mode, ms, gen, cp, mb = sys.argv[1], *map(float, sys.argv[2:])
print(f"| {mode} | {ms:.1f} | {ms - gen:.1f} | {cp:.1f} | {(ms - gen) / cp:.1f} | {mb:.1f} |")
PY
done

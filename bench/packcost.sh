#!/usr/bin/env bash
# What a pack saves against single runs: COUNT maps of 112 x 112 saved compact
# by one 'kvrand batch' on two jobs, against SAMPLE single 'kvrand generate
# --save compact' runs (timed and projected to COUNT), and against writing the
# pack's files alone (cp of the maps the pack made, into a fresh folder).
#
#   bench/packcost.sh BUILD_DIR [COUNT] [SAMPLE]
set -euo pipefail
kvrand=$(cd "$1/bin" && pwd)/kvrand
count=${2:-10000}
sample=${3:-500}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kvrand-packcost-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
"$kvrand" init ws >/dev/null
now() { date +%s.%N; }
echo "load: $(uptime)"

start=$(now)
"$kvrand" -C ws batch --seeds 0+"$count" --jobs 2 --save compact >/dev/null
pack=$(echo "$(now) - $start" | bc -l)

"$kvrand" init single >/dev/null
start=$(now)
for ((s = 0; s < sample; s++)); do
  "$kvrand" -C single generate --seed "$s" --name "Random-$s" --save compact >/dev/null
done
singles=$(echo "$(now) - $start" | bc -l)

mkdir copy
start=$(now)
cp ws/maps/Random-*.kvmap copy/ 2>/dev/null || find ws/maps -name 'Random-*.kvmap' -exec cp -t copy/ {} +
copy=$(echo "$(now) - $start" | bc -l)

# The singles wrote the same bytes as the pack.
for ((s = 0; s < sample; s += 97)); do
  cmp -s "single/maps/Random-$s.kvmap" "ws/maps/Random-$s.kvmap" || { echo "map $s differs"; exit 1; }
done
projected=$(echo "$singles * $count / $sample" | bc -l)
printf 'pack of %d on 2 jobs: %.2f s (%.0f maps/s, %.1f us a map)\n' "$count" "$pack" "$(echo "$count / $pack" | bc -l)" \
  "$(echo "$pack * 1000000 / $count" | bc -l)"
printf '%d single runs: %.2f s (%.2f ms each); projected to %d: %.1f s, %.0f times the pack\n' "$sample" "$singles" \
  "$(echo "$singles * 1000 / $sample" | bc -l)" "$count" "$projected" "$(echo "$projected / $pack" | bc -l)"
printf 'cp of the %d files alone: %.2f s (%.1f us a file)\n' "$count" "$copy" "$(echo "$copy * 1000000 / $count" | bc -l)"
echo "load: $(uptime)"

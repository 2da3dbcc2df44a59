# The run both remote tests shard, and the check of what their shards made.
# Sourced by parallel_ssh_test.sh and slurm_test.sh after they set $kvrand.
#
# skip REASON: ends the test as skipped (77), saying why.
# mapargs, seeds, where: the pack's and the search's options.
# localrun DIR: the pack (maps m{seed}, manifest pack.csv) and the search
#   (search.json) as one machine makes them, in DIR.
# checkmerged LOCAL: merges search-*.json and pack-*.csv of the current
#   folder, compares them (the manifest's record too) and maps/m*.kvmap with LOCAL's; sets status (0 or 1)
#   and prints each difference.
skip() {
  echo "SKIPPED: $*"
  exit 77
}

mapargs=(--type 0 --width 64 --height 48 --islands 9 --lakes 5)
seeds=(--seeds -7+60)
where=(--where "land>=25 islands>=3" --top 8)
q() { printf '%q ' "$@"; }

localrun() {
  mkdir "$1"
  (
    cd "$1"
    "$kvrand" init . >/dev/null
    "$kvrand" batch "${mapargs[@]}" "${seeds[@]}" --name "m{seed}" --save compact --manifest pack.csv >/dev/null
    "$kvrand" search "${mapargs[@]}" "${seeds[@]}" "${where[@]}" --json >search.json 2>/dev/null
  )
}

checkmerged() {
  local local=$1 m name count=0
  status=0
  "$kvrand" merge search-*.json -o search.json >/dev/null
  "$kvrand" merge pack-*.csv -o pack.csv >/dev/null
  cmp -s search.json "$local/search.json" || { echo "FAIL: merged search differs"; diff search.json "$local/search.json"; status=1; }
  cmp -s pack.csv "$local/pack.csv" || { echo "FAIL: merged manifest differs"; diff pack.csv "$local/pack.csv"; status=1; }
  cmp -s pack.csv.run "$local/pack.csv.run" || { echo "FAIL: merged manifest's record differs"; status=1; }
  for m in "$local"/maps/m*.kvmap; do
    name=$(basename "$m")
    count=$((count + 1))
    cmp -s "$m" "maps/$name" || { echo "FAIL: $name differs or is missing"; status=1; }
  done
  [ "$count" -eq 60 ] || { echo "FAIL: $count maps made locally, not 60"; status=1; }
  [ "$(ls maps/m*.kvmap | wc -l)" -eq 60 ] || { echo "FAIL: not 60 maps in the shards' folder"; status=1; }
  grep -q '"hits":\[{' search.json || { echo "FAIL: the search found nothing to compare"; status=1; }
}

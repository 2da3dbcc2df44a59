#!/usr/bin/env bash
# Two machines on one workspace, as a cluster's shared folder holds it for
# many nodes: each "machine" is a process-id, mount and host-name namespace of
# its own (unshare) with a runtime and temporary folder of its own. Machine A
# makes a pack with a manifest; while it runs, machine B makes packs with
# manifests in the same folders and searches. Every map of A must be whole,
# both manifests written, nothing of either removed by the other.
#
# The process ids are chosen to meet: A's kvrand is process 3 of its space,
# B's process 1 of its own, where no process 3 exists; a run that took a
# process id for one of its own machine would take A's files for a dead run's.
# Exits 77 (skipped, with the reason) where unshare cannot make the spaces.
#
#   tests/remote/twomachines_test.sh BUILD_DIR
set -euo pipefail
kvrand=$(cd "$1/bin" && pwd)/kvrand
skip() {
  echo "SKIPPED: $*"
  exit 77
}
command -v unshare >/dev/null || skip "no unshare (Debian package util-linux)"
spaces=(unshare --pid --fork --mount-proc --uts)
[ "$(id -u)" -eq 0 ] || spaces=(unshare --user --map-root-user --pid --fork --mount-proc --uts)
"${spaces[@]}" true 2>/dev/null || skip "unshare cannot make process-id and host-name spaces here"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kvrand-twomachines-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
ws=$tmp/ws
mkdir -p "$ws/out" "$tmp"/{run-a,run-b,tmp-a,tmp-b}
chmod 700 "$tmp"/run-*
"$kvrand" init "$ws" >/dev/null

# machine NAME FIRST COMMAND...: COMMAND on machine NAME, as process 1 of its
# space (FIRST exec) or after one more process (FIRST wait).
machine() {
  local name=$1 first=$2
  shift 2
  "${spaces[@]}" env XDG_RUNTIME_DIR="$tmp/run-$name" TMPDIR="$tmp/tmp-$name" \
    sh -c 'hostname "node-$0"; if [ "$1" = exec ]; then shift; exec "$@"; else shift; "$@"; fi' \
    "$name" "$first" "$@"
}

pack=(--type 0 --width 64 --height 48 --seeds 0+300 --jobs 1 --name 'a{seed}' --save compact)
machine a wait "$kvrand" -C "$ws" batch "${pack[@]}" --manifest out/pack-a.csv >"$tmp/a.out" 2>"$tmp/a.err" &
apid=$!
for _ in $(seq 200); do
  ls -A "$ws/out" | grep -q '^\.kvtmp' && break
  sleep 0.05
done
ls -A "$ws/out" | grep -q '^\.kvtmp' || { echo "FAIL: machine A's manifest did not start"; cat "$tmp/a.err"; exit 1; }

status=0
for i in 1 2 3; do
  machine b exec "$kvrand" -C "$ws" batch --type 0 --width 64 --height 48 --seeds "$((1000 + i))+1" --jobs 1 \
    --name 'b{seed}' --save compact --manifest "out/pack-b$i.csv" >/dev/null 2>"$tmp/b.err" ||
    { echo "FAIL: machine B's pack $i: $(cat "$tmp/b.err")"; status=1; }
  machine b exec "$kvrand" -C "$ws" search --type 0 --width 64 --height 48 --seeds "$((i * 10))+10" --jobs 1 \
    --where "land>=1" --json >"$tmp/search-$i.json" 2>"$tmp/b.err" ||
    { echo "FAIL: machine B's search $i: $(cat "$tmp/b.err")"; status=1; }
done
wait "$apid" || { echo "FAIL: machine A's pack ended with $?: $(cat "$tmp/a.err")"; status=1; }

for i in 1 2 3; do
  [ -f "$ws/out/pack-b$i.csv" ] || { echo "FAIL: machine B's manifest $i missing"; status=1; }
done
[ -f "$ws/out/pack-a.csv" ] && [ "$(wc -l <"$ws/out/pack-a.csv")" -eq 301 ] ||
  { echo "FAIL: machine A's manifest missing or short"; status=1; }
# Every map of A whole: made again without --force, each is kept as it lies.
machine a exec "$kvrand" -C "$ws" batch "${pack[@]}" >"$tmp/again.out" 2>&1 || status=1
kept=$(grep -c $'\tkept\t' "$tmp/again.out" || true)
[ "$kept" -eq 300 ] || { echo "FAIL: $kept of machine A's 300 maps are there whole"; status=1; }
[ "$status" -eq 0 ] && echo "ok: two machines on one workspace: 300 maps and 4 manifests whole, nothing of either removed"
exit "$status"

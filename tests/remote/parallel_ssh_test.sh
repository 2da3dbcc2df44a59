#!/usr/bin/env bash
# A pack and a search run as shards on two machines over ssh, the way GNU
# parallel spreads them (--sshlogin), merged, and compared with one local run:
# the maps byte for byte, the search result exactly.
#
# The two "machines" are two ssh logins to an sshd of the test's own on
# 127.0.0.1, on a free port, with a host key and a user key made for the run
# in a temporary folder; the machine's own ssh settings are not touched. Each
# shard works in a folder of its own and parallel brings its files back with
# --return. Exits 77 (skipped, with the reason) where sshd, ssh, GNU parallel
# or rsync is missing or the sshd cannot be started here.
#
#   tests/remote/parallel_ssh_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1/bin" && pwd)
kvrand=$bin/kvrand
source "$(dirname "$0")/shardrun.sh"

sshd=$(command -v sshd || true)
[ -n "$sshd" ] || [ ! -x /usr/sbin/sshd ] || sshd=/usr/sbin/sshd
[ -n "$sshd" ] || skip "no sshd (Debian package openssh-server)"
for tool in ssh ssh-keygen parallel rsync; do
  command -v "$tool" >/dev/null || skip "no $tool"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kvrand-ssh-XXXXXX")
sshdpid=
cleanup() {
  [ -n "$sshdpid" ] && kill "$sshdpid" 2>/dev/null && wait "$sshdpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# A port nobody listens on: the kernel's pick for a socket bound and closed.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' \
       2>/dev/null || echo $((20000 + RANDOM % 20000)))
user=$(id -un)
ssh-keygen -q -t ed25519 -N '' -f "$tmp/hostkey"
ssh-keygen -q -t ed25519 -N '' -f "$tmp/userkey"
cp "$tmp/userkey.pub" "$tmp/authorized_keys"
chmod 600 "$tmp/authorized_keys"
cat >"$tmp/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $tmp/hostkey
AuthorizedKeysFile $tmp/authorized_keys
PidFile $tmp/sshd.pid
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
EOF
# Root's sshd separates privileges into this folder, which it expects to exist.
[ "$(id -u)" -ne 0 ] || [ -d /run/sshd ] || mkdir -p /run/sshd
"$sshd" -f "$tmp/sshd_config" -D -e 2>"$tmp/sshd.log" &
sshdpid=$!

cat >"$tmp/ssh_config" <<EOF
Host one two
  HostName 127.0.0.1
  Port $port
  User $user
  IdentityFile $tmp/userkey
  IdentitiesOnly yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  BatchMode yes
  LogLevel ERROR
EOF
ssh=(ssh -F "$tmp/ssh_config")
for _ in $(seq 100); do
  "${ssh[@]}" one true 2>/dev/null && break
  kill -0 "$sshdpid" 2>/dev/null || skip "sshd does not start here: $(tail -1 "$tmp/sshd.log")"
  sleep 0.1
done
"${ssh[@]}" one true 2>/dev/null || skip "no login to the test's own sshd: $(tail -1 "$tmp/sshd.log")"

# The run as one machine would make it.
localrun "$tmp/local"

# Four shards on two machines, each in a folder of its own there; the
# manifests, search results and maps come back with --return.
n=4
mkdir "$tmp/back"
cd "$tmp/back"
job="mkdir -p $tmp/remote/{} && cd $tmp/remote/{} && $(q "$kvrand") init . >/dev/null"
job+=" && $(q "$kvrand") batch $(q "${mapargs[@]}" "${seeds[@]}") --shard {}/$n --name 'm{seed}' --save compact"
job+=" --manifest pack-{}.csv >/dev/null"
job+=" && $(q "$kvrand") search $(q "${mapargs[@]}" "${seeds[@]}" "${where[@]}") --shard {}/$n --json"
job+=" >search-{}.json 2>/dev/null"
parallel --ssh "ssh -F $tmp/ssh_config" -S 1/one,1/two --wd "$tmp/remote/{}" --joblog "$tmp/jobs.log" \
  --return pack-{}.csv --return pack-{}.csv.run --return search-{}.json --return maps \
  --tag "$job" ::: $(seq $n) >"$tmp/parallel.log" 2>&1 || {
  cat "$tmp/parallel.log"
  echo "FAIL: the shards did not run"
  exit 1
}
# Both machines took part (the joblog's second column names the login).
hosts=$(awk 'NR > 1 { print $2 }' "$tmp/jobs.log" | sort -u | tr '\n' ' ')
[ "$hosts" = "one two " ] || { echo "FAIL: the shards ran on: $hosts"; cat "$tmp/jobs.log"; exit 1; }

checkmerged "$tmp/local"
[ "$status" -eq 0 ] && echo "ok: $n shards on 2 ssh logins merged equal one local run (60 maps, search)"
exit "$status"

#!/usr/bin/env bash
# A pack and a search run as a Slurm job array, one shard a task
# (--shard $SLURM_ARRAY_TASK_ID/N), merged and compared with one local run:
# the maps byte for byte, the search result exactly.
#
# The cluster is a single node of the test's own: munged, slurmctld and
# slurmd on 127.0.0.1 with ports, a key, state and logs in a temporary folder,
# no cgroups (process tracking by /proc); the machine's own Slurm and munge
# settings are not touched. Exits 77 (skipped, with the reason) where Slurm or
# munge is missing or the cluster does not come up within a minute.
#
#   tests/remote/slurm_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1/bin" && pwd)
kvrand=$bin/kvrand
source "$(dirname "$0")/shardrun.sh"

for tool in slurmctld slurmd munged sbatch squeue sinfo; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || skip "no $tool (Debian packages slurmctld, slurmd, slurm-client, munge)"
done
PATH=$PATH:/usr/sbin
[ "$(id -u)" -eq 0 ] || skip "a Slurm node of the test's own runs as root here"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kvrand-slurm-XXXXXX")
cleanup() {
  for pidfile in "$tmp/d.pid" "$tmp/ctld.pid" "$tmp/munge/pid"; do
    [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
  done
  sleep 0.5
  rm -rf "$tmp"
}
trap cleanup EXIT

free() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
mkdir -p "$tmp"/{spool,state,munge,work}
chmod 700 "$tmp/munge"
head -c 1024 /dev/urandom >"$tmp/munge/munge.key"
chmod 400 "$tmp/munge/munge.key"
munged --force --socket="$tmp/munge/sock" --key-file="$tmp/munge/munge.key" --pid-file="$tmp/munge/pid" \
  --log-file="$tmp/munge/log" --seed-file="$tmp/munge/seed" || skip "munged does not start here"
node=$(hostname -s)
cat >"$tmp/slurm.conf" <<CONF
ClusterName=kvtest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free)
SlurmdPort=$(free)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$tmp/munge/sock
CredType=cred/munge
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/ctld.pid
SlurmdPidFile=$tmp/d.pid
SlurmctldLogFile=$tmp/ctld.log
SlurmdLogFile=$tmp/d.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=kvtest Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$tmp/slurm.conf
slurmctld -f "$SLURM_CONF" || skip "slurmctld does not start here: $(tail -1 "$tmp/ctld.log" 2>/dev/null)"
slurmd -f "$SLURM_CONF" || skip "slurmd does not start here: $(tail -1 "$tmp/d.log" 2>/dev/null)"
for _ in $(seq 60); do
  sinfo -h -o %T 2>/dev/null | grep -q idle && break
  sleep 1
done
sinfo -h -o %T 2>/dev/null | grep -q idle || skip "the node is not idle after a minute: $(tail -1 "$tmp/d.log" 2>/dev/null)"

# The run as one machine would make it.
localrun "$tmp/local"

# Four tasks, at most two at once, in one shared folder: the pack's shards
# write disjoint maps, each manifest and search result a file of its own.
n=4
cd "$tmp/work"
"$kvrand" init . >/dev/null
task="$(q "$kvrand") batch $(q "${mapargs[@]}" "${seeds[@]}") --shard \$SLURM_ARRAY_TASK_ID/$n --name 'm{seed}'"
task+=" --save compact --manifest pack-\$SLURM_ARRAY_TASK_ID.csv >/dev/null"
task+=" && $(q "$kvrand") search $(q "${mapargs[@]}" "${seeds[@]}" "${where[@]}") --shard \$SLURM_ARRAY_TASK_ID/$n"
task+=" --json >search-\$SLURM_ARRAY_TASK_ID.json 2>/dev/null"
job=$(sbatch --parsable --array=1-$n%2 --chdir="$tmp/work" -o "$tmp/task-%a.log" --wrap "$task")
for _ in $(seq 120); do
  squeue -h -j "$job" 2>/dev/null | grep -q . || break
  sleep 1
done
squeue -h -j "$job" 2>/dev/null | grep -q . && { echo "FAIL: the job array did not end in 2 minutes"; exit 1; }

checkmerged "$tmp/local"
[ "$status" -eq 0 ] && echo "ok: a Slurm job array of $n shards merged equal one local run (60 maps, search)"
exit "$status"

#!/usr/bin/env bash
# The workflow on a real one-node Slurm cluster of this machine: installs Debian's slurm-wlm and
# munge when missing (as root), writes a slurm.conf for this host (all its cores) with ports of
# its own, starts munged, slurmctld and slurmd as background jobs under a temporary folder,
# waits until sinfo shows the node idle, runs the bundled example through the workflow's Slurm
# profile (workflow/tests/example_test.sh: the outputs against run_example.sh's, byte for byte),
# and checks in Slurm's record of completed jobs that every step ran as a Slurm job. Every daemon
# it started is stopped by its process id when the script ends, however it ends.
#
#   workflow/tests/slurm_cluster.sh [BIN_DIR]     (default: build/bin of the project)
# Needs root (the daemons run as root); exits 77 (skipped) when not root and Slurm is missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd) || exit 1

# ---- packages ----
"$root/tools/ensure_packages.sh" --workflow || exit 1
if ! command -v slurmctld >/dev/null 2>&1 || ! command -v munged >/dev/null 2>&1; then
    if [[ $(id -u) -ne 0 ]]; then
        echo "slurm-wlm and munge are not installed and this is not root: skipped"
        exit 77
    fi
    echo "Installing slurm-wlm and munge ..."
    { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends slurm-wlm munge; } \
        >/tmp/slurm_install.$$.log 2>&1 || { tail -n 20 /tmp/slurm_install.$$.log; echo "installing them failed"; exit 1; }
    rm -f /tmp/slurm_install.$$.log
fi
command -v snakemake >/dev/null 2>&1 || { echo "snakemake is missing"; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "the cluster's daemons need root: skipped"; exit 77; }

# ---- daemons, stopped by their process ids whatever happens ----
tmp=$(mktemp -d "${TMPDIR:-/tmp}/slurm_cluster.XXXXXX")
chmod 755 "$tmp"
pids=()
test_group=""
stop_daemons() {
    local pid n
    # the workflow's test first (its own process group: snakemake cancels its queued jobs), then
    # whatever Slurm still runs, then the daemons
    if [[ -n $test_group ]]; then
        kill -TERM -- "-$test_group" 2>/dev/null
        for ((n = 0; n < 150; n++)); do kill -0 -- "-$test_group" 2>/dev/null || break; sleep 0.2; done
        kill -KILL -- "-$test_group" 2>/dev/null
    fi
    if [[ -n ${SLURM_CONF:-} ]] && scancel --partition=test >/dev/null 2>&1; then
        for ((n = 0; n < 50; n++)); do [[ -z $(squeue -h 2>/dev/null) ]] && break; sleep 0.2; done
    fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do
        for ((n = 0; n < 50; n++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [[ -n ${KEEP_SLURM_TEST:-} ]] || rm -rf "$tmp"
}
trap stop_daemons EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAILED: $*"
    for f in slurmctld.log slurmd.log munged.log; do
        [[ -f $tmp/$f ]] && { echo "--- $f"; tail -n 15 "$tmp/$f"; }
    done
    exit 1
}

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# munge: a key of its own and a socket in the temporary folder
mkdir -p "$tmp/munge" "$tmp/state" "$tmp/spool"
chmod 700 "$tmp/munge"
dd if=/dev/urandom of="$tmp/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$tmp/munge/munge.key"
munged -F --force --key-file="$tmp/munge/munge.key" --socket="$tmp/munge/munge.socket" \
    --pid-file="$tmp/munge/munged.pid" --seed-file="$tmp/munge/munged.seed" --log-file="$tmp/munged.log" >"$tmp/munged.console" 2>&1 &
pids+=($!)
for ((n = 0; n < 50; n++)); do [[ -S $tmp/munge/munge.socket ]] && break; sleep 0.2; done
[[ -S $tmp/munge/munge.socket ]] || fail "munged did not start"

host=$(hostname -s)
cpus=$(nproc)
memory=$(awk '/MemTotal/ { printf "%d", $2 / 1024 * 0.9 }' /proc/meminfo)
cat >"$tmp/slurm.conf" <<EOF
ClusterName=workflowtest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
AuthInfo=socket=$tmp/munge/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$tmp/jobcomp.txt
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$tmp/slurm.conf

slurmctld -D -f "$SLURM_CONF" >"$tmp/slurmctld.console" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$host" >"$tmp/slurmd.console" 2>&1 &
pids+=($!)
state=""
for ((n = 0; n < 60; n++)); do
    state=$(sinfo -h -n "$host" -o %T 2>/dev/null)
    [[ $state = idle ]] && break
    sleep 1
done
[[ $state = idle ]] || fail "the node is not idle after 60 s (sinfo: ${state:-no answer})"
echo "Slurm cluster up: node $host, $cpus CPUs, $memory MB (configuration $SLURM_CONF)"

# ---- the workflow through the Slurm profile ----
# in a process group of its own, waited for in the background: a signal to this script stops it at once
setsid timeout 1800 "$root/workflow/tests/example_test.sh" "$bin" "$root/workflow/profiles/slurm" &
test_pid=$!
test_group=$(ps -o pgid= "$test_pid" | tr -d ' ')
wait "$test_pid"
status=$?
test_group=""
((status == 0)) || fail "the workflow on Slurm"

# every step went through the scheduler: Slurm's record of completed jobs names each rule
[[ -f $tmp/jobcomp.txt ]] || fail "Slurm recorded no completed job"
jobs=$(grep -c 'JobState=COMPLETED' "$tmp/jobcomp.txt")
for rule in markers grouping map_group map_finish prepare genome report; do
    grep 'JobState=COMPLETED' "$tmp/jobcomp.txt" | grep -q "Name=smk-$rule " || fail "no completed Slurm job for the step $rule"
done
# the example's steps: markers, grouping, two maps, the finish, two qtl_prepare, qtl_genome, report
((jobs == 9)) || fail "$jobs completed Slurm jobs, the workflow has 9"
if grep -v 'JobState=COMPLETED' "$tmp/jobcomp.txt" | grep -q JobState; then
    fail "Slurm jobs that did not complete: $(grep -v 'JobState=COMPLETED' "$tmp/jobcomp.txt")"
fi
echo "Slurm ran $jobs jobs of the workflow, all completed"

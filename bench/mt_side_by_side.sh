#!/usr/bin/env bash
# mt_side_by_side.sh RUN_DIR ROUNDS BINDIR_A BINDIR_B ...: beamjoin on the run in RUN_DIR
# (made by beamjoin-mkrun) with each build's binaries, side by side: for each round, each
# thread count (THREADS, default "1 4 8 15") and each build in turn (the order rotating per
# round), pinned with taskset to as many CPUs as threads. Prints wall, user and system
# seconds, voluntary and involuntary context switches, and the output's md5. With
# STRACE=1, one more pass per build and thread count counts the futex calls (strace -f -c).
set -euo pipefail
run=$(cd "$1" && pwd) rounds=$2
shift 2
builds=("$@")
threads=${THREADS:-1 4 8 15}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
ln -s "$run/noise.root" "$out/noise.root"  # beamjoin reads the noise file beside it
cd "$out"
export SOURCE_DATE_EPOCH=1766275200
printf '%-5s %-3s %-40s %7s %7s %6s %8s %8s %s\n' round thr build wall user sys vcsw ivcsw md5
for ((r = 0; r < rounds; ++r)); do
  for t in $threads; do
    n=${#builds[@]}
    for ((k = 0; k < n; ++k)); do
      b=${builds[$(((k + r) % n))]}
      cpus="0-$((t - 1))"
      ROOT_MAX_THREADS=$t /usr/bin/time -f '%e %U %S %w %c' -o "$out/time" \
        taskset -c "$cpus" "$b/beamjoin" -i "$run/dut.root" -t "$run/tp3.root" -o "$out/joined.root" >/dev/null
      read -r wall user sys vcsw ivcsw <"$out/time"
      printf '%-5s %-3s %-40s %7s %7s %6s %8s %8s %s\n' "$r" "$t" "$b" "$wall" "$user" "$sys" "$vcsw" "$ivcsw" \
        "$(md5sum <"$out/joined.root" | cut -c1-12)"
    done
  done
done
if [ "${STRACE:-0}" = 1 ]; then
  for t in $threads; do
    for b in "${builds[@]}"; do
      ROOT_MAX_THREADS=$t taskset -c "0-$((t - 1))" strace -f -c -o "$out/strace" -e trace=futex,pread64,pwritev,pwrite64,fdatasync,sync_file_range \
        "$b/beamjoin" -i "$run/dut.root" -t "$run/tp3.root" -o "$out/joined.root" >/dev/null
      printf 'syscalls %-3s %-40s %s\n' "$t" "$b" "$(awk '$NF ~ /^(futex|pread64|pwritev|pwrite64|fdatasync|sync_file_range)$/ {printf "%s=%s ", $NF, ($4 ~ /^[0-9]+$/ ? $4 : $5)}' "$out/strace")"
    done
  done
fi

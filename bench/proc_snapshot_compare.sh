#!/usr/bin/env bash
# Sets the one-shot /proc snapshot beside pidof in one hyperfine run, with
# extra sleeping processes on the machine.
#   bench/proc_snapshot_compare.sh BUILD_DIR [EXTRA_PROCESSES]
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [EXTRA_PROCESSES]}
extra=${2:-2000}
snapshot="$build/bench/vessik_proc_snapshot"
sleeper=$(readlink -f "$(command -v sleep)")

pids=()
cleanup() { [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq "$extra"); do
  "$sleeper" 3600 &
  pids+=($!)
done

hyperfine -N --warmup 20 --min-runs 200 \
  "pidof $(basename "$sleeper")" \
  "$snapshot $sleeper"

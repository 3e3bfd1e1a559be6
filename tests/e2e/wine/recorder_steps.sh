# shellcheck shell=bash
# Steps of the Wine scenarios that watch recorders; sourced after harness.sh.
# The scenario sets VESSIK_EXE and SVCCTL_EXE (Windows paths) and reads the
# times the steps leave behind.
# shellcheck disable=SC2034

svcctl() { wine_run32 "$SVCCTL_EXE" "$@" | tr -d '\r'; }

# How many times the recorder whose log is LOG has started.
starts() { [ -f "$1" ] && grep -c '^started' "$1" || echo 0; }

# field LOG N KEY: the value of KEY in the Nth start's line.
field() { sed -n "$2p" "$1" | tr '\t' '\n' | sed -n "s/^$3=//p"; }

# wait_starts LOG N SECONDS: until the recorder has started N times.
wait_starts() {
  local deadline=$((SECONDS + $3))
  until [ "$(starts "$1")" -ge "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.5
  done
}

# Seconds from the Unix-clock milliseconds FROM to TO, rounded down.
seconds_between() { echo $((($2 - $1) / 1000)); }

run_ok() {
  local name=$1
  shift
  e2e_check "$name exits with 0" "$@"
}

# Installs the service, starts it and waits until it runs; SERVICE_STARTED_MS
# says when it was started, no later than its ticks began.
start_service() {
  run_ok "/INSTALL /SILENT" wine_run32 "$VESSIK_EXE" /INSTALL /SILENT
  wine_tool sc start SVessik >/dev/null || true
  SERVICE_STARTED_MS=$(e2e_now_ms)
  e2e_expect "the service reaches RUNNING" RUNNING "$(svcctl wait SVessik RUNNING 90)"
}

# Kills the recorder's latest instance; KILLED_MS says when the kill was
# asked for, no later than the instance ended.
kill_latest() {
  local pid
  pid=$(field "$1" "$(starts "$1")" pid)
  KILLED_MS=$(e2e_now_ms)
  wine_tool taskkill /F /PID "$pid" >/dev/null
  e2e_check "pid $pid has ended after taskkill" svcctl gone "$pid" 20
}

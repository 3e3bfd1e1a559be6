#!/usr/bin/env bash
# Hang detection under Wine, as an operator meets it: two entries with
# HangSeconds=10, one running a window that answers for ten seconds and then
# blocks its thread for a minute, one an idle window that only waits for
# input. The service starts VessikAgent.exe from beside itself; the hanging
# window is ended and started again no sooner than HangSeconds after it
# blocked and within HangSeconds and two ticks after Windows' own rule calls
# it hung (five seconds without taking messages, which Wine keeps), and the
# error entry says so; the idle window is never ended over two minutes of
# ticks. The status file counts the hangs of each entry.
#   hang.sh VESSIK_EXE SVCCTL_EXE AGENT_EXE WINDOW_EXE
# VESSIK_EXE is the service at the scenarios' tick (E2E_TICK_MS) that reads
# Wine's one file owner as Administrators and the agent's pipe client as
# wine_pipe_client.h says.
# shellcheck source=tests/e2e/wine/harness.sh
source "$(dirname "$0")/harness.sh"
# shellcheck source=tests/e2e/wine/recorder_steps.sh
source "$(dirname "$0")/recorder_steps.sh"
e2e_begin

readonly VESSIK_EXE='C:\Program Files\Vessik\Vessik.exe'
readonly AGENT_EXE='C:\Program Files\Vessik\VessikAgent.exe'
readonly SVCCTL_EXE='C:\e2e\svcctl.exe'
readonly WINDOW_DIR='C:\WinTest'
readonly HANG_SECONDS=10
# Windows' (and Wine's) rule: a window whose thread has taken no message for
# five seconds, and does not wait for one, is hung.
readonly HUNG_AFTER_MS=5000

install_files() {
  local dir
  for dir in 'C:\Program Files\Vessik' 'C:\e2e' 'C:\Vessik' "$WINDOW_DIR"; do
    mkdir -p "$(wine_env_unix_path "$dir")"
  done
  cp "$1" "$(wine_env_unix_path "$VESSIK_EXE")"
  cp "$2" "$(wine_env_unix_path "$SVCCTL_EXE")"
  cp "$3" "$(wine_env_unix_path "$AGENT_EXE")"
  cp "$4" "$(wine_env_unix_path "$WINDOW_DIR\\hanging.exe")"
  cp "$4" "$(wine_env_unix_path "$WINDOW_DIR\\idle.exe")"
  printf '%s\r\n' '[OPTIONS]' 'StartDelay=0' \
    '[Hanging]' "exe=$WINDOW_DIR\\hanging.exe hang 10 $WINDOW_DIR\\hanging.log" "HangSeconds=$HANG_SECONDS" \
    '[Idle]' "exe=$WINDOW_DIR\\idle.exe idle $WINDOW_DIR\\idle.log" "HangSeconds=$HANG_SECONDS" \
    >"$(wine_env_unix_path 'C:\Vessik\Vessik.ini')"
  HANGING_LOG=$(wine_env_unix_path "$WINDOW_DIR\\hanging.log")
  IDLE_LOG=$(wine_env_unix_path "$WINDOW_DIR\\idle.log")
}

# wait_file PATH SECONDS: until the file exists.
wait_file() {
  local deadline=$((SECONDS + $2))
  until [ -s "$1" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.5
  done
}

# still_runs PID: svcctl says 3 when the process outlives a zero wait.
still_runs() {
  local status=0
  svcctl gone "$1" 0 || status=$?
  [ "$status" -eq 3 ]
}

# hangs_of NAME: the entry's hang count in the status file (the first
# count after its name).
hangs_of() {
  grep -o "\"name\":\"$1\",.*" "$(wine_env_unix_path 'C:\ProgramData\Vessik\status.json')" |
    grep -o '"hangs":[0-9]*' | head -n 1 | cut -d : -f 2
}

both_start() {
  e2e_check "the hanging window is started" wait_starts "$HANGING_LOG" 1 "$(e2e_ticks_on_wine 18)"
  e2e_check "the idle window is started" wait_starts "$IDLE_LOG" 1 "$(e2e_ticks_on_wine 18)"
}

# The hanging window is ended whole and started again: never before it has
# not answered for HangSeconds, and within HangSeconds and two ticks of the
# moment the five-second rule calls it hung (Wine's own seconds on top).
hanging_comes_back() {
  local blocked_ms hung_ms again_ms
  e2e_check "the hanging window blocks its thread" wait_file "$HANGING_LOG.blocks" "$(e2e_ticks_on_wine 30)"
  e2e_check "the hanging window is started again" wait_starts "$HANGING_LOG" 2 \
    "$(e2e_ticks_on_wine $((HANG_SECONDS + 30)))"
  blocked_ms=$(field "$HANGING_LOG.blocks" 1 time_ms)
  hung_ms=$((blocked_ms + HUNG_AFTER_MS))
  again_ms=$(field "$HANGING_LOG" 2 time_ms)
  e2e_within "it comes back after HangSeconds without an answer" "$HANG_SECONDS" 600 \
    "$(seconds_between "$blocked_ms" "$again_ms")"
  e2e_within "and within HangSeconds and two ticks of being hung" 0 \
    "$((HANG_SECONDS + $(e2e_ticks_on_wine 2)))" "$(seconds_between "$hung_ms" "$again_ms")"
  e2e_check "its first instance has ended" svcctl gone "$(field "$HANGING_LOG" 1 pid)" 20
  e2e_check "the error entry says it did not respond" \
    grep -q -F "The program of [Hanging] did not respond for $HANG_SECONDS seconds and was ended." "$E2E_LOG"
}

# Two minutes of ticks after it started, the idle window runs as it did.
idle_is_left_alone() {
  local started_ms now span
  started_ms=$(field "$IDLE_LOG" 1 time_ms)
  span=$(($(e2e_ticks 120) * 1000))
  now=$(e2e_now_ms)
  [ $((now - started_ms)) -ge "$span" ] || sleep $(((span - (now - started_ms)) / 1000 + 1))
  e2e_expect "the idle window was started once in two minutes of ticks" 1 "$(starts "$IDLE_LOG")"
  e2e_check "and it still runs" still_runs "$(field "$IDLE_LOG" 1 pid)"
  e2e_check "the status file counts the hanging window's hangs" [ "$(hangs_of Hanging)" -ge 1 ]
  e2e_expect "and none of the idle window" 0 "$(hangs_of Idle)"
}

install_files "$1" "$2" "$3" "$4"
start_service
both_start
hanging_comes_back
idle_is_left_alone
svcctl stop SVessik >/dev/null || true
e2e_expect "the service reaches STOPPED" STOPPED "$(svcctl wait SVessik STOPPED 60)"
e2e_finish

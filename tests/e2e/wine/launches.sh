#!/usr/bin/env bash
# Launches across time under Wine, with the service built to forget job
# names across a restart as real Windows does without permanent jobs
# (wine_owned_service.cpp, VESSIK_FORGET_JOB_NAMES):
# - a program that exits at once, and a launcher that starts a helper and
#   exits with 1 at once, are started every five to six ticks, never on every
#   check, and each launch of the launcher leaves one helper;
# - a launcher that handed over to its program is not started a second time
#   across a restart of the service (its record's processes still run), and
#   is once that program is killed after the restart;
# - a pipe in the place of an entry's launch record is no launch: the
#   service starts, and starts that entry.
#   launches.sh VESSIK_EXE SVCCTL_EXE RECORDER_EXE
# shellcheck source=tests/e2e/wine/harness.sh
source "$(dirname "$0")/harness.sh"
# shellcheck source=tests/e2e/wine/recorder_steps.sh
source "$(dirname "$0")/recorder_steps.sh"
e2e_begin

readonly VESSIK_EXE='C:\Program Files\Vessik\Vessik.exe'
readonly SVCCTL_EXE='C:\e2e\svcctl.exe'
readonly HAND_DIR='C:\Hand' QUICK_DIR='C:\Quick' FAIL_DIR='C:\Fail' PIPED_DIR='C:\Piped'
readonly RECORDS='C:\ProgramData\Vessik\launches'
# Generous bounds around the five to six ticks of five missed checks, Wine's
# own seconds on top of the later one.
EARLIEST=$(e2e_ticks 4) LATEST=$(e2e_ticks_on_wine 9)
readonly EARLIEST LATEST

unix() { wine_env_unix_path "$1"; }
log_of() { unix "$1.log"; }

install_files() {
  local dir
  for dir in 'C:\Program Files\Vessik' 'C:\e2e' 'C:\Vessik' "$HAND_DIR" "$QUICK_DIR" "$FAIL_DIR" \
    "$PIPED_DIR" "$RECORDS"; do
    mkdir -p "$(unix "$dir")"
  done
  cp "$1" "$(unix "$VESSIK_EXE")"
  cp "$2" "$(unix "$SVCCTL_EXE")"
  for dir in "$HAND_DIR\\launcher.exe" "$HAND_DIR\\handed.exe" "$QUICK_DIR\\quick.exe" \
    "$FAIL_DIR\\launcher1.exe" "$FAIL_DIR\\helper1.exe" "$PIPED_DIR\\piped.exe"; do
    cp "$3" "$(unix "$dir")"
  done
  printf '%s\r\n' '[OPTIONS]' 'StartDelay=0' \
    '[Hand]' "exe=\"$HAND_DIR\\launcher.exe\" /then 0 $HAND_DIR\\handed.exe" \
    '[Quick]' "exe=\"$QUICK_DIR\\quick.exe\" /now 1 -" \
    '[Fail]' "exe=\"$FAIL_DIR\\launcher1.exe\" /now 1 $FAIL_DIR\\helper1.exe" \
    '[Piped]' "exe=$PIPED_DIR\\piped.exe" \
    >"$(unix 'C:\Vessik\Vessik.ini')"
  # The record file of [Piped] ("P" escaped, as file names ignore case).
  mkfifo "$(unix "$RECORDS\\%50iped.launch")"
}

# paced LOG NAME: three starts, each five to six ticks after the one before.
paced() {
  e2e_check "$2 is started three times" wait_starts "$1" 3 "$(e2e_ticks_on_wine 36)"
  e2e_within "$2: second start five to six ticks after the first" "$EARLIEST" "$LATEST" \
    "$(seconds_between "$(field "$1" 1 time_ms)" "$(field "$1" 2 time_ms)")"
  e2e_within "$2: third start five to six ticks after the second" "$EARLIEST" "$LATEST" \
    "$(seconds_between "$(field "$1" 2 time_ms)" "$(field "$1" 3 time_ms)")"
}

pacing() {
  paced "$(log_of "$QUICK_DIR\\quick.exe")" "a program that exits at once"
  paced "$(log_of "$FAIL_DIR\\launcher1.exe")" "a launcher that exits 1 at once"
  local launches helpers
  launches=$(starts "$(log_of "$FAIL_DIR\\launcher1.exe")")
  helpers=$(starts "$(log_of "$FAIL_DIR\\helper1.exe")")
  e2e_check "one helper per launch of it ($helpers helpers, $launches launches)" \
    [ "$helpers" -le "$launches" ]
}

# The launcher has handed over and a check has seen its program run since.
handed_over() {
  e2e_check "the launcher is started" wait_starts "$(log_of "$HAND_DIR\\launcher.exe")" 1 "$(e2e_ticks_on_wine 18)"
  e2e_check "its program is started" wait_starts "$(log_of "$HAND_DIR\\handed.exe")" 1 "$(e2e_ticks_on_wine 18)"
  local deadline=$((SECONDS + 60))
  until [ -s "$(log_of "$HAND_DIR\\launcher.exe").ends" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 1; done
  e2e_check "the launcher has handed over" test -s "$(log_of "$HAND_DIR\\launcher.exe").ends"
  sleep "$(e2e_ticks 3)"
}

restart_service() {
  svcctl stop SVessik >/dev/null || true
  e2e_expect "the service reaches STOPPED" STOPPED "$(svcctl wait SVessik STOPPED 60)"
  wine_tool sc start SVessik >/dev/null || true
  e2e_expect "the service reaches RUNNING again" RUNNING "$(svcctl wait SVessik RUNNING 90)"
}

# Twelve checks after the restart, the handed-over launch was adopted.
nothing_twice_after_restart() {
  sleep "$(e2e_ticks 12)"
  e2e_expect "the launcher and its program were started once across the restart" "1 1" \
    "$(starts "$(log_of "$HAND_DIR\\launcher.exe")") $(starts "$(log_of "$HAND_DIR\\handed.exe")")"
  local log
  log=$(log_of "$HAND_DIR\\launcher.exe")
  kill_latest "$(log_of "$HAND_DIR\\handed.exe")"
  e2e_check "the launcher is started again once its program is killed" wait_starts "$log" 2 "$(e2e_ticks_on_wine 18)"
  e2e_within "it comes back five to six ticks later" "$EARLIEST" "$LATEST" \
    "$(seconds_between "$KILLED_MS" "$(field "$log" 2 time_ms)")"
}

install_files "$1" "$2" "$3"
start_service
e2e_check "the entry whose record is a pipe is started" wait_starts "$(log_of "$PIPED_DIR\\piped.exe")" 1 \
  "$(e2e_ticks_on_wine 18)"
handed_over
pacing
restart_service
nothing_twice_after_restart
e2e_expect "the entry whose record was a pipe still has one instance" 1 \
  "$(starts "$(log_of "$PIPED_DIR\\piped.exe")")"
e2e_finish

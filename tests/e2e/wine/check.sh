#!/usr/bin/env bash
# VessikCheck.exe on a real Wine prefix. The real check, like the real
# service, refuses the configuration there (Wine keeps no file owners) and
# says so with status 2. The build that reads Wine's owner as Administrators
# then shows a running watched helper as running with its pid, and a batch
# file entry as a file no process runs (cmd.exe does), recognised by what
# the service starts for it. The service is not installed: the check alone
# looks, and starts nothing.
#   check.sh CHECK_EXE WINE_OWNED_CHECK_EXE SVCCTL_EXE RECORDER_EXE
source "$(dirname "$0")/harness.sh"
source "$(dirname "$0")/recorder_steps.sh"
e2e_begin

readonly CHECK_EXE='C:\Program Files\Vessik\VessikCheck.exe'
readonly OWNED_EXE='C:\e2e\VessikCheckWineOwned.exe'
readonly SVCCTL_EXE='C:\e2e\svcctl.exe'
readonly APPS='C:\Apps'

unix() { wine_env_unix_path "$1"; }

install_files() {
  local dir
  for dir in 'C:\Program Files\Vessik' 'C:\e2e' 'C:\Vessik' "$APPS"; do mkdir -p "$(unix "$dir")"; done
  cp "$1" "$(unix "$CHECK_EXE")"
  cp "$2" "$(unix "$OWNED_EXE")"
  cp "$3" "$(unix "$SVCCTL_EXE")"
  cp "$4" "$(unix "$APPS\\helper-rec.exe")"
  printf '%s\r\n' "@$APPS\\helper-rec.exe" >"$(unix "$APPS\\run.bat")"
  printf '%s\r\n' '[OPTIONS]' 'StartDelay=8' '[Helper]' "exe=$APPS\\helper-rec.exe /x" \
    '[Batch]' "exe=$APPS\\run.bat" >"$(unix 'C:\Vessik\Vessik.ini')"
}

# check EXE ARGS...: the check's output in $OUT (carriage returns dropped)
# and its exit status in $STATUS.
check() {
  local exe=$1
  shift
  set +e
  OUT=$(wine_run32 "$exe" "$@" | tr -d '\r'; exit "${PIPESTATUS[0]}")
  STATUS=$?
  set -e
  printf '%s\n' "$OUT" | sed 's/^/    | /'
}

has_line() { printf '%s\n' "$OUT" | grep -qxF -- "$1"; }
holds() { printf '%s\n' "$OUT" | grep -qF -- "$1"; }

real_check_refuses() {
  check "$CHECK_EXE"
  e2e_expect "the real check exits with 2" 2 "$STATUS"
  e2e_check "it says the service reads the file as empty" \
    has_line "  file          untrusted: the service reads it as empty"
  e2e_check "it names no entry" eval '! holds "[Helper]"'
}

owned_check_shows_the_helper() {
  local log pid
  log=$(unix "$APPS\\helper-rec.exe.log")
  wine_run32 "$APPS\\helper-rec.exe" /x &
  e2e_check "the helper runs" wait_starts "$log" 1 60
  pid=$(field "$log" 1 pid)
  check "$OWNED_EXE"
  e2e_check "the check exits with 0 or 1" e2e_between 0 1 "$STATUS"
  e2e_check "the file is read and trusted" has_line "  file          read and trusted"
  e2e_check "the delay is 2 ticks" holds "StartDelay=8, read as 8 s: 2 ticks of 5 s, the first check 15 s"
  e2e_check "the helper runs with its pid $pid" holds "  running       yes: pid $pid, user "
  e2e_check "the batch file is recognised by what the service starts" has_line \
    "  recognised    a process running $APPS\\run.bat; or while what the service started for it runs"
  e2e_check "it starts in its folder" has_line "  starts in     $APPS"
  check "$OWNED_EXE" --json
  e2e_check "--json names the helper's pid" holds "\"processes\":[{\"pid\":$pid,"
  e2e_check "--json has no colour" eval '! holds $'"'"'\e['"'"
  wine_tool taskkill /F /PID "$pid" >/dev/null
  e2e_check "pid $pid has ended" svcctl gone "$pid" 20
}

install_files "$1" "$2" "$3" "$4"
real_check_refuses
owned_check_shows_the_helper
e2e_finish

#!/usr/bin/env bash
# Supervision under Wine, as an operator meets it: with no start delay two
# watched copies of the recorder are started on the sixth tick after the
# service starts, one watched by its full path and one by a quoted path with an
# argument; a killed program comes back five to six ticks later, also while the
# service is paused; the quoted one stays a single instance; after a stop
# nothing is started any more. Whose process is it: a program that starts a
# helper and crashes (0xC0000005) comes back five to six ticks later although
# its helper runs on; a launcher ([A\B]) that starts a program and exits with
# 0 is not started again while that program runs, and is once it is killed,
# although the entry named [A/B] still runs; two entries for one file with
# different arguments each come back on their own; and a program someone else
# started through its 8.3 path counts as running.
# The status file lists the entries.
#   supervision.sh VESSIK_EXE SVCCTL_EXE RECORDER_EXE
# VESSIK_EXE is the service built to read Wine's one file owner as
# Administrators (wine_owned_service.cpp), at the scenarios' tick
# (E2E_TICK_MS): the real one trusts no configuration under Wine, which keeps
# no owners.
# shellcheck source=tests/e2e/wine/harness.sh
source "$(dirname "$0")/harness.sh"
# shellcheck source=tests/e2e/wine/recorder_steps.sh
source "$(dirname "$0")/recorder_steps.sh"
e2e_begin

readonly VESSIK_EXE='C:\Program Files\Vessik\Vessik.exe'
readonly SVCCTL_EXE='C:\e2e\svcctl.exe'
readonly PLAIN_DIR='C:\Rec'
readonly QUOTED_DIR='C:\Program Files\Rec'
readonly CRASH_DIR='C:\Crash' HAND_DIR='C:\Hand' SHORT_DIR='C:\Program Files\Rec Short'
# Generous bounds around the five to six ticks of five missed checks, Wine's
# own seconds on top of the later one: the machine may be busy, and the
# clocks are read from two sides.
EARLIEST=$(e2e_ticks 4) LATEST=$(e2e_ticks_on_wine 9)
readonly EARLIEST LATEST

install_files() {
  local dir
  for dir in 'C:\Program Files\Vessik' 'C:\e2e' 'C:\Vessik' "$PLAIN_DIR" "$QUOTED_DIR" \
    "$CRASH_DIR" "$HAND_DIR" "$SHORT_DIR"; do
    mkdir -p "$(wine_env_unix_path "$dir")"
  done
  cp "$1" "$(wine_env_unix_path "$VESSIK_EXE")"
  cp "$2" "$(wine_env_unix_path "$SVCCTL_EXE")"
  for dir in "$PLAIN_DIR\\recorder.exe" "$QUOTED_DIR\\recorder.exe" "$PLAIN_DIR\\viewer.exe" \
    "$CRASH_DIR\\crasher.exe" "$CRASH_DIR\\left.exe" "$HAND_DIR\\launcher.exe" \
    "$HAND_DIR\\handed.exe" "$HAND_DIR\\other.exe" "$SHORT_DIR\\someone.exe"; do
    cp "$3" "$(wine_env_unix_path "$dir")"
  done
  printf '%s\r\n' '[OPTIONS]' 'StartDelay=0' '[Plain]' "exe=$PLAIN_DIR\\recorder.exe" \
    '[Quoted]' "exe=\"$QUOTED_DIR\\recorder.exe\" /x" \
    '[Crash]' "exe=\"$CRASH_DIR\\crasher.exe\" /then 0xC0000005 $CRASH_DIR\\left.exe" \
    '[A\B]' "exe=\"$HAND_DIR\\launcher.exe\" /then 0 $HAND_DIR\\handed.exe" \
    '[A/B]' "exe=$HAND_DIR\\other.exe" \
    '[Screen1]' "exe=\"$PLAIN_DIR\\viewer.exe\" $PLAIN_DIR\\screen1.log" \
    '[Screen2]' "exe=\"$PLAIN_DIR\\viewer.exe\" $PLAIN_DIR\\screen2.log" \
    '[Someone]' "exe=\"$SHORT_DIR\\someone.exe\"" \
    >"$(wine_env_unix_path 'C:\Vessik\Vessik.ini')"
  PLAIN_LOG=$(wine_env_unix_path "$PLAIN_DIR\\recorder.exe.log")
  QUOTED_LOG=$(wine_env_unix_path "$QUOTED_DIR\\recorder.exe.log")
}

log_of() { wine_env_unix_path "$1.log"; }

# Someone else starts the watched program through its 8.3 path, with a log
# of its own, before the service starts.
someone_starts_it_short() {
  local short
  short=$(svcctl short "$SHORT_DIR\\someone.exe")
  e2e_check "the 8.3 form differs from the long one" [ "$short" != "$SHORT_DIR\\someone.exe" ]
  wine_run32 "$short" "$SHORT_DIR\\by-someone.log" &
  e2e_check "someone's instance runs" wait_starts "$(log_of "$SHORT_DIR\\by-someone")" 1 120
}

# Each entry of the ownership cases is started once.
owners_first_start() {
  local program
  for program in "$CRASH_DIR\\crasher.exe" "$CRASH_DIR\\left.exe" "$HAND_DIR\\launcher.exe" \
    "$HAND_DIR\\handed.exe" "$HAND_DIR\\other.exe" "$PLAIN_DIR\\screen1" "$PLAIN_DIR\\screen2"; do
    e2e_check "$program is started" wait_starts "$(log_of "$program")" 1 "$(e2e_ticks_on_wine 18)"
  done
}

# Kills the program [A\B]'s launcher handed over to, and Screen1's viewer;
# HANDED_KILLED_MS and SCREEN1_KILLED_MS say when.
HANDED_KILLED_MS=0 SCREEN1_KILLED_MS=0
kill_owned() {
  kill_latest "$(log_of "$HAND_DIR\\handed.exe")"
  HANDED_KILLED_MS=$KILLED_MS
  kill_latest "$(log_of "$PLAIN_DIR\\screen1")"
  SCREEN1_KILLED_MS=$KILLED_MS
}

# comes_back LOG NAME FROM_MS: a second start five to six ticks after FROM_MS.
comes_back() {
  e2e_check "$2 is started again" wait_starts "$1" 2 "$(e2e_ticks_on_wine 18)"
  e2e_within "$2 comes back five to six ticks later" "$EARLIEST" "$LATEST" \
    "$(seconds_between "$3" "$(field "$1" 2 time_ms)")"
}

# Whose process is it: what each entry's launch holds counts for that entry
# alone, and a launch ends when its first process fails.
owners_come_back() {
  local crasher
  crasher=$(log_of "$CRASH_DIR\\crasher.exe")
  comes_back "$crasher" "the crashed program, its helper still running" \
    "$(field "$crasher.ends" 1 time_ms)"
  e2e_check "the crashed program's helper still runs" \
    still_runs "$(field "$(log_of "$CRASH_DIR\\left.exe")" 1 pid)"
  comes_back "$(log_of "$HAND_DIR\\launcher.exe")" "[A\\B]'s launcher, its program killed" \
    "$HANDED_KILLED_MS"
  comes_back "$(log_of "$PLAIN_DIR\\screen1")" "Screen1, killed while Screen2 runs the same file" \
    "$SCREEN1_KILLED_MS"
  e2e_expect "[A/B] and Screen2 were started once" "1 1" \
    "$(starts "$(log_of "$HAND_DIR\\other.exe")") $(starts "$(log_of "$PLAIN_DIR\\screen2")")"
  e2e_expect "someone's 8.3 instance counts: the service never started it" 0 \
    "$(starts "$(log_of "$SHORT_DIR\\someone.exe")")"
}

# first_start LOG NAME DIR: started once, on the sixth tick after the service
# started, in DIR, with the console user's profile.
first_start() {
  e2e_check "$2 is started" wait_starts "$1" 1 "$(e2e_ticks_on_wine 18)"
  e2e_within "$2 starts on the sixth tick after the service" "$EARLIEST" "$LATEST" \
    "$(seconds_between "$SERVICE_STARTED_MS" "$(field "$1" 1 time_ms)")"
  e2e_expect "$2 runs in its own directory" "$3" "$(field "$1" 1 cwd)"
  e2e_expect "$2 sees the user's profile" "C:\\users\\$(id -un)" "$(field "$1" 1 userprofile)"
  e2e_expect "$2 sees the user's application data" \
    "C:\\users\\$(id -un)\\AppData\\Roaming" "$(field "$1" 1 appdata)"
}

# The service's own view: after the first check that started them, its status
# file lists both entries, each launched once.
status_file_lists_entries() {
  local status
  status=$(wine_env_unix_path 'C:\ProgramData\Vessik\status.json')
  e2e_check "the status file is under C:\\ProgramData\\Vessik" test -f "$status"
  e2e_check "it lists the plain entry" grep -q '"name":"Plain","section":"Plain"' "$status"
  e2e_check "and the quoted entry" grep -q '"name":"Quoted","section":"Quoted"' "$status"
  e2e_check "the plain entry was launched once" \
    grep -q -E '"name":"Plain","section":"Plain"[^}]*"launches":1,' "$status"
  e2e_check "and the quoted entry too" \
    grep -q -E '"name":"Quoted","section":"Quoted"[^}]*"launches":1,' "$status"
}

# still_runs PID: svcctl says 3 when the process outlives a zero wait.
still_runs() {
  local status=0
  svcctl gone "$1" 0 || status=$?
  [ "$status" -eq 3 ]
}

# A pause stops only the service's own loop: supervision goes on, so a killed
# program comes back on time while the service is paused.
killed_comes_back_while_paused() {
  svcctl pause SVessik >/dev/null || true
  e2e_expect "the service reaches PAUSED" PAUSED "$(svcctl wait SVessik PAUSED 30)"
  kill_latest "$PLAIN_LOG"
  e2e_check "the killed program is started again" wait_starts "$PLAIN_LOG" 2 "$(e2e_ticks_on_wine 18)"
  e2e_within "it comes back five to six ticks after it was killed" "$EARLIEST" "$LATEST" \
    "$(seconds_between "$KILLED_MS" "$(field "$PLAIN_LOG" 2 time_ms)")"
  e2e_expect "the service is still PAUSED" PAUSED "$(svcctl query SVessik)"
  svcctl continue SVessik >/dev/null || true
  e2e_expect "the service reaches RUNNING again" RUNNING "$(svcctl wait SVessik RUNNING 30)"
}

# The quoted entry is recognised by its program, so it is never started twice.
quoted_stays_single() {
  local first now span
  first=$(field "$QUOTED_LOG" 1 time_ms)
  now=$(e2e_now_ms)
  span=$(($(e2e_ticks 12) * 1000))
  [ $((now - first)) -ge "$span" ] || sleep $(((span - (now - first)) / 1000 + 1))
  e2e_expect "the quoted entry has one instance after twelve ticks" 1 "$(starts "$QUOTED_LOG")"
  e2e_check "and that instance still runs" still_runs "$(field "$QUOTED_LOG" 1 pid)"
}

# After a stop a killed program stays away, and the running one is left alone.
nothing_after_stop() {
  svcctl stop SVessik >/dev/null || true
  e2e_expect "the service reaches STOPPED" STOPPED "$(svcctl wait SVessik STOPPED 60)"
  e2e_check "the stop leaves the quoted program running" \
    still_runs "$(field "$QUOTED_LOG" 1 pid)"
  kill_latest "$PLAIN_LOG"
  sleep "$LATEST"
  e2e_expect "nothing was started after the stop" "2 1" \
    "$(starts "$PLAIN_LOG") $(starts "$QUOTED_LOG")"
}

install_files "$1" "$2" "$3"
someone_starts_it_short
start_service
first_start "$PLAIN_LOG" "the plain entry" "$PLAIN_DIR"
first_start "$QUOTED_LOG" "the quoted entry" "$QUOTED_DIR"
owners_first_start
sleep "$(e2e_ticks 3)"
e2e_expect "running programs are not started again" "1 1" \
  "$(starts "$PLAIN_LOG") $(starts "$QUOTED_LOG")"
e2e_expect "a launcher that handed over is not started again" 1 \
  "$(starts "$(log_of "$HAND_DIR\\launcher.exe")")"
kill_owned
status_file_lists_entries
killed_comes_back_while_paused
owners_come_back
quoted_stays_single
nothing_after_stop
e2e_finish

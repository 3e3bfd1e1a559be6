#!/usr/bin/env bash
# VessikCheck.exe on a real Wine prefix. The real check, like the real
# service, refuses the configuration there (Wine keeps no file owners) and
# says so with status 2. The build that reads Wine's owner as Administrators
# then shows a running watched helper as running with its pid, and a batch
# file entry as a file no process runs (cmd.exe does), recognised by what
# the service starts for it, and a relative entry found as the service finds
# it, from the system folder. The first line sums up as monitoring plugins
# do. The same configuration saved as ANSI, UTF-8 with a mark and Unicode
# reads the same; one that cannot be converted is unreadable. The service is
# not installed: the check alone looks, and starts nothing.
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
  ansi_configuration >"$(unix 'C:\Vessik\Vessik.ini')"
}

# The configuration in code page 1252: the last section's name is "Café".
ansi_configuration() {
  printf '%s\r\n' '[OPTIONS]' 'StartDelay=8' '[Helper]' "exe=$APPS\\helper-rec.exe /x" \
    '[Batch]' "exe=$APPS\\run.bat" '[Relative]' 'exe=.\notepad.exe' $'[Caf\xe9]' 'exe=notepad'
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
  e2e_expect "its first line sums up" \
    'CRITICAL - c:\Vessik\Vessik.ini is untrusted: read as empty | programs=0;;;0 running=0;;;0 missing=0;;;0 failing=0;;;0' \
    "$(head -n 1 <<<"$OUT")"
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
  e2e_check "the first line sums up" eval '[[ "$(head -n 1 <<<"$OUT")" =~ ^(OK|WARNING)\ -\  ]]'
  e2e_check "a relative entry is found from the system folder" \
    has_line '  file          C:\windows\system32\notepad.exe'
  e2e_check "and the check says so" has_line \
    '  relative      programs without a full path are found as the service finds them, from the service'"'"'s current folder (C:\windows\system32)'
  e2e_check "a bare name starts there" has_line \
    '  starts in     the service'"'"'s current folder (C:\windows\system32)'
  check "$OWNED_EXE" --json
  e2e_check "--json names the helper's pid" holds "\"processes\":[{\"pid\":$pid,"
  e2e_check "--json has no colour" eval '! holds $'"'"'\e['"'"
  wine_tool taskkill /F /PID "$pid" >/dev/null
  e2e_check "pid $pid has ended" svcctl gone "$pid" 20
}

# ANSI, UTF-8 with a mark and Unicode give the same report; Unicode with a
# character code page 1252 lacks is unreadable, with status 2.
encodings_read_the_same() {
  local ini json
  ini=$(unix 'C:\Vessik\Vessik.ini')
  ansi_configuration >"$ini"
  check "$OWNED_EXE" --json
  json=$OUT
  e2e_check "the ANSI file names [Caf\xe9] (JSON writes it \\u00e9)" holds '"name":"Caf\u00e9"'
  { printf '\xef\xbb\xbf'; ansi_configuration | iconv -f CP1252 -t UTF-8; } >"$ini"
  check "$OWNED_EXE" --json
  e2e_expect "UTF-8 with a mark reads the same" "$json" "$OUT"
  { printf '\xff\xfe'; ansi_configuration | iconv -f CP1252 -t UTF-16LE; } >"$ini"
  check "$OWNED_EXE" --json
  e2e_expect "Unicode reads the same" "$json" "$OUT"
  { printf '\xff\xfe'; printf '[P]\r\nexe=C:\\\xe4\xb8\xad\\p.exe\r\n' | iconv -f UTF-8 -t UTF-16LE; } >"$ini"
  check "$OWNED_EXE"
  e2e_expect "Unicode the code page cannot hold exits with 2" 2 "$STATUS"
  e2e_check "it is unreadable" has_line "  file          unreadable: the service reads it as empty"
  e2e_check "and says why" holds 'is not read: it is saved as UTF-16 ("Unicode") and holds characters that ANSI (code page 1252) does not have'
  ansi_configuration >"$ini"
}

# --version exits 0; --config judges a candidate in any folder with the
# service's reader, without judging its owner (Wine keeps none): sound,
# with a warning, unreadable (UTF-16 the code page cannot hold) and missing.
version_and_candidates() {
  local dir='C:\e2e\candidates'
  mkdir -p "$(unix "$dir")"
  check "$CHECK_EXE" --version
  e2e_expect "--version exits 0" 0 "$STATUS"
  e2e_check "--version names the program" holds "VessikCheck.exe "
  check "$CHECK_EXE" --help
  e2e_expect "--help exits 3" 3 "$STATUS"
  # Wine gives every file an ordinary user for owner, so a program named by
  # its path always draws a warning here: the sound candidate names one by
  # its file name alone.
  printf '%s\r\n' '[Helper]' 'exe=notepad' >"$(unix "$dir\\sound.ini")"
  check "$CHECK_EXE" --config "$dir\\sound.ini"
  e2e_expect "a sound candidate exits 0" 0 "$STATUS"
  e2e_check "its summary names it" eval '[[ "$(head -n 1 <<<"$OUT")" == "OK - candidate $dir\\sound.ini: 1 program"* ]]'
  printf '%s\r\n' '[Gone]' 'exe=C:\nowhere\gone.exe' >"$(unix "$dir\\warning.ini")"
  check "$CHECK_EXE" --config "$dir\\warning.ini"
  e2e_expect "a candidate with a warning exits 1" 1 "$STATUS"
  { printf '\xff\xfe'; printf '[P]\r\nexe=C:\\\xe4\xb8\xad\\p.exe\r\n' | iconv -f UTF-8 -t UTF-16LE; } >"$(unix "$dir\\bad.ini")"
  check "$CHECK_EXE" --config "$dir\\bad.ini"
  e2e_expect "a candidate the service cannot read exits 2" 2 "$STATUS"
  check "$CHECK_EXE" --config "$dir\\missing.ini"
  e2e_expect "a missing candidate exits 3" 3 "$STATUS"
  check "$CHECK_EXE" --json --config "$dir\\warning.ini"
  e2e_check "--json says it is a candidate" holds '"candidate":true'
}

install_files "$1" "$2" "$3" "$4"
real_check_refuses
version_and_candidates
owned_check_shows_the_helper
encodings_read_the_same
e2e_finish

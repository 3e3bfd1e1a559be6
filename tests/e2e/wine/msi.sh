#!/usr/bin/env bash
# The installer package under Wine's own Windows Installer, silent as
# deployment tools run it, in one prefix: the package registers the service as
# /INSTALL does and starts it; removal takes the service and the program files
# and keeps c:\Vessik; a configuration planted before the install stays as it
# was and refused; a CONFIG= file that cannot be read fails the install,
# which is rolled back; CONFIG= puts a configuration in place that the service
# reads (its watched program starts); a newer package replaces the older one
# and keeps the configuration and a running service, which, killed, starts
# the program again 25 to 30 seconds after the check that found it missing;
# an older one over it is refused with its message.
#   msi.sh VESSIK_EXE VESSIK_MSI OLDER_MSI NEWER_MSI SVCCTL_EXE RECORDER_EXE
# VESSIK_MSI is the real package and VESSIK_EXE the Vessik.exe it holds.
# OLDER_MSI and NEWER_MSI hold the service built to read Wine's one file owner
# as Administrators (the real one trusts no configuration under Wine, which
# keeps no owners), in two versions.
# shellcheck source=tests/e2e/wine/harness.sh
source "$(dirname "$0")/harness.sh"
# shellcheck source=tests/e2e/wine/service_key.sh
source "$(dirname "$0")/service_key.sh"
# shellcheck source=tests/e2e/wine/recorder_steps.sh
source "$(dirname "$0")/recorder_steps.sh"
e2e_begin

readonly PROGRAM_DIR='C:\Program Files (x86)\Vessik'
readonly VESSIK_EXE="$PROGRAM_DIR\\Vessik.exe"
readonly SVCCTL_EXE='C:\e2e\svcctl.exe'
readonly REC_DIR='C:\Rec'
readonly FLEET_INI='C:\e2e\fleet.ini'
# Where a 32-bit package's product is listed on a 64-bit system.
readonly UNINSTALL_KEY='HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall'

CONFIG_FILE=
PROGRAM_FOLDER=

install_files() {
  local dir
  for dir in 'C:\e2e' 'C:\Vessik' "$REC_DIR"; do mkdir -p "$(wine_env_unix_path "$dir")"; done
  cp "$2" "$(wine_env_unix_path 'C:\e2e\Vessik.msi')"
  cp "$3" "$(wine_env_unix_path 'C:\e2e\older.msi')"
  cp "$4" "$(wine_env_unix_path 'C:\e2e\newer.msi')"
  cp "$5" "$(wine_env_unix_path "$SVCCTL_EXE")"
  cp "$6" "$(wine_env_unix_path "$REC_DIR\\recorder.exe")"
  REC_LOG=$(wine_env_unix_path "$REC_DIR\\recorder.exe.log")
  CONFIG_FILE=$(wine_env_unix_path 'C:\Vessik\Vessik.ini')
  PROGRAM_FOLDER=$(wine_env_unix_path "$PROGRAM_DIR")
  # What a fleet hands to the package: the watched recorder, no start delay.
  printf '%s\r\n' '[OPTIONS]' 'StartDelay=0' '[Recorder]' "exe=$REC_DIR\\recorder.exe" \
    >"$(wine_env_unix_path "$FLEET_INI")"
}

# Wine's Windows Installer, run as Wine's other programs are.
msiexec() { wine_tool msiexec "$@" >/dev/null; }

# msiexec_ok NAME ARGS...: msiexec ARGS exits with 0.
msiexec_ok() {
  local name=$1 status=0
  shift
  msiexec "$@" || status=$?
  e2e_expect "$name exits with 0" 0 "$status"
}

# The service key as reg lists it, without the WOW64 value: the service
# manager notes there that a 32-bit program registered the service, which
# Vessik.exe is and the installer's own (64-bit) service is not.
service_key() {
  { wine_tool reg query "$SERVICE_KEY" || true; } | tr -d '\r' | grep -v -E '^ +WOW64 ' || true
}

# What Vessik.exe /INSTALL registers when it stands where the package puts it.
registration_by_install() {
  mkdir -p "$PROGRAM_FOLDER"
  cp "$1" "$PROGRAM_FOLDER/Vessik.exe"
  run_ok "Vessik.exe /INSTALL /SILENT" wine_run32 "$VESSIK_EXE" /INSTALL /SILENT
  BY_INSTALL=$(service_key)
  run_ok "Vessik.exe /UNINSTALL /SILENT" wine_run32 "$VESSIK_EXE" /UNINSTALL /SILENT
  rm -rf "$PROGRAM_FOLDER"
  service_is_gone "before the package"
}

# The service key holds what Vessik.exe /INSTALL writes, value for value.
registered_as_install_does() {
  e2e_expect "the service key holds what /INSTALL writes" "$BY_INSTALL" "$(service_key)"
  check_registration
  e2e_expect "no dependencies" "" "$(reg_value DependOnService)"
}

# A source's message file as the package registers it: "type value" lines.
event_source() {
  { wine_tool reg query "HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\$1" || true; } |
    tr -d '\r' | grep -E '^ +(EventMessageFile|TypesSupported) ' | sed -E 's/^ +//; s/ {4}/ /g' |
    paste -s -d ';'
}

# Both sources name the installed Vessik.exe while the package is installed.
event_sources_registered() {
  local source
  for source in SVessik Vessik.exe; do
    # Paths compare without case, as Windows compares them.
    e2e_expect "$1: the message file of source $source" \
      "eventmessagefile reg_expand_sz ${VESSIK_EXE,,};typessupported reg_dword 0x7" \
      "$(event_source "$source" | tr '[:upper:]' '[:lower:]')"
  done
}

program_files() { (cd "$PROGRAM_FOLDER" 2>/dev/null && LC_ALL=C ls | paste -s -d ' '); }

running() {
  e2e_expect "$1: the service is RUNNING" RUNNING "$(svcctl wait SVessik RUNNING 90)"
}

service_is_gone() {
  local status=0
  wine_tool reg query "$SERVICE_KEY" >/dev/null 2>&1 || status=$?
  e2e_check "$1: the service key is gone" [ "$status" -ne 0 ]
  e2e_check "$1: the program folder is gone" [ ! -e "$PROGRAM_FOLDER" ]
}

# The version the installer has registered for the product.
installed_version() {
  { wine_tool reg query "$UNINSTALL_KEY" /s || true; } | tr -d '\r' |
    awk '$1 == "DisplayVersion" { print $3 }' | sort -u | tr '\n' ' ' | sed 's/ $//'
}

# A file's identity, mode and content.
fingerprint() { stat -c '%i %a %s' "$1"; cat "$1"; }

# What the installed check program (the test build's) says of the
# configuration file: its first "file" line.
file_verdict() {
  { wine_run32 "$PROGRAM_DIR\\VessikCheck.exe" || true; } | tr -d '\r' |
    awk '/^  file  / { sub(/^  file +/, ""); print; exit }'
}

# Someone planted a configuration that ordinary users can change (Wine reads
# a file any user may write as one that Everyone may change).
plant_configuration() {
  printf '%s\r\n' '[OPTIONS]' 'StartDelay=0' '[Planted]' "exe=$REC_DIR\\recorder.exe" \
    >"$CONFIG_FILE"
  chmod 666 "$CONFIG_FILE"
  PLANTED=$(fingerprint "$CONFIG_FILE")
}

# The real package: registered and started as /INSTALL registers it; removed
# with its program files, c:\Vessik kept.
real_package() {
  msiexec_ok "msiexec /i Vessik.msi /qn" /i 'C:\e2e\Vessik.msi' /qn
  registered_as_install_does
  running "after the install"
  e2e_expect "the program folder holds the four programs" \
    "Vessik.exe VessikAgent.exe VessikCheck.exe VessikInstallStep.exe" "$(program_files)"
  e2e_expect "the installed version is the project's" "$VERSION" "$(installed_version)"
  e2e_expect "the planted configuration is left as it was" "$PLANTED" "$(fingerprint "$CONFIG_FILE")"
  event_sources_registered "after the install"
  msiexec_ok "msiexec /x Vessik.msi /qn" /x 'C:\e2e\Vessik.msi' /qn
  service_is_gone "after the removal"
  e2e_expect "the removal takes the sources away" ";" "$(event_source SVessik);$(event_source Vessik.exe)"
  e2e_expect "c:\\Vessik and its configuration are kept" "$PLANTED" "$(fingerprint "$CONFIG_FILE")"
}

# Without CONFIG the planted file stays as it was, and so stays refused.
planted_stays_refused() {
  local seen
  seen=$(wc -l <"$E2E_LOG")
  msiexec_ok "msiexec /i older.msi /qn" /i 'C:\e2e\older.msi' /qn
  running "over a planted configuration"
  e2e_expect "the planted configuration is left as it was" "$PLANTED" "$(fingerprint "$CONFIG_FILE")"
  e2e_check "the service refuses it: Everyone may change it" wait_for_refusal "$seen"
  e2e_expect "the check program agrees" "untrusted: the service reads it as empty" \
    "$(file_verdict)"
  msiexec_ok "msiexec /x older.msi /qn" /x 'C:\e2e\older.msi' /qn
  service_is_gone "after the removal"
  e2e_expect "no program was started from it" 0 "$(starts "$REC_LOG")"
}

wait_for_refusal() {
  local deadline=$((SECONDS + 60))
  until tail -n "+$(($1 + 1))" "$E2E_LOG" |
    grep -q -F 'err:eventlog:ReportEventW L"The configuration \"c:\\Vessik\\Vessik.ini\" is not read:'; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 1
  done
}

# one_of VALUE A B...: VALUE is one of the numbers A B...
one_of() {
  local value=$1 each
  shift
  for each; do [ "$value" -eq "$each" ] && return 0; done
  return 1
}

# A configuration that cannot be read fails the install step, and so the
# install, which is rolled back: no service, no program files, the
# configuration as it was, and an error entry that says what failed.
unreadable_config_fails() {
  local status=0 seen
  seen=$(wc -l <"$E2E_LOG")
  msiexec /i 'C:\e2e\older.msi' /qn 'CONFIG=C:\e2e\missing.ini' || status=$?
  # Windows reports 1603 here; Wine's installer 1627 (function failed).
  e2e_check "msiexec /i older.msi /qn CONFIG=<missing file> fails (exit status $status)" \
    one_of "$status" $((1603 % 256)) $((1627 % 256))
  service_is_gone "after the failed install"
  e2e_expect "no version is installed" "" "$(installed_version)"
  e2e_expect "the configuration is as it was" "$PLANTED" "$(fingerprint "$CONFIG_FILE")"
  e2e_check "the entry names the file" grep -q -F -e \
    'err:eventlog:ReportEventW L"The configuration could not be put in place: reading \"C:\\e2e\\missing.ini\" failed (error 2)."' \
    <(tail -n "+$((seen + 1))" "$E2E_LOG")
}

# CONFIG= writes the fleet's file as a new configuration, which the service
# reads: its watched program starts.
config_put_in_place() {
  msiexec_ok "msiexec /i older.msi /qn CONFIG=$FLEET_INI" /i 'C:\e2e\older.msi' /qn "CONFIG=$FLEET_INI"
  running "with CONFIG"
  e2e_expect "the configuration is the fleet's file" "$(cat "$(wine_env_unix_path "$FLEET_INI")")" \
    "$(cat "$CONFIG_FILE")"
  e2e_check "it is a new file, not the planted one" \
    [ "$(stat -c %i "$CONFIG_FILE")" != "${PLANTED%% *}" ]
  e2e_expect "the check program trusts it" "read and trusted" "$(file_verdict)"
  e2e_check "the watched program is started" started_or_shown "$REC_LOG" 1 120
}

# What the service says of its entries, shown where a start did not go as
# expected.
show_status() {
  e2e_say "the service's status file:"
  cat "$(wine_env_unix_path 'C:\ProgramData\Vessik\status.json')" || true
}

# wait_starts, showing the status file where the program is not started.
started_or_shown() {
  wait_starts "$@" && return 0
  show_status
  return 1
}

# An upgrade that fails (its CONFIG= cannot be read) is rolled back: the
# configuration is the one the older version read. Windows Installer also
# rolls back the older product's removal (scheduled inside the transaction),
# so the older version stays installed and running; Wine's installer removes
# it for good, and then the older package is installed again to go on.
failed_upgrade_keeps_older() {
  local status=0 before
  before=$(fingerprint "$CONFIG_FILE")
  msiexec /i 'C:\e2e\newer.msi' /qn 'CONFIG=C:\e2e\missing.ini' || status=$?
  e2e_check "msiexec /i newer.msi /qn CONFIG=<missing file> fails (exit status $status)" \
    one_of "$status" $((1603 % 256)) $((1627 % 256))
  e2e_expect "the configuration is as it was" "$before" "$(fingerprint "$CONFIG_FILE")"
  e2e_check "no kept copy is left behind" [ ! -e "$CONFIG_FILE.previous" ]
  if [ -z "$(installed_version)" ]; then
    e2e_say "Wine's installer did not roll back the older product's removal (Windows does)"
    msiexec_ok "msiexec /i older.msi /qn again" /i 'C:\e2e\older.msi' /qn
  fi
  e2e_expect "the older version is installed" "$VERSION" "$(installed_version)"
  running "after the failed upgrade"
  event_sources_registered "after the failed upgrade"
}

# A newer package replaces the older one: the configuration is untouched and
# the service runs again (as a new process), without starting the running
# program a second time.
upgrade_keeps_configuration() {
  local before pid
  before=$(fingerprint "$CONFIG_FILE")
  pid=$(svcctl pid SVessik)
  msiexec_ok "msiexec /i newer.msi /qn" /i 'C:\e2e\newer.msi' /qn
  running "after the upgrade"
  e2e_check "the service runs as a new process" [ "$(svcctl pid SVessik)" != "$pid" ]
  e2e_expect "one version is installed, the newer" "$NEWER_VERSION" "$(installed_version)"
  e2e_expect "the configuration is untouched" "$before" "$(fingerprint "$CONFIG_FILE")"
  registered_as_install_does
  sleep 40
  e2e_expect "the running program was not started again" 1 "$(starts "$REC_LOG")"
  [ "$(starts "$REC_LOG")" -eq 1 ] || show_status
}

# The packages' service keeps the release's five-second tick (E2E_TICK_MS),
# so here the relaunch window holds in seconds. The check that finds the
# killed program missing writes its time to the status file (missingSince, in
# whole seconds, cleared again by the relaunch); ticks come at a fixed rate,
# and the fifth check after that one, 25 s later, starts the program. From
# that second to the new instance's own start: no sooner than 25 s, and by
# 31 s, which leaves the rounding of missingSince and a process's start under
# Wine five seconds.
killed_comes_back_on_the_release_tick() {
  local status missing='' deadline
  status=$(wine_env_unix_path 'C:\ProgramData\Vessik\status.json')
  kill_latest "$REC_LOG"
  deadline=$((SECONDS + $(e2e_ticks_on_wine 18)))
  until [ -n "$missing" ] || [ "$(starts "$REC_LOG")" -ge 2 ] || [ "$SECONDS" -ge "$deadline" ]; do
    missing=$(grep -o '"missingSince":[0-9]*' "$status" | head -n 1 | cut -d : -f 2 || true)
    sleep 0.2
  done
  e2e_check "a check finds the killed program missing" [ -n "$missing" ]
  e2e_check "the killed program is started again" started_or_shown "$REC_LOG" 2 "$(e2e_ticks_on_wine 18)"
  [ -n "$missing" ] || return 0
  e2e_within "it is started 25 to 30 s after the check that found it missing" 25 31 \
    "$(seconds_between "$((missing * 1000))" "$(field "$REC_LOG" 2 time_ms)")"
}

# An older package over a newer one is refused and changes nothing: silent,
# with the installer's failure code 1603 (which a Unix exit status shows as
# 1603 modulo 256, 67); with the basic interface, in a box that says why.
downgrade_refused() {
  local status=0 pid id seen
  pid=$(svcctl pid SVessik)
  msiexec /i 'C:\e2e\older.msi' /qn || status=$?
  e2e_expect "msiexec /i older.msi /qn over the newer one fails with 1603" $((1603 % 256)) "$status"
  seen=$(wc -l <"$E2E_LOG")
  msiexec /i 'C:\e2e\older.msi' /qb &
  local installer=$!
  if id=$(e2e_find_window 'Install Failed' 120); then
    e2e_check "msiexec /i older.msi /qb shows a box" true
    e2e_press_return "$id" 2>/dev/null
  else
    e2e_check "msiexec /i older.msi /qb shows a box" false
  fi
  status=0
  e2e_wait_for "$installer" 60 || status=$?
  e2e_expect "and fails with 1603" $((1603 % 256)) "$status"
  e2e_check "the box says why" grep -q -F -e \
    'trace:msgbox:MSGBOX_OnInit L"A newer version of Vessik is already installed. Remove it first to install this older one."' \
    <(tail -n "+$((seen + 1))" "$E2E_LOG")
  e2e_expect "the newer version stays installed" "$NEWER_VERSION" "$(installed_version)"
  e2e_expect "its service keeps running" "RUNNING $pid" "$(svcctl query SVessik) $(svcctl pid SVessik)"
}

removal_keeps_configuration() {
  local before
  before=$(fingerprint "$CONFIG_FILE")
  msiexec_ok "msiexec /x newer.msi /qn" /x 'C:\e2e\newer.msi' /qn
  service_is_gone "after removing the newer package"
  e2e_expect "no product is left installed" "" "$(installed_version)"
  e2e_expect "c:\\Vessik\\Vessik.ini is kept" "$before" "$(fingerprint "$CONFIG_FILE")"
}

VERSION=$(basename "$2" .msi)
VERSION=${VERSION##*-}
NEWER_VERSION=$(basename "$4" .msi)
NEWER_VERSION=${NEWER_VERSION##*-}
install_files "$@"
plant_configuration
registration_by_install "$1"
real_package
planted_stays_refused
unreadable_config_fails
config_put_in_place
failed_upgrade_keeps_older
upgrade_keeps_configuration
killed_comes_back_on_the_release_tick
downgrade_refused
removal_keeps_configuration
e2e_finish

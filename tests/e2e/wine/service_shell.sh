#!/usr/bin/env bash
# The service shell under Wine's service control manager, as an operator meets
# it: install, a second install that fails with a dialog (and still secures
# the configuration's folder first), start, pause, interrogate, continue,
# stop, removal, an install refused because c:\Vessik is a link, and a start
# outside the manager; and, since Wine keeps no file owners, the
# configuration refused with its fix.
#   service_shell.sh VESSIK_EXE SVCCTL_EXE RECORDER_EXE
source "$(dirname "$0")/harness.sh"
# shellcheck source=tests/e2e/wine/service_key.sh
source "$(dirname "$0")/service_key.sh"
e2e_begin
shopt -s extglob

readonly VESSIK_EXE='C:\Program Files\Vessik\Vessik.exe'
readonly SVCCTL_EXE='C:\e2e\svcctl.exe'

install_files() {
  mkdir -p "$(wine_env_unix_path 'C:\Program Files\Vessik')" "$(wine_env_unix_path 'C:\e2e')" \
    "$(wine_env_unix_path 'C:\Vessik')"
  cp "$1" "$(wine_env_unix_path "$VESSIK_EXE")"
  cp "$2" "$(wine_env_unix_path "$SVCCTL_EXE")"
  write_configuration
}

# No program to watch: this run is about the shell alone.
write_configuration() {
  printf '[OPTIONS]\r\nStartDelay=0\r\n' >"$(wine_env_unix_path 'C:\Vessik\Vessik.ini')"
}

svcctl() { wine_run32 "$SVCCTL_EXE" "$@" | tr -d '\r'; }

# Runs the executable with ARGS and expects no dialog at all.
run_without_dialog() {
  local status=0
  wine_run32 "$VESSIK_EXE" "$@" &
  e2e_wait_for $! 120 || status=$?
  e2e_expect "'$*' exits with 0" 0 "$status"
  local box
  box=$(xdotool search --name '^(Error|Information)$' 2>/dev/null || true)
  e2e_expect "'$*' shows no dialog" "" "$box"
}

# The system's text for an error code, as the service quotes it: without
# trailing blanks, line breaks and full stops.
system_text() {
  local text
  text=$(svcctl message "$1")
  text=${text%%+([ .$'\r\n'])}
  printf '%s' "$text"
}

# The Wine log from line N+1 on, without the thread ids that start each line.
log_lines() { wc -l <"$E2E_LOG"; }
log_since() { tail -n "+$(($1 + 1))" "$E2E_LOG" | cut -d: -f2-; }

# How Wine's trace shows a text: quotes and line feeds escaped.
traced() {
  local text=${1//\"/\\\"}
  printf '%s' "${text//$'\n'/\\n}"
}

# The same for a text with backslashes, which the trace doubles.
traced_paths() { traced "${1//\\/\\\\}"; }

# run_with_dialog TITLE TEXT ARGS...: the executable shows one box titled
# TITLE that reads TEXT, and exits with 0 once the box is answered.
run_with_dialog() {
  local title=$1 text=$2 id status=0 seen
  shift 2
  seen=$(log_lines)
  wine_run32 "$VESSIK_EXE" "$@" &
  local pid=$!
  if id=$(e2e_find_window "$title" 120); then
    e2e_check "'$*' shows the \"$title\" dialog" true
    e2e_press_return "$id" 2>/dev/null
  else
    e2e_check "'$*' shows the \"$title\" dialog" false
  fi
  e2e_wait_for "$pid" 60 || status=$?
  e2e_expect "'$*' exits with 0 after the dialog" 0 "$status"
  e2e_check "the dialog reads: ${text//$'\n'/\\n}" \
    grep -q -F -x -e "trace:msgbox:MSGBOX_OnInit L\"$(traced "$text")\"" \
    <(log_since "$seen")
}

# Installing an installed service fails with error 1073, also when silent;
# but first it secures the configuration's folder, so an install repairs an
# older one: a folder removed since the first install is made again.
second_install_fails() {
  local text folder
  folder=$(wine_env_unix_path 'C:\Vessik')
  rm -rf "$folder"
  text="Service \"Vessik\" failed to install with error: \"Win32 Error.  Code: 1073."$'\n'"$(system_text 1073)\""
  run_with_dialog Error "$text" /INSTALL
  e2e_check "the second install made c:\\Vessik again before it failed" [ -d "$folder" ]
  run_with_dialog Error "$text" -install /silent
  write_configuration
}

# A link at c:\Vessik could lead anywhere: the install fails before it
# registers anything, with the error box (also when silent) saying why.
link_fails_install() {
  local folder id status=0 seen text
  folder=$(wine_env_unix_path 'C:\Vessik')
  rm -rf "$folder" "$folder.elsewhere"
  mkdir -p "$folder.elsewhere"
  ln -s "$(basename "$folder").elsewhere" "$folder"
  seen=$(log_lines)
  wine_run32 "$VESSIK_EXE" /INSTALL /SILENT &
  local pid=$!
  if id=$(e2e_find_window Error 120); then
    e2e_check "an install over a link shows the \"Error\" dialog, also when silent" true
    e2e_press_return "$id" 2>/dev/null
  else
    e2e_check "an install over a link shows the \"Error\" dialog, also when silent" false
  fi
  e2e_wait_for "$pid" 60 || status=$?
  e2e_expect "it exits with 0 like a failed registration" 0 "$status"
  text='Service "Vessik" failed to install with error: "The folder "c:\Vessik" is a junction or symbolic link, which may lead anywhere, and was not made safe.'
  e2e_check "the dialog says the folder is a link" \
    grep -q -F -e "trace:msgbox:MSGBOX_OnInit L\"$(traced_paths "$text")" <(log_since "$seen")
  service_is_gone
  rm -f "$folder"
  rm -rf "$folder.elsewhere"
}

# Without /SILENT a successful install and removal each say so.
install_and_remove_with_boxes() {
  run_with_dialog Information "Service installed successfully" /INSTALL
  run_with_dialog Information "Service uninstalled successfully" /UNINSTALL
  service_is_gone
}

# The service process inherits its standard error from services.exe, which
# the run started with the log as its standard error: so the event log's
# entries of the service land in the log.
service_writes_to_log() {
  local pid
  for pid in $(pgrep -f 'Vessik\.exe'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -q -x "WINEPREFIX=$WINEPREFIX" || continue
    [ "$(readlink "/proc/$pid/fd/2")" = "$E2E_LOG" ] && return 0
  done
  return 1
}

# Wine keeps no owners: every file, C:\ first, reads as owned by the one
# account Wine gives the host user's files, so the service does not read the
# configuration, and its entry says who owns what and how to fix it.
configuration_refused() {
  local text
  text='The configuration "c:\Vessik\Vessik.ini" is not read: "c:\" is owned by S-1-5-21-0-0-0-1000, not by SYSTEM, Administrators or TrustedInstaller. As an administrator, run: icacls "c:\\" /setowner *S-1-5-32-544 && icacls "c:\\" /remove:g *S-1-5-21-0-0-0-1000'
  e2e_check "the service refuses the configuration Wine owns: $text" \
    grep -q -F -x -e "err:eventlog:ReportEventW L\"$(traced_paths "$text")\"" <(log_since "$1")
}

control_states() {
  local seen
  seen=$(log_lines)
  wine_tool sc start SVessik >/dev/null || true
  e2e_expect "sc start reaches RUNNING" RUNNING "$(svcctl wait SVessik RUNNING 90)"
  e2e_check "the service's standard error is the run's log" service_writes_to_log
  configuration_refused "$seen"
  svcctl pause SVessik >/dev/null || true
  e2e_expect "pause reaches PAUSED" PAUSED "$(svcctl wait SVessik PAUSED 30)"
  svcctl interrogate SVessik >/dev/null || true
  sleep 3
  e2e_expect "interrogate while paused stays PAUSED" PAUSED "$(svcctl query SVessik)"
  svcctl continue SVessik >/dev/null || true
  e2e_expect "continue reaches RUNNING" RUNNING "$(svcctl wait SVessik RUNNING 30)"
}

stop_ends_process() {
  local pid
  pid=$(svcctl pid SVessik)
  svcctl stop SVessik >/dev/null || true
  e2e_expect "stop reaches STOPPED" STOPPED "$(svcctl wait SVessik STOPPED 60)"
  e2e_check "the service process (pid $pid) has ended" svcctl gone "$pid" 30
}

service_is_gone() {
  local status=0
  wine_tool reg query "$SERVICE_KEY" >/dev/null || status=$?
  e2e_check "the service key is gone" [ "$status" -ne 0 ]
  status=0
  svcctl query SVessik >/dev/null || status=$?
  e2e_check "the manager no longer knows the service" [ "$status" -eq 2 ]
}

# Started outside the manager the dispatcher cannot connect (error 1063): the
# process ends with 0 and the system's text for that error goes to the event
# log.
direct_run() {
  local status=0 seen
  seen=$(log_lines)
  wine_run32 "$VESSIK_EXE" &
  e2e_wait_for $! 120 || status=$?
  e2e_expect "run without a switch exits with 0" 0 "$status"
  local text
  text=$(system_text 1063)
  e2e_check "the dispatcher's error reaches the event log: $text" \
    grep -q -F -x -e "err:eventlog:ReportEventW L\"$(traced "$text")\"" \
    <(log_since "$seen")
}

install_files "$1" "$2"
run_without_dialog /INSTALL /SILENT
check_registration
second_install_fails
control_states
stop_ends_process
run_without_dialog /UNINSTALL /SILENT
service_is_gone
install_and_remove_with_boxes
link_fails_install
direct_run
e2e_finish

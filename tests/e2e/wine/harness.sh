# shellcheck shell=bash
# Shared steps of the Wine end-to-end scenarios; sourced, not run.
#
# A scenario calls e2e_begin, which gives it a throwaway folder, an X display
# of its own (Xvfb, so message boxes open in a real window) and a throwaway
# Wine prefix, and arranges that all of it is removed when the script ends,
# however it ends. Every Wine process of the run writes its standard error to
# one log ($E2E_LOG): the service, started by Wine's services.exe, inherits it
# from whichever command of the run first started the prefix.
#
# Booting a prefix takes half a minute, and far longer where 32-bit programs
# run under an old emulator, so one booted prefix per build tree is kept as a
# template (made once, under a lock) and every run works on a fresh copy of it.

E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/wine/wine_env.sh
source "$E2E_HERE/wine_env.sh"

E2E_PASSED=0
E2E_FAILED=0

# The tick of the service a scenario runs, in milliseconds: CMake says which
# (E2E_TICK_MS); the release's five seconds otherwise.
E2E_TICK_MS=${E2E_TICK_MS:-5000}
# Seconds Wine adds to whatever follows the tick: a process started or ended
# under Wine, its 32-bit half under an emulator, takes seconds of its own
# however short the tick is.
readonly E2E_WINE_SECONDS=15

# e2e_ticks N: N of the service's ticks in whole seconds, for the waits and
# bounds that follow its checks.
e2e_ticks() { echo $(($1 * E2E_TICK_MS / 1000)); }
# e2e_ticks_on_wine N: the same with what Wine adds, for a wait or an upper
# bound that takes in starting or ending a process.
e2e_ticks_on_wine() { echo $(($(e2e_ticks "$1") + E2E_WINE_SECONDS)); }

e2e_say() { printf '%s %s\n' "$(date +%T)" "$*"; }

# e2e_check NAME COMMAND...: one named assertion, counted and printed.
e2e_check() {
  local name=$1
  shift
  if "$@"; then
    E2E_PASSED=$((E2E_PASSED + 1))
    e2e_say "ok - $name"
  else
    E2E_FAILED=$((E2E_FAILED + 1))
    e2e_say "not ok - $name"
  fi
}

# e2e_expect NAME EXPECTED ACTUAL: an equality assertion that shows both sides.
e2e_expect() {
  e2e_check "$1" [ "$2" = "$3" ]
  [ "$2" = "$3" ] || e2e_say "   expected: $2" "   actual: $3"
}

# e2e_within NAME LOW HIGH VALUE: LOW <= VALUE <= HIGH, for measured seconds.
e2e_within() {
  e2e_check "$1 (measured $4 s)" e2e_between "$2" "$3" "$4"
}
e2e_between() { [ "$3" -ge "$1" ] && [ "$3" -le "$2" ]; }

e2e_finish() {
  echo "$E2E_PASSED passed, $E2E_FAILED failed"
  [ "$E2E_FAILED" -eq 0 ] && [ "$E2E_PASSED" -gt 0 ]
}

e2e_cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  # Every step below runs, whatever the one before it returned.
  set +e
  if [ "$status" -ne 0 ] && [ -s "${E2E_LOG:-}" ]; then
    echo "--- last lines of the Wine log" >&2
    grep -v -e ':fixme:' "$E2E_LOG" | tail -n 40 >&2
  fi
  wine_env_stop
  if [ -n "${E2E_XVFB_PID:-}" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
  fi
  [ -n "${E2E_ROOT:-}" ] && rm -rf "$E2E_ROOT"
  exit "$status"
}

# Starts Xvfb on a display number it picks itself and exports DISPLAY.
e2e_start_display() {
  local number_file=$E2E_ROOT/display
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$number_file" \
    >"$E2E_ROOT/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  local tries=0
  until [ -s "$number_file" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "e2e: Xvfb did not start" >&2; return 1; }
    sleep 0.1
  done
  DISPLAY=:$(head -n 1 "$number_file")
  export DISPLAY
}

# e2e_begin: folder, display and prefix for one run; cleanup on every exit.
e2e_begin() {
  set -euo pipefail
  local work=${E2E_WORK:-$E2E_HERE}
  mkdir -p "$work"
  E2E_ROOT=$(mktemp -d "$work/run.XXXXXX")
  E2E_LOG=$E2E_ROOT/wine.log
  trap e2e_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  e2e_start_display
  wine_env_template "$work/prefix-template"
  wine_env_copy "$work/prefix-template" "$E2E_ROOT/prefix" "$E2E_LOG"
  wine_env_hold
  e2e_say "prefix $WINEPREFIX on display $DISPLAY"
}

# e2e_find_window TITLE SECONDS: prints the id of the window named exactly
# TITLE once it exists; fails when none appears in time.
e2e_find_window() {
  local deadline=$((SECONDS + $2)) id
  while [ "$SECONDS" -lt "$deadline" ]; do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}

# e2e_press_return ID: answers the box. Without a window manager the window
# cannot be activated, so the key goes to the window itself.
e2e_press_return() {
  xdotool key --window "$1" Return
}

# e2e_wait_for COMMAND_PID SECONDS: waits for a background command; its exit
# code, or 124 if it is still running when time runs out (it is then killed).
e2e_wait_for() {
  local pid=$1 deadline=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 124
    fi
    sleep 0.2
  done
  local status=0
  wait "$pid" || status=$?
  return "$status"
}

# Milliseconds since 1970, the clock the recorder writes.
e2e_now_ms() { date +%s%3N; }

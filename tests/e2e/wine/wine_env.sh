# shellcheck shell=bash
# Wine prefixes for the end-to-end scenarios and scripts/try; sourced, not run.
#
#   wine_env_boot DIR             boots a new prefix at DIR
#   wine_env_template DIR         boots a prefix at DIR unless one is there
#   wine_env_copy TEMPLATE DEST LOG
#                                 copies the template to DEST and uses it
#   wine_env_use PREFIX LOG       exports WINEPREFIX=PREFIX for the functions
#                                 below; Wine's standard error goes to LOG
#   wine_run32 PROGRAM ARGS...    runs one of our 32-bit programs in it
#   wine_tool PROGRAM ARGS...     runs one of Wine's own programs (reg, sc, ...)
#   wine_env_hold                 keeps the prefix up until wine_env_stop
#   wine_env_stop                 ends every process of the prefix
#
# Where Wine's 64-bit loader is installed the prefix is a 64-bit one: Wine's
# own programs (services.exe, reg, sc) then run natively, and only our 32-bit
# programs need the 32-bit loader, which on some kernels runs only under
# emulation.

export WINEDLLOVERRIDES="mscoree,mshtml="

wine_env_loader64() {
  local loader
  for loader in "$(command -v wine64 || true)" /usr/lib/wine/wine64; do
    [ -n "$loader" ] && [ -x "$loader" ] && { echo "$loader"; return 0; }
  done
  return 1
}

WINE_TOOL=$(wine_env_loader64 || echo wine)

# Boots a new prefix at DIR and waits until Wine has settled in it.
wine_env_boot() {
  WINEPREFIX=$1 WINEDEBUG=-all "$WINE_TOOL" wineboot -i >"$1.boot.log" 2>&1 &&
    WINEPREFIX=$1 wineserver -w
}

# Boots a prefix at DIR once; a marker written last tells a finished prefix
# from one whose boot was interrupted, which is then made again.
wine_env_template() {
  local dir=$1
  [ -f "$dir/.booted" ] && return 0
  mkdir -p "$(dirname "$dir")"
  (
    flock 9
    [ -f "$dir/.booted" ] && exit 0
    echo "e2e: booting a Wine prefix at $dir (once per build tree)" >&2
    rm -rf "$dir"
    # The lock's descriptor is closed for Wine, whose server would hold it.
    wine_env_boot "$dir" 9>&- && touch "$dir/.booted"
  ) 9>"$dir.lock"
  [ -f "$dir/.booted" ]
}

wine_env_copy() {
  cp -a "$1" "$2"
  wine_env_use "$2" "$3"
}

# wine_env_use PREFIX LOG: the prefix that the functions below work in.
wine_env_use() {
  export WINEPREFIX=$1
  WINE_LOG=$2
  # Error entries of the event log reach the log as err:eventlog lines, and the
  # text of every message box as a trace:msgbox line.
  export WINEDEBUG=fixme-all,+msgbox
  : >>"$WINE_LOG"
}

wine_run32() { wine "$@" 2>>"$WINE_LOG"; }
wine_tool() { "$WINE_TOOL" "$@" 2>>"$WINE_LOG"; }

# Wine shuts a prefix down, stopping its services, once no ordinary program
# runs in it any more; a command interpreter that waits on an empty pipe keeps
# it up. Started first, it also hands its standard error (the log) to
# services.exe and so to the service.
wine_env_hold() {
  local pipe=$WINEPREFIX.hold
  mkfifo "$pipe"
  wine_tool cmd.exe /k <"$pipe" >/dev/null &
  exec {WINE_HOLD_FD}>"$pipe"
  wine_tool cmd.exe /c exit >/dev/null
}

wine_env_stop() {
  [ -n "${WINE_HOLD_FD:-}" ] && exec {WINE_HOLD_FD}>&-
  [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -f "$WINEPREFIX.hold"
}

# The Unix path of a Windows path on drive C of the prefix.
wine_env_unix_path() {
  local rest=${1#[Cc]:\\}
  echo "$WINEPREFIX/drive_c/${rest//\\//}"
}

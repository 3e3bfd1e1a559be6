#!/usr/bin/env bash
# Runs a Windows test under Wine on an X display of its own (Xvfb), for the
# tests that make windows:
#   with_display.sh EMULATOR PROGRAM.exe [ARGS...]
set -euo pipefail
emulator=$1
shift
"$emulator" --prepare
work=$(mktemp -d)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
tries=0
until [ -s "$work/display" ]; do
  tries=$((tries + 1))
  [ "$tries" -le 100 ] || { echo "with_display: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=:$(head -n 1 "$work/display")
status=0
"$emulator" "$@" || status=$?
exit "$status"

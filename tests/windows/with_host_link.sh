#!/usr/bin/env bash
# Runs a Windows test with a folder link that the host makes in the test's
# Wine prefix: Wine cannot make a junction, and a host program started from
# inside Wine is not something every machine allows, so the link is made
# here, before the test starts, and named to it in the environment:
#   VESSIK_HOST_FOLDER_LINK  C:\vessik-host-link\link, a symbolic link to
#   VESSIK_HOST_LINK_TARGET  C:\vessik-host-link\target, an empty folder
#   VESSIK_HOST_DRIVE        a drive letter (the first free one from Q:)
#                            that leads to the same folder, as subst maps one
#   with_host_link.sh EMULATOR PREFIX PROGRAM.exe [ARGS...]
# PREFIX is the prefix the emulator uses (VESSIK_WINEPREFIX wins, as there).
set -euo pipefail
emulator=$1
prefix=${VESSIK_WINEPREFIX:-$2}
program=$3
shift 3

# The emulator and this step must agree on the prefix.
export VESSIK_WINEPREFIX=$prefix
"$emulator" --prepare
root=$prefix/drive_c/vessik-host-link
rm -rf "$root"
mkdir -p "$root/target"
ln -s target "$root/link"
drive=
for letter in q r s t u v w x y; do
  if [ ! -e "$prefix/dosdevices/$letter:" ] && [ ! -L "$prefix/dosdevices/$letter:" ]; then
    drive=$letter:
    ln -s ../drive_c/vessik-host-link/target "$prefix/dosdevices/$drive"
    break
  fi
done
trap 'rm -rf "$root"; [ -z "$drive" ] || rm -f "$prefix/dosdevices/$drive"' EXIT
export VESSIK_HOST_FOLDER_LINK='C:\vessik-host-link\link'
export VESSIK_HOST_LINK_TARGET='C:\vessik-host-link\target'
export VESSIK_HOST_DRIVE=${drive^^}
status=0
"$emulator" "$program" "$@" || status=$?
exit "$status"

# shellcheck shell=bash
# Boots a throw-away Debian 12 system with systemd as PID 1 and runs commands
# in it. Sourced by the booted tests (bash, run as root), which trap
# container_cleanup on EXIT.
#
#   container_preflight        exits 77 (skip) when this machine cannot boot
#                              a container at all, saying why
#   container_setup <rootfs>   a copy-on-write view of the cached tree, a
#                              cgroup of the test's own, a temporary folder
#   container_boot             boots it; returns once systemd has finished
#   ct <command...>            runs a command inside, as root
#   container_reboot           reboots it from inside and waits for the boot
#   container_cleanup          stops it and removes all container_setup made
#
# The container is started with systemd-nspawn --boot --register=no
# --keep-unit --private-network, as the host need not run systemd, and with
# SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=1 so that inside there is only cgroup v2,
# as on a normal Debian 12 machine. CT_SHARE is bind-mounted read-only at
# /srv/vessik inside.

CT_DIR='' CT_CGROUP='' CT_CGROUP2_MOUNT='' CT_CGROUP2_MADE_DIR=0
CT_NSPAWN='' CT_LEADER='' CT_MOUNTED=0 CT_BOOTS=0

container_preflight() {
  local why=''
  if [ "$(id -u)" -ne 0 ]; then
    why='not root'
  elif ! unshare --pid --mount --uts --ipc --net --fork true 2>/dev/null; then
    why='the kernel refuses new namespaces here'
  fi
  if [ -n "$why" ]; then
    echo "SKIP: this machine cannot boot a container for the booted test: $why"
    exit 77
  fi
  command -v systemd-nspawn >/dev/null ||
    { echo "systemd-nspawn is missing: run scripts/bootstrap" >&2; exit 1; }
}

container_setup() {
  local rootfs=$1
  _container_reap_stale
  CT_DIR=$(mktemp -d "/tmp/vessik-booted-$$.XXXXXX")
  CT_SHARE=$CT_DIR/share
  mkdir "$CT_DIR/upper" "$CT_DIR/work" "$CT_DIR/root" "$CT_SHARE"
  # The cached tree stays untouched: all changes land in the upper folder.
  mount -t overlay overlay \
    -o "lowerdir=$rootfs,upperdir=$CT_DIR/upper,workdir=$CT_DIR/work" "$CT_DIR/root"
  CT_MOUNTED=1
  CT_ROOT=$CT_DIR/root
  _container_cgroup_setup
}

# A test killed outright (a ctest timeout sends SIGKILL) cannot clean up;
# the next one removes what such a test left: its overlay, temporary folder
# and cgroup, all named after its process id.
_container_reap_stale() {
  local path pid
  # Cgroups first: that ends a container still running there, which would
  # keep its overlay busy.
  for path in /sys/fs/cgroup/vessik-booted-* /sys/fs/cgroup/unified/vessik-booted-* /tmp/vessik-booted-*.*; do
    [ -e "$path" ] || continue
    pid=${path##*vessik-booted-}
    pid=${pid%%.*}
    kill -0 "$pid" 2>/dev/null && continue
    echo "container: removing $path, left by test process $pid" >&2
    if [ -d "$path/upper" ]; then
      if mountpoint -q "$path/root"; then umount "$path/root" || true; fi
      mountpoint -q "$path/root" || rm -rf "$path"
    else
      _container_remove_cgroup "$path"
    fi
  done
}

# nspawn puts the container below the cgroup v2 group it runs in. On this
# kind of host that is the root of the v2 hierarchy, which must not be handed
# to a container, so the test makes a group of its own there. A host with no
# v2 hierarchy at all gets one mounted for the test's duration.
_container_cgroup_setup() {
  local base
  if [ "$(stat -fc %T /sys/fs/cgroup)" = cgroup2fs ]; then
    base=/sys/fs/cgroup
  elif [ "$(stat -fc %T /sys/fs/cgroup/unified 2>/dev/null)" = cgroup2fs ]; then
    base=/sys/fs/cgroup/unified
  else
    base=/sys/fs/cgroup/unified
    [ -d "$base" ] || { mkdir "$base" && CT_CGROUP2_MADE_DIR=1; }
    mount -t cgroup2 cgroup2 "$base"
    CT_CGROUP2_MOUNT=$base
  fi
  CT_CGROUP=$base/vessik-booted-$$
  mkdir "$CT_CGROUP"
}

# Starts nspawn in the background, inside the test's cgroup, and waits for
# the boot to finish (nothing left to start). The console goes to a log file.
container_boot() {
  CT_BOOTS=$((CT_BOOTS + 1))
  (
    echo "$BASHPID" > "$CT_CGROUP/cgroup.procs"
    export SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=1
    exec systemd-nspawn --quiet --boot --register=no --keep-unit --private-network \
      --machine="vessik-booted-$$" --console=read-only \
      --bind-ro="$CT_SHARE:/srv/vessik" --directory="$CT_ROOT"
  ) >>"$CT_DIR/console-$CT_BOOTS.log" 2>&1 </dev/null &
  CT_NSPAWN=$!
  CT_LEADER=''
  local i
  for ((i = 0; i < 300; i++)); do
    CT_LEADER=$(pgrep -P "$CT_NSPAWN" -x systemd || true)
    [ -n "$CT_LEADER" ] && break
    kill -0 "$CT_NSPAWN" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$CT_LEADER" ]; then
    echo "container: systemd did not start; console:" >&2
    cat "$CT_DIR/console-$CT_BOOTS.log" >&2
    return 1
  fi
  # systemctl answers once systemd has made its socket; with --wait it then
  # returns when the boot is done, "running" or "degraded": callers check which.
  local state=''
  for ((i = 0; i < 600; i++)); do
    state=$(ct timeout 120 systemctl is-system-running --wait 2>/dev/null) || true
    case $state in running | degraded | maintenance) return 0 ;; esac
    kill -0 "$CT_NSPAWN" 2>/dev/null || break
    sleep 0.2
  done
  echo "container: the boot did not finish (state '$state'); console:" >&2
  cat "$CT_DIR/console-$CT_BOOTS.log" >&2
  return 1
}

ct() {
  nsenter --target "$CT_LEADER" --all \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}

# systemd inside reboots by ending its PID namespace; nspawn then exits with
# 133 and the caller starts the same tree again.
container_reboot() {
  ct systemctl reboot
  local rc=0
  wait "$CT_NSPAWN" || rc=$?
  CT_NSPAWN=''
  if [ "$rc" -ne 133 ]; then
    echo "container: nspawn exited with $rc on reboot, not 133" >&2
    return 1
  fi
  container_boot
}

# Kills every process left in a cgroup and removes it with its children.
_container_remove_cgroup() {
  local group=$1 i
  [ -d "$group" ] || return 0
  if [ -e "$group/cgroup.kill" ]; then
    echo 1 > "$group/cgroup.kill"
  else
    local pid
    find "$group" -name cgroup.procs -exec cat {} + | while read -r pid; do
      kill -KILL "$pid" 2>/dev/null || true
    done
  fi
  # Groups empty out once their killed processes are reaped: retry a while.
  for ((i = 0; i < 50; i++)); do
    find "$group" -depth -type d -exec rmdir {} + 2>/dev/null || true
    [ -d "$group" ] || return 0
    sleep 0.1
  done
  echo "container: could not remove $group" >&2
}

# Powers the container off (nspawn's SIGTERM), kills what is left in the
# test's cgroup, removes the cgroup, the overlay and the temporary folder.
# Safe to call at any point and more than once.
container_cleanup() {
  local i
  if [ -n "$CT_NSPAWN" ] && kill -0 "$CT_NSPAWN" 2>/dev/null; then
    kill -TERM "$CT_NSPAWN" 2>/dev/null || true
    for ((i = 0; i < 300; i++)); do
      kill -0 "$CT_NSPAWN" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$CT_NSPAWN" 2>/dev/null || true
    wait "$CT_NSPAWN" 2>/dev/null || true
  fi
  CT_NSPAWN=''
  [ -n "$CT_CGROUP" ] && _container_remove_cgroup "$CT_CGROUP"
  CT_CGROUP=''
  if [ -n "$CT_CGROUP2_MOUNT" ]; then
    if umount "$CT_CGROUP2_MOUNT" && [ "$CT_CGROUP2_MADE_DIR" = 1 ]; then
      rmdir "$CT_CGROUP2_MOUNT"
    fi
    CT_CGROUP2_MOUNT=''
  fi
  if [ "$CT_MOUNTED" = 1 ]; then
    umount "$CT_ROOT" && CT_MOUNTED=0
  fi
  # Only once the overlay is gone: the tree below it is the shared cache.
  if [ -n "$CT_DIR" ] && [ "$CT_MOUNTED" = 0 ]; then
    rm -rf "$CT_DIR"
    CT_DIR=''
  fi
  return 0
}

# shellcheck shell=bash
# Checks for the booted tests: each prints "ok - what" or, on the first
# failure, "not ok - what" with what the container says about the service,
# and ends the test. The closing line counts them.
# Sourced after container.sh.

CHECKS_PASSED=0

pass() {
  CHECKS_PASSED=$((CHECKS_PASSED + 1))
  echo "ok - $*"
}

fail() {
  echo "not ok - $*"
  if [ -n "${CT_LEADER:-}" ] && kill -0 "${CT_NSPAWN:-0}" 2>/dev/null; then
    echo "--- systemctl status SVessik; ps; the journal's last lines"
    ct systemctl --no-pager status SVessik || true
    ct ps -eo pid,user,stat,args || true
    ct journalctl --no-pager -n 60 || true
  fi
  echo "$CHECKS_PASSED passed, 1 failed"
  exit 1
}

# check <what> <command...>: the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# check_eq <what> <expected> <command...>: the command prints exactly that.
check_eq() {
  local what=$1 expected=$2 actual
  shift 2
  actual=$("$@" 2>&1) || true
  if [ "$actual" = "$expected" ]; then
    pass "$what"
  else
    fail "$what: expected '$expected', got '$actual'"
  fi
}

# wait_for <what> <seconds> <command...>: the command succeeds within that
# many seconds, tried once a second. The waits are generous on purpose: they
# prove that something happens, not how fast.
wait_for() {
  local what=$1 seconds=$2 i
  shift 2
  for ((i = 0; i < seconds; i++)); do
    if "$@" >/dev/null; then
      pass "$what"
      return 0
    fi
    sleep 1
  done
  fail "$what (not within $seconds s)"
}

checks_done() {
  echo "$CHECKS_PASSED passed, 0 failed"
}

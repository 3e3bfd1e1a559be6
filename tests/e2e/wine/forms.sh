#!/usr/bin/env bash
# One instance whatever form the watched program takes, under Wine: a batch
# file that runs a recorder (the running image is cmd.exe), a path written
# with forward slashes, an 8.3 short path and an unquoted path with blanks
# followed by arguments, and one without arguments, are each started once
# and never again while they run; the unquoted paths run the program they
# name, never C:\Program.exe; and
# when the batch file's recorder is killed, the batch file ends with it and
# is started again five to six ticks later. The configuration is saved as
# Notepad's "Unicode" (UTF-16 LE with its mark), which the service reads as
# the profile functions do.
#   forms.sh VESSIK_EXE SVCCTL_EXE RECORDER_EXE
# shellcheck source=tests/e2e/wine/harness.sh
source "$(dirname "$0")/harness.sh"
# shellcheck source=tests/e2e/wine/recorder_steps.sh
source "$(dirname "$0")/recorder_steps.sh"
e2e_begin

readonly VESSIK_EXE='C:\Program Files\Vessik\Vessik.exe'
readonly SVCCTL_EXE='C:\e2e\svcctl.exe'
readonly FORMS='C:\Forms'
readonly SHORT_DIR='C:\Program Files\Forms Short'
readonly BLANK_DIR='C:\Program Files\Forms Blank'
readonly DECOY='C:\Program.exe'
# Generous bounds around the five to six ticks of five missed checks, Wine's
# own seconds on top of the later one.
EARLIEST=$(e2e_ticks 4) LATEST=$(e2e_ticks_on_wine 9)
readonly EARLIEST LATEST

unix() { wine_env_unix_path "$1"; }

install_files() {
  local dir short
  for dir in 'C:\Program Files\Vessik' 'C:\e2e' 'C:\Vessik' "$FORMS" "$SHORT_DIR" "$BLANK_DIR"; do
    mkdir -p "$(unix "$dir")"
  done
  cp "$1" "$(unix "$VESSIK_EXE")"
  cp "$2" "$(unix "$SVCCTL_EXE")"
  for dir in "$FORMS\\batch-rec.exe" "$FORMS\\slash-rec.exe" "$SHORT_DIR\\short-rec.exe" \
    "$BLANK_DIR\\blank-rec.exe" "$BLANK_DIR\\bare-rec.exe" "$DECOY"; do
    cp "$3" "$(unix "$dir")"
  done
  printf '%s\r\n' "@echo started>>$FORMS\\batch.starts" "@$FORMS\\batch-rec.exe" \
    >"$(unix "$FORMS\\run.bat")"
  short=$(svcctl short "$SHORT_DIR\\short-rec.exe")
  e2e_say "8.3 form: $short"
  e2e_check "the short form differs from the long one" [ "$short" != "$SHORT_DIR\\short-rec.exe" ]
  { printf '\xff\xfe'
    printf '%s\r\n' '[OPTIONS]' 'StartDelay=0' '[Batch]' "exe=$FORMS\\run.bat" \
      '[Slashes]' 'exe=C:/Forms/slash-rec.exe' '[Short]' "exe=$short" \
      '[Blanks]' "exe=$BLANK_DIR\\blank-rec.exe /arg one" '[Bare]' "exe=$BLANK_DIR\\bare-rec.exe" |
      iconv -f CP1252 -t UTF-16LE
  } >"$(unix 'C:\Vessik\Vessik.ini')"
}

log_of() { unix "$1.log"; }

# Every form started once, eighteen ticks after the service started, and the
# decoy never.
each_started_once() {
  local log steady
  for log in "$FORMS\\batch-rec.exe" "$FORMS\\slash-rec.exe" "$SHORT_DIR\\short-rec.exe" \
    "$BLANK_DIR\\blank-rec.exe" "$BLANK_DIR\\bare-rec.exe"; do
    e2e_check "$log is started" wait_starts "$(log_of "$log")" 1 "$(e2e_ticks_on_wine 18)"
  done
  steady=$(e2e_ticks 18)
  local waited=$((($(e2e_now_ms) - SERVICE_STARTED_MS) / 1000))
  [ "$waited" -ge "$steady" ] || sleep $((steady - waited))
  e2e_expect "each form has one instance after eighteen ticks" "1 1 1 1 1 1" \
    "$(starts "$(log_of "$FORMS\\batch-rec.exe")") $(starts "$(log_of "$FORMS\\slash-rec.exe")") \
$(starts "$(log_of "$SHORT_DIR\\short-rec.exe")") $(starts "$(log_of "$BLANK_DIR\\blank-rec.exe")") \
$(starts "$(log_of "$BLANK_DIR\\bare-rec.exe")") $(grep -c started "$(unix "$FORMS\\batch.starts")")"
  e2e_expect "C:\\Program.exe never ran" 0 "$(starts "$(log_of "$DECOY")")"
  e2e_expect "the unquoted path runs in its own folder" "$BLANK_DIR" \
    "$(field "$(log_of "$BLANK_DIR\\blank-rec.exe")" 1 cwd)"
}

# The batch file waits for its recorder: killed, the whole launch has ended.
batch_comes_back() {
  local log
  log=$(log_of "$FORMS\\batch-rec.exe")
  kill_latest "$log"
  e2e_check "the batch file is started again" wait_starts "$log" 2 "$(e2e_ticks_on_wine 18)"
  e2e_within "it comes back five to six ticks after its recorder was killed" "$EARLIEST" "$LATEST" \
    "$(seconds_between "$KILLED_MS" "$(field "$log" 2 time_ms)")"
}

install_files "$1" "$2" "$3"
start_service
each_started_once
batch_comes_back
e2e_finish

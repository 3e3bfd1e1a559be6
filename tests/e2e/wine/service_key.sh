# The service's registry key as the Wine scenarios check it; sourced after
# harness.sh.

readonly SERVICE_KEY='HKLM\System\CurrentControlSet\Services\SVessik'

# The value of one registry value of the service key, as reg prints it, from
# the key read last into REG_OUTPUT.
reg_value() {
  printf '%s\n' "$REG_OUTPUT" | tr -d '\r' |
    awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

# The service is registered as /INSTALL registers it: the quoted path of
# VESSIK_EXE, own process, automatic start, normal error control, the local
# system account, display name Vessik, no description.
check_registration() {
  REG_OUTPUT=$(wine_tool reg query "$SERVICE_KEY" || true)
  e2e_expect "image path is the quoted executable path" "\"$VESSIK_EXE\"" "$(reg_value ImagePath)"
  e2e_expect "type is own process" 0x10 "$(reg_value Type)"
  e2e_expect "start is automatic" 0x2 "$(reg_value Start)"
  e2e_expect "error control is normal" 0x1 "$(reg_value ErrorControl)"
  e2e_expect "account is the local system" LocalSystem "$(reg_value ObjectName)"
  e2e_expect "display name" Vessik "$(reg_value DisplayName)"
  e2e_expect "no description" "" "$(reg_value Description)"
}

#!/usr/bin/env bash
# The Windows Installer package read back natively with msiinfo: the rows of
# the tables that decide what it installs, how it registers and starts the
# service, how it upgrades and what it runs.
#   tables.sh PACKAGE VERSION
set -euo pipefail
readonly PACKAGE=$1 VERSION=$2
readonly UPGRADE_CODE='{42C9FFD7-CD55-4126-A5FE-1FA77E3BE9DC}'
passed=0 failed=0

# The rows of TABLE, without msiinfo's three header lines, tab-separated.
rows() { msiinfo export "$PACKAGE" "$1" | tr -d '\r' | tail -n +4; }

# has TABLE ROW WHY: TABLE holds exactly the row ROW (fields joined by tabs).
has() {
  local table=$1 row=$2 why=$3
  if rows "$table" | grep -q -x -F -e "$row"; then
    passed=$((passed + 1))
    echo "ok - $table: $why"
  else
    failed=$((failed + 1))
    echo "not ok - $table: $why"
    echo "   wanted: ${row//$'\t'/ | }"
    rows "$table" | sed 's/^/   have:   /; s/\t/ | /g'
  fi
}

# before A B: in the install sequence, action A comes before action B.
before() {
  local a b
  a=$(rows InstallExecuteSequence | awk -F '\t' -v n="$1" '$1 == n { print $3 }')
  b=$(rows InstallExecuteSequence | awk -F '\t' -v n="$2" '$1 == n { print $3 }')
  if [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]; then
    passed=$((passed + 1))
    echo "ok - InstallExecuteSequence: $1 ($a) before $2 ($b)"
  else
    failed=$((failed + 1))
    echo "not ok - InstallExecuteSequence: $1 (${a:-none}) before $2 (${b:-none})"
  fi
}

T=$'\t'
while IFS='|' read -r table row why; do
  has "$table" "${row//|/$T}" "$why"
done <<ROWS
Property|ProductName${T}Vessik|the product's name
Property|ProductVersion${T}$VERSION|the project's version
Property|UpgradeCode${T}$UPGRADE_CODE|the fixed upgrade code
Property|ALLUSERS${T}1|a per-machine package
Directory|INSTALLFOLDER${T}ProgramFilesFolder${T}Vessik|Vessik under the 32-bit program files folder
Component|Service${T}{02E4B9D4-3493-4C70-A991-F22B0F85390C}${T}INSTALLFOLDER${T}0${T}${T}VessikExe|the service's component, keyed by Vessik.exe
Component|Agent${T}{A36B3648-72C5-4C2D-AF29-BB7528504386}${T}INSTALLFOLDER${T}0${T}${T}VessikAgentExe|the agent's component, beside the service
FeatureComponents|Vessik${T}Agent|the agent is installed with the service
Component|Check${T}{CCFA1895-BC3E-4126-ABBB-C7872215517A}${T}INSTALLFOLDER${T}0${T}${T}VessikCheckExe|the check's component
Component|InstallStep${T}{39E43306-3EC3-4C70-8D8E-9D7E7A4F84CC}${T}INSTALLFOLDER${T}0${T}${T}InstallStepExe|the install step's component
ServiceInstall|SVessik${T}SVessik${T}Vessik${T}16${T}2${T}32769${T}${T}${T}LocalSystem${T}${T}${T}Service${T}|SVessik as /INSTALL registers it (own process, automatic, normal errors, LocalSystem, no group, dependencies or description), and vital: failing to register it fails the install
ServiceControl|SVessik${T}SVessik${T}163${T}${T}1${T}Service|started on install, stopped on install and removal, deleted on removal, waited for
Upgrade|$UPGRADE_CODE${T}${T}$VERSION${T}${T}1${T}${T}WIX_UPGRADE_DETECTED|every older version is removed by this one
Upgrade|$UPGRADE_CODE${T}$VERSION${T}${T}${T}2${T}${T}WIX_DOWNGRADE_DETECTED|a newer version is only detected
LaunchCondition|NOT WIX_DOWNGRADE_DETECTED${T}A newer version of Vessik is already installed. Remove it first to install this older one.|a newer version refuses the install, saying why
CustomAction|SecureConfiguration${T}3090${T}InstallStepExe${T}/INSTALL "[CONFIG]"${T}|the install step: the installed program, deferred, as the local system account, its failure fails the install
CustomAction|ReleaseJobs${T}3154${T}InstallStepExe${T}/REMOVE${T}|the removal step: the installed program, deferred, as the local system account, its failure ignored
CustomAction|RestoreConfiguration${T}3410${T}InstallStepExe${T}/ROLLBACK${T}|the install step's rollback: puts back a configuration the install replaced, as the local system account, only when the install is rolled back
CustomAction|ForgetConfiguration${T}3666${T}InstallStepExe${T}/COMMIT${T}|the install step's commit: drops the replaced configuration once the install is committed
InstallExecuteSequence|SecureConfiguration${T}NOT REMOVE~="ALL"${T}5802|the install step runs on install, repair and upgrade, not on removal
InstallExecuteSequence|RestoreConfiguration${T}NOT REMOVE~="ALL"${T}5801|its rollback is scheduled before it, as a rollback must be
InstallExecuteSequence|ForgetConfiguration${T}NOT REMOVE~="ALL"${T}5803|its commit after it
InstallExecuteSequence|ReleaseJobs${T}REMOVE~="ALL" AND NOT UPGRADINGPRODUCTCODE${T}1901|the removal step runs on a removal for good, not on the removal an upgrade makes
ROWS

# The four programs, each in its own component.
for file in 'VessikExe|Service|Vessik.exe' 'VessikAgentExe|Agent|VessikAgent.exe' \
  'VessikCheckExe|Check|VessikCheck.exe' \
  'InstallStepExe|InstallStep|VessikInstallStep.exe'; do
  IFS='|' read -r key component name <<<"$file"
  if rows File | awk -F '\t' -v k="$key" -v c="$component" -v n="$name" \
    '$1 == k && $2 == c && $3 == n && $4 > 0 { found = 1 } END { exit !found }'; then
    passed=$((passed + 1))
    echo "ok - File: $name in $component"
  else
    failed=$((failed + 1))
    echo "not ok - File: $name in $component"
    rows File | sed 's/^/   have:   /'
  fi
done

# The older product is removed inside the install's transaction, so a failed
# upgrade rolls its removal back and leaves it installed.
before InstallInitialize RemoveExistingProducts
before RemoveExistingProducts InstallFiles
before InstallFiles InstallServices
before InstallServices SecureConfiguration
before SecureConfiguration StartServices
before StopServices ReleaseJobs
before ReleaseJobs RemoveFiles

# A 32-bit package: the summary's platform is Intel.
if msiinfo suminfo "$PACKAGE" | grep -q -x -F 'Template: Intel;1033'; then
  passed=$((passed + 1))
  echo "ok - summary: a 32-bit package (Intel;1033)"
else
  failed=$((failed + 1))
  echo "not ok - summary: a 32-bit package (Intel;1033)"
  msiinfo suminfo "$PACKAGE" | sed 's/^/   have:   /'
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

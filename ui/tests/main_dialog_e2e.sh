#!/usr/bin/env bash
# The main dialog of the real program under Wine, worked with the keyboard as a person would:
# Enter on Install, Enter in the license dialog (Cancel has the focus: declined, the main
# dialog stays), Install again, Tab Tab Enter (Accept); the test installation program runs
# and the program ends with its exit code 7 translated to 70 by the package.
#   main_dialog_e2e.sh PROGRAM MAKER INSTALLER DRIVER
set -u
program=$1 maker=$2 installer=$3 driver=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
run() { "$root/scripts/wine-run" "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run "$maker" e2e "$program" "$installer" "$work/setup.exe" || { echo "FAIL: make_ui_package"; exit 1; }
export NV_TEST_RECORD="Z:${work//\//\\}\\record.txt" NV_TEST_EXIT_CODE=7

caption='Norvale Package Setup'
prompt="Norvale Setup is ready to install the contents of this package.  Press 'Install' to run the installation program or press 'Extract...' to only extract the files."
license='License Agreement'
terms='Terms of the test package.'

# Started directly, not through run, so that pid is the program's own process.
"$root/scripts/wine-run" "$work/setup.exe" & pid=$!
step() {  # step WHAT CAPTION TEXT KEYS
  local what=$1; shift
  run "$driver" "$@" || fail "$what (driver $?)"
}
step "main dialog, Install" "$caption" "$prompt" enter
step "license, Enter declines" "$license" "$terms" enter
# Had Enter accepted, the installation would hide the main dialog and end the program.
step "main dialog still open, Install again" "$caption" "$prompt" enter
step "license, Tab Tab Enter accepts" "$license" "$terms" tab,tab,enter

# The installation runs and the program ends; one that hangs must not hang the test.
for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill $pid 2>/dev/null
wait $pid; rc=$?
[ $rc = 70 ] || fail "exit code $rc, expected 70 (the installer's 7 through the package's map)"
[ -e "$work/record.txt" ] || fail "the installation program did not run"
case "$(sed -n 's/^arg0=//p' "$work/record.txt" | tr -d '\r')" in
  *setup.exe) ;;
  *) fail "the installation program was not the package's setup.exe: $(cat "$work/record.txt")";;
esac
[ $failures = 0 ] || exit 1
echo "main dialog: Install, declined, Install, accepted; the installer ran; exit $rc"

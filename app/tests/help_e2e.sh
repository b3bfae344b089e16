#!/usr/bin/env bash
# The help mode of the real program, end to end.
#   help_e2e.sh native PROGRAM
#   help_e2e.sh wine PROGRAM DRIVER [KEY]   (a person closes dialog 108 with KEY)
set -u
mode=$1 program=$2
fail() { echo "FAIL: $*"; exit 1; }
if [ "$mode" = native ]; then
  out=$("$program" /? 2>&1); rc=$?
  [ $rc = 1 ] || fail "exit code $rc, expected 1"
  grep -q '^/silent, /s  *Installs without user interaction\.$' <<<"$out" || fail "usage table missing: $out"
  out=$("$program" /silent /H 2>&1); rc=$?
  [ $rc = 1 ] || fail "/silent /H: exit code $rc, expected 1"
  echo "native help: exit 1, usage printed"
  exit 0
fi
driver=$3 key=${4:-esc}
run=$(dirname "$0")/../../scripts/wine-run
"$run" "$program" /? & pid=$!
"$run" "$driver" "Command Line Usage for Norvale Package Setup" "Installs without user interaction." "$key"
drc=$?
# A dialog nobody could close must not hang the run.
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill $pid 2>/dev/null
wait $pid; rc=$?
[ $drc = 0 ] || fail "the help dialog was not found as expected (driver $drc)"
[ $rc = 1 ] || fail "exit code $rc, expected 1"
echo "wine help dialog closed with $key: exit 1"

#!/usr/bin/env bash
# The package run modes of the real program, end to end, on packages made by
# make_test_package with the test installation program inside.
#   package_e2e.sh native PROGRAM MAKER INSTALLER
#   package_e2e.sh wine PROGRAM MAKER INSTALLER DRIVER   (DRIVER closes message boxes)
set -u
mode=$1 program=$2 maker=$3 installer=$4 driver=${5:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }

if [ "$mode" = native ]; then
  run() { "$@"; }
  winpath() { printf '%s' "$1"; }
  exe=
else
  run() { "$root/scripts/wine-run" "$@"; }
  winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
  exe=.exe
fi
# A temporary folder with a blank in its path: the installer must still be the one started.
tmp="$work/temp dir"
mkdir -p "$tmp"
if [ "$mode" = native ]; then
  export TMPDIR=$tmp
else
  # Wine takes the temporary folder from the user's environment in the registry, not from
  # the Unix environment: point it here for this run and put it back afterwards.
  saved=$(run reg query 'HKCU\Environment' /v TMP 2>/dev/null | tr -d '\r' | sed -n 's/^ *TMP *REG_[A-Z_]* *//p')
  saved=${saved:-'C:\users\root\Temp'}
  for v in TMP TEMP; do
    run reg add 'HKCU\Environment' /v $v /d "$(winpath "$tmp")" /f >/dev/null 2>&1 || fail "reg add $v"
  done
  restore() {
    for v in TMP TEMP; do run reg add 'HKCU\Environment' /v $v /d "$saved" /f >/dev/null 2>&1; done
    chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"
  }
  trap restore EXIT
fi
export NV_TEST_RECORD=$(winpath "$work/record.txt") NV_TEST_CONFIG=settings.cfg NV_TEST_EXIT_CODE=0
record() { sed -n "s/^$1=//p" "$work/record.txt" | tr -d '\r'; }
temp_empty() { [ -z "$(ls -A "$tmp")" ] || { find "$tmp" -ls | head -5; false; }; }
package() {  # package KIND NAME
  rm -f "$work/$2"
  run "$maker" "$1" "$program" "$installer" "$work/$2" || fail "make_test_package $1"
  chmod +x "$work/$2"
}
# Runs the program; a message box it shows is closed by the driver under Wine.
with_message() {  # with_message TEXT PROGRAM ARGS...: sets rc and out
  local text=$1; shift
  if [ "$mode" = native ]; then
    out=$("$@" 2>&1); rc=$?
  else
    run "$@" & local pid=$!
    run "$driver" "Norvale Package Setup" "$text" enter || fail "message not shown: $text"
    for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill $pid 2>/dev/null; wait $pid; rc=$?; out=$text
  fi
}
msg1000='A package definition file was not found.  The file is not a valid Norvale Package.'
cd "$work"

# Silent installation: forwarded and mapped arguments, staged plain configuration, the
# translated exit code, the temporary folder (with a read-only file in it) gone.
package full pkg$exe
rm -f record.txt
NV_TEST_EXIT_CODE=7 run "$work/pkg$exe" /silent /reboot; rc=$?
[ $rc = 70 ] || fail "silent install: exit $rc, expected 70"
check "installer arguments" [ "$(record arg1) $(record arg2) $(record arg3) $(record argc)" = "/p1 /quiet /reboot 4" ]
check "configuration staged in plain form" [ "$(record config)" = "server=alpha;ok" ]
case "$(record cwd)" in *"temp dir"?{*}) ;; *) fail "working folder $(record cwd)";; esac
check "installer program named by its full path" [ "$(basename "$(record arg0 | tr '\\' /)")" = setup.exe ]
if [ "$mode" = wine ]; then
  case "$(record line)" in \"Z:*"temp dir"\\{*}\\setup.exe\"" /p1 /quiet /reboot") ;;
    *) fail "installer command line: $(record line)";; esac
fi
check "temporary folder removed" temp_empty

# Extraction: every entry, into a relative folder; with /silent too. No definition is
# loaded here, so the configuration stays as stored.
run "$work/pkg$exe" /extract:out; rc=$?
[ $rc = 1 ] || fail "extract: exit $rc, expected 1"
check "extracted file" [ "$(cat out/docs/readme.txt 2>/dev/null)" = "read me" ]
check "extracted installer" [ -f out/setup.exe ]
check "configuration extracted as stored" grep -q '^[0-9A-F]*$' out/settings.cfg
run "$work/pkg$exe" /s "/extract:$(winpath "$work/out two")"; rc=$?
[ $rc = 1 ] || fail "extract with /s: exit $rc, expected 1"
check "extracted with /silent" [ -f "out two/docs/readme.txt" ]
check "no temporary folder for an extraction" temp_empty
# "/extract:" without a folder cannot extract: 0, silently.
out=$(run "$work/pkg$exe" /extract: 2>&1); rc=$?
[ $rc = 0 ] || fail "extract without a folder: exit $rc, expected 0"
[ -z "$out" ] || fail "extract without a folder: showed $out"

# Refusals end with 0 and leave nothing.
for kind in disabled nocommand; do
  package $kind pkg$exe; rm -f record.txt
  run "$work/pkg$exe" /silent; rc=$?
  [ $rc = 0 ] || fail "$kind: exit $rc, expected 0"
  check "$kind: nothing installed" [ ! -e record.txt ]
  check "$kind: no folder" temp_empty
done

# The definition under another name is found; a command naming no file of the package is
# not started: the start error (2) goes through the map (202).
package found pkg$exe; rm -f record.txt
run "$work/pkg$exe" /s; rc=$?
[ $rc = 0 ] || fail "found definition: exit $rc, expected 0"
check "found definition installed" [ -e record.txt ]
package missing pkg$exe
run "$work/pkg$exe" /s; rc=$?
[ $rc = 202 ] || fail "missing installer: exit $rc, expected 202"
check "missing installer: folder removed" temp_empty

# No definition: silent ends with 0 and shows nothing; no archive at all: message 1000.
package nodef pkg$exe
out=$(run "$work/pkg$exe" /s 2>&1); rc=$?
[ $rc = 0 ] || fail "no definition, /s: exit $rc, expected 0"
[ -z "$out" ] || fail "no definition, /s: showed $out"
cp "$program" "$work/bare$exe"
with_message "$msg1000" "$work/bare$exe" /silent
[ $rc = 0 ] || fail "no archive: exit $rc, expected 0"
grep -qF "$msg1000" <<<"$out" || fail "no archive: message 1000 missing: $out"

# No definition without /s: message 1000, and 0.
with_message "$msg1000" "$work/pkg$exe"
[ $rc = 0 ] || fail "no definition: exit $rc, expected 0"
grep -qF "$msg1000" <<<"$out" || fail "no definition: message 1000 missing"

if [ "$mode" = native ]; then
  # The dialog mode of the console: the package and the usage, exit 1.
  package full pkg$exe
  out=$("$work/pkg$exe" 2>&1); rc=$?
  [ $rc = 1 ] || fail "dialog mode: exit $rc, expected 1"
  grep -q '^Test Package$' <<<"$out" && grep -q '1\.2\.3\.4' <<<"$out" &&
    grep -q '^A package for tests\.$' <<<"$out" && grep -q '^/silent, /s' <<<"$out" ||
    fail "dialog mode output: $out"

  # A program path over 260 characters is refused like a file without a package.
  long="$work/$(printf '%0200d' 0)/$(printf '%060d' 0)"
  mkdir -p "$long" && cp "$work/pkg" "$long/pkg"
  with_message "$msg1000" "$long/pkg" "/extract:$work/long-out"
  [ $rc = 0 ] || fail "long program path: exit $rc, expected 0"
  grep -qF "$msg1000" <<<"$out" || fail "long program path: message 1000 missing: $out"
  check "long program path: nothing extracted" [ ! -e "$work/long-out" ]

  # What cannot be deleted stays and is named on standard error; the installer's code
  # still decides the exit code.
  err=$(NV_TEST_DEEP_TREE=1 NV_TEST_EXIT_CODE=7 "$work/pkg" /silent 2>&1 >/dev/null); rc=$?
  [ $rc = 70 ] || fail "undeletable leftovers: exit $rc, expected 70"
  grep -q "could not delete $tmp/{[0-9A-F-]*}" <<<"$err" || fail "undeletable leftovers not named: $err"
  check "undeletable leftovers stay" [ -n "$(ls -A "$tmp")" ]
  rm -rf "${tmp:?}"/*
fi

[ $failures = 0 ] || exit 1
echo "$mode package runs: all checks passed"

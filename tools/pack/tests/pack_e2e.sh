#!/usr/bin/env bash
# Build -> verify -> install, end to end: packs examples/hello with norvale-pack and runs the
# package silently, then extracts it.
#   pack_e2e.sh native PACKER SETUP          (the Linux package, shell-script installer)
#   pack_e2e.sh wine PACKER SETUP INSTALLER  (the Windows package, all of it under Wine)
set -u
mode=$1 packer=$2 setup=$3 installer=${4:-}
root=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

stage=$work/folder
mkdir -p "$stage" "$work/temp"
cp -R "$root/examples/hello/package/." "$stage/"
if [ "$mode" = native ]; then
  cp "$root/examples/hello/linux/install" "$stage/install"
  run() { "$@"; }
  winpath() { printf '%s' "$1"; }
  out=$work/hello
else
  cp "$installer" "$stage/install.exe"
  run() { "$root/scripts/wine-run" "$@"; }
  winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
  out=$work/hello.exe
fi
# The setup program's temporary folder. Under Wine it is the prefix's own, from its registry.
if [ "$mode" = native ]; then export TMPDIR=$work/temp; fi
# A path the installation program reported, as a path on this machine.
unixpath() {
  local p=${1//\\//}
  case $p in
    [Cc]:/*) printf '%s' "${WINEPREFIX:-$root/build/wine-prefix}/drive_c/${p:3}" ;;
    [Zz]:/*) printf '%s' "/${p:3}" ;;
    *) printf '%s' "$p" ;;
  esac
}
export HELLO_INSTALL_DIR=$(winpath "$work/installed")

run "$packer" build --quiet --stub "$(winpath "$setup")" --out "$(winpath "$out")" "$(winpath "$stage")" ||
  fail "build ended with $?"
run "$packer" verify "$(winpath "$out")" >/dev/null || fail "verify ended with $?"
run "$packer" list "$(winpath "$out")" | grep -q ' hello.ini' || fail "list does not show hello.ini"
[ "$mode" = wine ] || [ -x "$out" ] || fail "the package is not executable"

# Two builds of the same folder are the same bytes.
run "$packer" build --quiet --jobs 1 --stub "$(winpath "$setup")" --out "$(winpath "$work/again")" \
  "$(winpath "$stage")" >/dev/null 2>&1
cmp -s "$out" "$work/again" || fail "a second build differs"

cd "$work"
run "$out" /silent; rc=$?
[ $rc = 0 ] || fail "silent installation ended with $rc, expected 0 (3010 through the map)"
log=$work/installed/install.log
grep -q '^quiet: yes' "$log" 2>/dev/null || fail "/silent did not reach the installer as /quiet"
grep -q 'greeting=Hello from the package' "$log" 2>/dev/null || fail "configuration not staged in plain form"
[ -f "$work/installed/readme.txt" ] || fail "readme.txt not installed"
[ -z "$(ls -A "$work/temp")" ] || fail "temporary folder left behind: $(ls "$work/temp")"
workdir=$(sed -n 's/^working folder: //p' "$log" 2>/dev/null | tr -d '\r')
[ -n "$workdir" ] && [ -d "$(dirname "$(unixpath "$workdir")")" ] && [ ! -e "$(unixpath "$workdir")" ] ||
  fail "working folder \"$workdir\" left behind or not found"

run "$out" "/extract:$(winpath "$work/out")"; rc=$?
[ $rc = 1 ] || fail "extraction ended with $rc, expected 1"
[ -f "$work/out/license_ja.txt" ] || fail "extraction incomplete"
grep -q '^[0-9A-F]*$' "$work/out/hello.ini" || fail "extracted configuration is not the encrypted form"

[ $failures = 0 ] || exit 1
echo "$mode build -> verify -> install: all checks passed"

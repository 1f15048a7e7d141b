#!/usr/bin/env bash
# Checks the Windows packages the package preset "windows" made: the zip holds
# one folder with the window, the command line and a README that Notepad reads
# (UTF-8 with a byte-order mark, CR LF, the version filled in); the installer is
# an NSIS installer beside it. Prints one line a check; exits 1 if any failed.
# Usage: scripts/test-package-windows.sh PACKAGE_BASE VERSION
#   (the test "windows_package_files": PACKAGE_BASE.zip, PACKAGE_BASE-setup.exe)
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: scripts/test-package-windows.sh PACKAGE_BASE VERSION" >&2; exit 2; }
base=$1 version=$2
name=$(basename "$base")
failed=0
check() {  # description command...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failed=1; fi
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

check "the zip is there" test -f "$base.zip"
listing() {
  unzip -Z1 "$base.zip" | grep -v '/$' | sort >"$tmp/list"
  printf '%s\n' "$name/README.txt" "$name/krt-n56-cli.exe" "$name/krt-n56-setup.exe" >"$tmp/want"
  diff "$tmp/want" "$tmp/list"
}
check "the zip holds $name/ with the two programs and the README" listing
readme() {
  unzip -p "$base.zip" "$name/README.txt" >"$tmp/readme"
  [ "$(head -c3 "$tmp/readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || { echo "no byte-order mark"; return 1; }
  [ "$(grep -c $'\r$' "$tmp/readme")" -eq "$(wc -l <"$tmp/readme")" ] || { echo "not CR LF"; return 1; }
  grep -q "version $version"$'\r$' "$tmp/readme" || { echo "no version $version"; return 1; }
}
check "README.txt: byte-order mark, CR LF, version $version" readme
installer() {  # a Windows program carrying NSIS's data block
  file "$base-setup.exe" | grep -q 'PE32+ executable (GUI)' && grep -qa NullsoftInst "$base-setup.exe"
}
check "the installer is an NSIS installer" installer
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Installs what is missing, then runs every stage of CMakePresets.json as its
# workflow preset: the Linux build and its tests (the fault suite, label
# "faults", among them) with the short soak; AddressSanitizer +
# UndefinedBehaviorSanitizer; ThreadSanitizer on the logging and threading
# tests; the Windows build under Wine (its dependencies, its tests with the
# serial ones on the Linux simulator behind Wine COM ports, its imports, its
# zip and installer); the fuzzers for a bounded time; the Debian package.
# Counts come from each test preset's JUnit file; it stops at the first stage
# that fails.
# Usage: scripts/test.sh [stage...] (the workflow presets to run, in order;
# all of them when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

stages=(default asan tsan windows-deps windows package-windows fuzz package)
[ $# -gt 0 ] && stages=("$@")

scripts/deps.sh test

# A compiler cache, where the machine has one, makes the next run of any clone
# of this tree quick: paths are taken relative to the clone, and the folder the
# compiler ran in is left out of the key (it only names the sources' folder in
# the debug information).
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi

export QT_QPA_PLATFORM=offscreen
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
# The package's checks run programs as user nobody, which takes root.
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo --preserve-env"

summary=()
passed=0
failed=0
finish() {
  echo
  echo "== summary"
  printf '%s\n' "${summary[@]}"
  echo "total: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# The JUnit files a workflow's test steps write: "file" a line, absolute.
junit_files() {
  python3 - "$1" <<'PY'
import json, sys
presets = json.load(open("CMakePresets.json"))
configure = {p["name"]: p for p in presets["configurePresets"]}
tests = {p["name"]: p for p in presets.get("testPresets", [])}
workflow = next(w for w in presets["workflowPresets"] if w["name"] == sys.argv[1])
for step in workflow["steps"]:
    if step["type"] == "test":
        t = tests[step["name"]]
        build = configure[t["configurePreset"]]["binaryDir"].replace("${sourceDir}", ".")
        print(f'{build}/{t["output"]["outputJUnitFile"]}')
PY
}

# "passed failed missing" over JUnit files; a missing file is a test step
# that never ran.
count_junit() {
  python3 - "$@" <<'PY'
import os, sys
import xml.etree.ElementTree as ET
passed = failed = missing = 0
for f in sys.argv[1:]:
    if not os.path.exists(f):
        missing += 1
        continue
    for case in ET.parse(f).getroot().iter("testcase"):
        status = case.get("status")
        if status == "run":
            passed += 1
        elif status == "disabled" or case.find("skipped") is not None:
            pass
        else:
            failed += 1
print(passed, failed, missing)
PY
}

stop_wine() { WINEPREFIX=$root/build-win/wine wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

for stage in "${stages[@]}"; do
  echo "== $stage"
  mapfile -t junit < <(junit_files "$stage")
  rm -f "${junit[@]}"
  run=()
  case "$stage" in
    windows)
      # The window tests run on Wine's null display driver, the same on every
      # machine. The Wine server and its services start here, with every
      # standard stream closed: started by a test, they would hold ctest's
      # pipes open for minutes.
      unset DISPLAY WAYLAND_DISPLAY
      mkdir -p build-win/wine
      WINEPREFIX=$root/build-win/wine scripts/wine-run.sh cmd /c exit </dev/null >/dev/null 2>&1
      ;;
    package) [ -n "$sudo" ] && run=($sudo) ;;
  esac
  start=$SECONDS
  rc=0
  "${run[@]}" cmake --workflow --preset "$stage" || rc=$?
  [ "$stage" = windows ] && stop_wine
  took=$((SECONDS - start))
  time_text="$((took / 60))m $((took % 60))s"
  if [ ${#junit[@]} -eq 0 ]; then
    # A stage without tests: its build is its check.
    if [ "$rc" -eq 0 ]; then
      summary+=("$stage: built ($time_text)")
    else
      summary+=("$stage: FAILED, exit $rc ($time_text)")
      failed=$((failed + 1))
      finish || exit 1
    fi
    continue
  fi
  read -r p f missing < <(count_junit "${junit[@]}")
  # A failure no test reports (the build, a step's own error, a test step the
  # workflow never reached) counts once.
  if [ "$f" -eq 0 ] && { [ "$rc" -ne 0 ] || [ "$missing" -ne 0 ]; }; then f=1; fi
  passed=$((passed + p))
  failed=$((failed + f))
  summary+=("$stage: $p passed, $f failed ($time_text)")
  if [ "$f" -ne 0 ]; then
    finish || exit 1
  fi
done

finish

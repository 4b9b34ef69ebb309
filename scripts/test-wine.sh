#!/usr/bin/env bash
# The Windows build (MinGW-w64) and its suites under Wine, in a Wine prefix of the build tree's own.
# Usage: scripts/test-wine.sh RESULTS_DIR — writes RESULTS_DIR/wine.xml (CTest JUnit), or a failing
# RESULTS_DIR/wine-build.count when the build cannot be made. Needs no display.
set -uo pipefail
source "$(dirname "$0")/common.sh"

results=${1:?usage: scripts/test-wine.sh RESULTS_DIR}
mkdir -p "$results"
results=$(cd "$results" && pwd)
build="$top/build/mingw"

export WINEPREFIX="$build/wine-prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# The prefix's wineserver (and every service it started) goes away however this script ends.
stop_wine() {
  if [ -d "$WINEPREFIX" ]; then timeout 30 wineserver -k >/dev/null 2>&1 || true; fi
}
trap stop_wine EXIT
trap 'exit 130' INT TERM

fail() {
  echo "wine suites: $1"
  echo "0 1" > "$results/wine-build.count"
  exit 1
}

command -v x86_64-w64-mingw32-g++-posix >/dev/null || fail "MinGW-w64 (g++-mingw-w64-x86-64-posix) is not installed"
command -v wine >/dev/null || fail "wine is not installed"
rm -f "$results/wine-build.count" "$results/wine.xml"
mkdir -p "$top/build"

configure "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_DESKTOP=OFF -DORVO_TESTS=ON >"$top/build/mingw-configure.log" 2>&1 \
  || { cat "$top/build/mingw-configure.log"; fail "configure failed"; }
cmake "$build" >"$top/build/mingw-configure.log" 2>&1 || { cat "$top/build/mingw-configure.log"; fail "configure failed"; }

# Only what runs here: the executable, the test tunnel libraries and the suites of the chosen labels.
labels='wine|engine|runner'
tests=$(cd "$build" && ctest -N -L "$labels" | sed -n 's/^ *Test *#[0-9]*: *//p')
targets="orvo_vpn orvo_test_tunnel_dll orvo_test_tunnel_dll_no_entry orvo_test_planted_dwmapi"
for t in $tests; do targets="$targets test_$t"; done
# shellcheck disable=SC2086
nice cmake --build "$build" -j "$jobs" --target $targets || fail "build failed"

"$top/tests/windows/wine-run.sh" --setup || fail "could not prepare the Wine prefix"

cd "$build" && timeout 900 ctest -L "$labels" --output-on-failure --output-junit "$results/wine.xml"

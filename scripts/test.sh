#!/usr/bin/env bash
# Installs what is needed, builds and runs every suite: the native suites in the sanitizer build,
# a short pass of the fuzz targets, the Windows build under Wine, and (as root) the tunnel
# end-to-end suite, the package's install and purge, and the journey through the real window. Ends with one line "N passed, N failed, N skipped" over all of them.
set -uo pipefail
source "$(dirname "$0")/common.sh"

"$top/scripts/setup.sh" || { echo "setup failed"; exit 1; }

results="$top/build/results"
rm -rf "$results"
mkdir -p "$results"
status=0

# Native suites, once, under AddressSanitizer and UndefinedBehaviorSanitizer.
native="$top/build/test"
configure "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_SANITIZE=ON -DORVO_TESTS=ON
if cmake --build "$native" -j "$jobs"; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
  export LSAN_OPTIONS="suppressions=$top/tests/support/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  (cd "$native" && ctest --output-on-failure -j "$jobs" --output-junit "$results/native.xml") || status=1
else
  echo "native build failed"
  echo "0 1" > "$results/native-build.count"
  status=1
fi

# The fuzz targets, a short fixed pass each, in their own clang build (skipped without clang).
"$top/scripts/fuzz.sh" --ci "$results" || status=1

# The Windows build, run under Wine.
if [ -x "$top/scripts/test-wine.sh" ]; then
  "$top/scripts/test-wine.sh" "$results" || status=1
fi

# Root-only suites: a real systemd, polkit and WireGuard tunnel in namespaces.
if [ -x "$top/scripts/tunnel-e2e.sh" ]; then
  "$top/scripts/tunnel-e2e.sh" "$results" || status=1
fi

# The Debian package: built, installed on this machine with dpkg, started, purged (root only).
if ! "$top/scripts/package.sh" --check-host "$results"; then
  [ -e "$results/package.count" ] || echo "0 1" > "$results/package.count"
  status=1
fi

# The whole product through its real window, as a person uses it (root only).
if [ -x "$top/scripts/journey.sh" ]; then
  "$top/scripts/journey.sh" "$results" || status=1
fi

"$top/scripts/summary.sh" "$results" || status=1
exit $status

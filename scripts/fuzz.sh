#!/usr/bin/env bash
# The fuzz targets of tests/fuzz, built with clang into build/fuzz.
#   scripts/fuzz.sh TARGET|all SECONDS   builds, then runs one or every target for SECONDS each
#                                        (or until ORVO_FUZZ_MAX_RUNS inputs, when set)
#   scripts/fuzz.sh --ci RESULTS_DIR     builds, then runs every target for a fixed number of inputs
#                                        (ORVO_FUZZ_RUNS, 2000) and writes RESULTS_DIR/fuzz.xml;
#                                        without clang the pass is recorded as skipped
#   scripts/fuzz.sh --list               the target names
# New inputs a run finds go to build/fuzz/corpus/TARGET (the seeds in tests/fuzz/corpus stay as
# they are); a crash, leak or hang leaves its input in build/fuzz/artifacts.
set -uo pipefail
source "$(dirname "$0")/common.sh"

build="$top/build/fuzz"
seeds="$top/tests/fuzz/corpus"
dicts="$top/tests/fuzz/dict"
targets=(arguments standard_codec tunnel_channel wg_quick_config malware_bloom malware_indicators
  publication_index scam_rules scan_link backend_answers update_manifest devbackend_router)

usage() {
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}

have_clang() {
  command -v clang >/dev/null && command -v clang++ >/dev/null || return 1
  local probe
  probe=$(mktemp -d) || return 1
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' >"$probe/probe.cpp"
  clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null
  local found=$?
  rm -rf "$probe"
  return $found
}

build_targets() {
  # Its own build folder: the GCC builds are untouched.
  if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_FUZZ=ON \
      >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; return 1; }
  fi
  cmake --build "$build" -j "$jobs" --target orvo_fuzzers
}

# run_target NAME LIBFUZZER_OPTIONS…: one run over the seeds and the target's working corpus.
run_target() {
  local name=$1; shift
  local work="$build/corpus/$name"
  mkdir -p "$work" "$build/artifacts"
  local dict=()
  [ -f "$dicts/$name.dict" ] && dict=(-dict="$dicts/$name.dict")
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:allocator_may_return_null=1" \
  LSAN_OPTIONS="suppressions=$top/tests/support/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  QT_QPA_PLATFORM=offscreen \
    "$build/fuzz/fuzz_$name" -artifact_prefix="$build/artifacts/$name-" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "${dict[@]}" "$@" "$work" "$seeds/$name"
}

ci_pass() {
  local results=$1
  local runs=${ORVO_FUZZ_RUNS:-2000}
  local xml="$results/fuzz.xml"
  mkdir -p "$results" "$build/logs"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuite name=\"fuzz\">"
  } >"$xml.part"
  if ! have_clang; then
    echo "fuzz: skipped: clang with libFuzzer is not installed (scripts/setup.sh installs clang and libclang-rt-14-dev)"
    echo '  <testcase name="fuzz" classname="fuzz"><skipped message="clang with libFuzzer is not installed"/></testcase>' >>"$xml.part"
    echo '</testsuite>' >>"$xml.part"
    mv "$xml.part" "$xml"
    return 0
  fi
  local status=0
  if ! build_targets >"$build/logs/build.log" 2>&1; then
    tail -40 "$build/logs/build.log"
    echo '  <testcase name="fuzz-build" classname="fuzz"><failure message="the fuzz targets do not build"/></testcase>' >>"$xml.part"
    status=1
  else
    for name in "${targets[@]}"; do
      local log="$build/logs/$name.log"
      # A fresh working corpus each time, so the pass is the same on every machine.
      rm -rf "$build/corpus/$name"
      if run_target "$name" -runs="$runs" -seed=1 >"$log" 2>&1; then
        echo "fuzz $name: passed ($runs runs)"
        echo "  <testcase name=\"fuzz_$name\" classname=\"fuzz\"/>" >>"$xml.part"
      else
        echo "fuzz $name: FAILED (log: $log)"
        tail -30 "$log"
        echo "  <testcase name=\"fuzz_$name\" classname=\"fuzz\"><failure message=\"see $log\"/></testcase>" >>"$xml.part"
        status=1
      fi
    done
  fi
  echo '</testsuite>' >>"$xml.part"
  mv "$xml.part" "$xml"
  return $status
}

case "${1:-}" in
  --list) printf '%s\n' "${targets[@]}"; exit 0 ;;
  --ci) [ $# -eq 2 ] || usage; ci_pass "$2"; exit $? ;;
  ""|-h|--help) usage ;;
esac

[ $# -eq 2 ] || usage
which=$1
seconds=$2
if [ "$which" = all ]; then
  chosen=("${targets[@]}")
elif printf '%s\n' "${targets[@]}" | grep -qx "$which"; then
  chosen=("$which")
else
  echo "unknown target: $which (scripts/fuzz.sh --list)"
  exit 2
fi
have_clang || { echo "clang with libFuzzer is not installed (scripts/setup.sh installs it)"; exit 1; }
build_targets || exit 1
status=0
for name in "${chosen[@]}"; do
  echo "== $name, ${seconds}s"
  run_target "$name" -max_total_time="$seconds" ${ORVO_FUZZ_MAX_RUNS:+-runs="$ORVO_FUZZ_MAX_RUNS"} || status=1
done
exit $status

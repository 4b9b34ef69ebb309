#!/usr/bin/env bash
# The root-only tunnel suites: a real systemd, polkit, pkexec and WireGuard tunnel in namespaces.
#   scripts/tunnel-e2e.sh RESULTS_DIR
# Builds what it needs (in $ORVO_BUILD_DIR when set, else build/linux-tunnel), runs
# tests/tunnel_e2e/tunnel_e2e.sh and leaves RESULTS_DIR/tunnel-e2e.count ("<passed> <failed> <skipped>").
set -uo pipefail
source "$(dirname "$0")/common.sh"
results=${1:?usage: tunnel-e2e.sh RESULTS_DIR}

mkdir -p "$results"
# A suite that cannot run says why and counts every one of its checks as skipped.
skip() {
  local planned
  planned=$(sed -n 's/^PLANNED=\([0-9]*\)$/\1/p' "$top/tests/tunnel_e2e/tunnel_e2e.sh")
  echo "tunnel-e2e: skipped ${planned:-all} checks: $1"
  echo "0 0 ${planned:-1}" > "$results/tunnel-e2e.count"
  exit 0
}
[ "$(id -u)" -eq 0 ] || skip "needs root"
for tool in unshare nsenter setpriv systemd-escape wireguard-go wg ip pkexec curl jq bc; do
  command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done

build=${ORVO_BUILD_DIR:-$top/build/linux-tunnel}
configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_SANITIZE=ON -DORVO_TESTS=ON
if ! nice cmake --build "$build" -j "${ORVO_JOBS:-2}" --target orvo_vpn orvo_vpn_service orvo_tunnel_probe orvo-devbackend; then
  echo "tunnel-e2e: build failed"
  echo "0 1" > "$results/tunnel-e2e.count"
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/support/lsan.supp:print_suppressions=0}
# A few minutes at most, whatever hangs.
timeout --kill-after=20 300 "$top/tests/tunnel_e2e/tunnel_e2e.sh" "$build" "$results" 2>&1 | tee "$results/tunnel-e2e.log"
status=${PIPESTATUS[0]}
[ -s "$results/tunnel-e2e.count" ] || echo "0 1" > "$results/tunnel-e2e.count"
exit "$status"

#!/usr/bin/env bash
# The whole product end to end in a real window, as root: sign in, connect, browse through the tunnel,
# switch location, disconnect, threat protection, log out, and the service killed hard while connected.
#   scripts/journey.sh RESULTS_DIR
# Builds the shipped executable and library without sanitizers (in $ORVO_JOURNEY_BUILD when set, else
# build/package-build, the Debian package's build), runs tests/journey/journey.sh and leaves RESULTS_DIR/journey.count
# ("<passed> <failed> <skipped>"); screenshots, the contact sheet and the measured figures go to build/journey/.
# Not root or a tool missing: says why and counts every check of the journey as skipped.
set -uo pipefail
source "$(dirname "$0")/common.sh"
results=${1:?usage: journey.sh RESULTS_DIR}
mkdir -p "$results"

skip() {
  local planned
  planned=$(sed -n 's/^PLANNED=\([0-9]*\)$/\1/p' "$top/tests/journey/journey.sh")
  echo "journey: skipped ${planned:-all} checks: $*"
  echo "0 0 ${planned:-1}" > "$results/journey.count"
  exit 0
}
[ "$(id -u)" -eq 0 ] || skip "needs root"
for tool in unshare nsenter setpriv wireguard-go wg ip pkexec curl jq bc busybox Xvfb xdotool import montage \
            tcpdump pkill dbus-daemon gnome-keyring-daemon pkg-config; do
  command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
/usr/bin/python3 -c 'import pyatspi' 2> /dev/null || skip "python3-pyatspi is not installed (scripts/setup.sh installs it)"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed (scripts/setup.sh installs it)"

# What a user installs: the Debian package's build (scripts/package.sh), optimised, no sanitizers, no
# development overrides of the built-in settings; one folder serves both.
build=${ORVO_JOURNEY_BUILD:-$top/build/package-build}
configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_TESTS=OFF -DORVO_DEV_OVERRIDES=OFF
if ! nice cmake --build "$build" -j "${ORVO_JOBS:-2}" --target orvo_vpn orvo_vpn_service app orvo-devbackend; then
  echo "journey: build failed"
  echo "0 1" > "$results/journey.count"
  exit 1
fi
# The yardstick of the launch figure: an empty Qt window.
bare="$build/journey/bare_window"
mkdir -p "$build/journey"
if [ ! -x "$bare" ] || [ "$top/tests/journey/bare_window.cpp" -nt "$bare" ]; then
  # shellcheck disable=SC2046
  g++ -std=c++17 -O2 -fPIC -o "$bare" "$top/tests/journey/bare_window.cpp" $(pkg-config --cflags --libs Qt6Widgets) \
    || { echo "journey: the bare window did not build; no launch yardstick"; bare=""; }
fi

# A few minutes at most, whatever hangs.
timeout --kill-after=20 900 "$top/tests/journey/journey.sh" "$build" "$results" "$top/build/journey" $bare 2>&1 \
  | tee "$results/journey.log"
status=${PIPESTATUS[0]}
[ -s "$results/journey.count" ] || echo "0 1" > "$results/journey.count"
exit "$status"

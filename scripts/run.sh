#!/usr/bin/env bash
# Installs what is needed, builds the application and starts it against the local stand-in backend.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$top/scripts/setup.sh"
build="$top/build/app"
configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_TESTS=OFF
cmake --build "$build" -j "$jobs"

backend_pid=""
if [ -x "$build/devbackend/orvo-devbackend" ] && ! (exec 3<>/dev/tcp/127.0.0.1/54321) 2>/dev/null; then
  data="${ORVO_DEV_DATA:-$HOME/.local/share/orvo-devbackend}"
  mkdir -p "$data"
  "$build/devbackend/orvo-devbackend" --port 54321 --data "$data" --dev &
  backend_pid=$!
  trap '[ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null' EXIT
  for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/54321) 2>/dev/null && break; sleep 0.1; done
fi

"$build/orvo_vpn" "$@"

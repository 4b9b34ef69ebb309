#!/usr/bin/env bash
# Runs one Windows program under Wine in the prefix of the build tree it belongs to.
# WINEPREFIX may be set by the caller (scripts/test-wine.sh); otherwise it is found from the program's path.
set -u
program=$1; shift
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$program")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  export WINEPREFIX="$dir/wine-prefix"
fi
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=
exec timeout --kill-after=5 "${ORVO_WINE_TIMEOUT:-90}" wine "$program" "$@"

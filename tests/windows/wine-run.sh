#!/usr/bin/env bash
# Runs one Windows program under Wine in the prefix of the build tree it belongs to, bounded in time.
#   wine-run.sh PROGRAM [ARGS...]   (CTest's emulator for the MinGW build)
#   wine-run.sh --setup             (prepares the prefix named by WINEPREFIX and returns)
# WINEPREFIX may be set by the caller (scripts/test-wine.sh); otherwise it is found from the program's path.
set -u

export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No prompts to install Mono or Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=
unset WAYLAND_DISPLAY

# A prefix is made once: boot it, wait for its services, select the null graphics driver (no screen).
prepare_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/.orvo-ready" ] && exit 0
    timeout 300 wineboot -i >/dev/null 2>&1 || exit 1
    timeout 120 wineserver -w
    timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || exit 1
    timeout 60 wineserver -w
    touch "$WINEPREFIX/.orvo-ready"
  ) 9>"$WINEPREFIX.lock"
}

if [ "${1:-}" = --setup ]; then
  : "${WINEPREFIX:?set WINEPREFIX}"
  prepare_prefix
  exit $?
fi

program=$1; shift
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$program")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  export WINEPREFIX="$dir/wine-prefix"
fi
prepare_prefix || { echo "wine-run: could not prepare the Wine prefix $WINEPREFIX" >&2; exit 1; }
exec timeout --kill-after=5 "${ORVO_WINE_TIMEOUT:-90}" wine "$program" "$@"

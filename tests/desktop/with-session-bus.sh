#!/usr/bin/env bash
# Runs a suite inside a private D-Bus session bus, so it never reaches the desktop's own services.
# Without dbus-run-session the suite counts as skipped (exit 77).
set -u
if ! command -v dbus-run-session >/dev/null; then
  echo "skipped: dbus-run-session is not installed (scripts/setup.sh installs dbus)"
  exit 77
fi
exec dbus-run-session -- "$@"

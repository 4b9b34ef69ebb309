#!/usr/bin/env bash
# Registers the built application with the desktop for the current user: the launcher entry, its
# icon and the "raradad:" link scheme. Usage: packaging/register-desktop.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/app}" && pwd)
exe="$build/orvo_vpn"
[ -x "$exe" ] || { echo "no orvo_vpn in $build (build it first)" >&2; exit 1; }
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/256x256/apps"
mkdir -p "$apps" "$icons"
cp "$here/../assets/brand/orvo_badge.png" "$icons/orvo-vpn.png"
# The path may hold spaces: quote it as desktop entries expect.
sed "s|^Exec=orvo_vpn|Exec=\"$exe\"|" "$here/orvo-vpn.desktop" > "$apps/orvo-vpn.desktop"
if command -v update-desktop-database >/dev/null; then update-desktop-database "$apps" || true; fi
if command -v xdg-mime >/dev/null; then xdg-mime default orvo-vpn.desktop x-scheme-handler/raradad || true; fi
echo "registered $apps/orvo-vpn.desktop"

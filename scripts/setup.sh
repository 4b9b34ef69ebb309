#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests need.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
packages=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/packages.txt" | tr '\n' ' ')

missing=$(dpkg-query -W -f='${Package} ${Status}\n' $packages 2>/dev/null | awk '$4 != "installed" {print $1}' || true)
# dpkg-query names nothing for packages it has never heard of: compare counts too.
known=$(dpkg-query -W -f='${Package} ${Status}\n' $packages 2>/dev/null | awk '$4 == "installed"' | wc -l || true)
if [ -z "$missing" ] && [ "$known" -eq "$(echo $packages | wc -w)" ]; then
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends $packages

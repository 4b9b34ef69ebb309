#!/usr/bin/env bash
# Builds the Debian package into build/package/ (orvo-vpn_<version>-<build>_<arch>.deb and its file
# list), and with a check option installs it the way a user does and purges it again:
#   scripts/package.sh                          build the package
#   scripts/package.sh --check-host [results]   dpkg -i on this machine, file list, start, purge (CI)
#   scripts/package.sh --check-clean-root [results]
#                                               apt-get install into a clean Debian 12 root made by
#                                               debootstrap (cached in build/clean-root/base), start
#                                               the app there offscreen, purge, look for leftovers
# With a results folder the check leaves package.count ("passed failed") or a skipped JUnit file.
set -euo pipefail
source "$(dirname "$0")/common.sh"
mode=${1:-build}
results=${2:-}
build="$top/build/package-build"
out="$top/build/package"
jobs=${ORVO_JOBS:-2}

step_passed=0
step_failed=0
check() { # check NAME COMMAND…: one counted step
  local name=$1; shift
  if "$@"; then echo "package: ok: $name"; step_passed=$((step_passed + 1))
  else echo "package: FAILED: $name"; step_failed=$((step_failed + 1)); fi
}
report() {
  echo "package: $step_passed passed, $step_failed failed"
  if [ -n "$results" ]; then mkdir -p "$results"; echo "$step_passed $step_failed" > "$results/package.count"; fi
  [ "$step_failed" -eq 0 ]
}
skip() {
  echo "package: skipped: $1"
  if [ -n "$results" ]; then
    mkdir -p "$results"
    printf '<testsuite name="package"><testcase name="package" classname="package"><skipped message="%s"/></testcase></testsuite>\n' "$1" > "$results/package.xml"
  fi
  exit 0
}

build_package() {
  for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
  done
  configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_TESTS=OFF -DORVO_DEV_OVERRIDES=OFF
  cmake --build "$build" -j "$jobs" --target orvo_vpn orvo_vpn_service app
  rm -rf "$out"; mkdir -p "$out"
  (cd "$build" && cpack -G DEB -B "$out" >/dev/null)
  rm -rf "$out/_CPack_Packages"
  deb=$(ls "$out"/orvo-vpn_*.deb)
  # The paths the package installs, as dpkg -L lists them.
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^/$' | grep -v '^$' | sort > "$out/file-list.txt"
  dpkg-deb -f "$deb" Depends > "$out/depends.txt"
  echo "package: $deb ($(wc -l < "$out/file-list.txt") paths)"
}

# What a user needs from the package, by path.
contents_ok() {
  local list=$out/file-list.txt missing=0
  for path in /usr/bin/orvo_vpn /usr/lib/orvo-vpn/orvo_vpn /usr/lib/orvo-vpn/orvo_vpn_service /usr/lib/orvo-vpn/data/app.so \
              /usr/lib/orvo-vpn/data/assets/brand/orvo_badge.png /usr/lib/orvo-vpn/data/assets/malware/bloom_seed.bin \
              /usr/share/applications/orvo-vpn.desktop /usr/share/icons/hicolor/256x256/apps/orvo-vpn.png \
              /usr/share/polkit-1/actions/com.orvo.vpn.policy; do
    grep -qxF "$path" "$list" || { echo "  missing: $path"; missing=1; }
  done
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/orvo-vpn.desktop | grep -q '^MimeType=.*x-scheme-handler/raradad;' \
    || { echo "  the desktop entry does not claim raradad: links"; missing=1; }
  return $missing
}

# The files of the package that exist under ROOT (a chroot, or / for the host).
present_files() {
  local root=$1 path
  while read -r path; do [ -e "$root$path" ] || [ -L "$root$path" ] && echo "$path"; done < "$out/file-list.txt"
}
installed_matches() { # ROOT LISTING: dpkg -L of the installed package equals the .deb's list
  diff <(grep -v '^/\.$' "$2" | sed 's|/$||' | sort -u | grep -v '^$') <(sort -u "$out/file-list.txt")
}
nothing_left() { # ROOT: none of our files (beyond shared folders) nor the service's stay behind
  local root=$1 left
  # Shared folders (/usr/bin, /usr/share/…) stay; our own files and folders must not.
  left=$(present_files "$root" | while read -r p; do
    if [ -d "$root$p" ] && [ ! -L "$root$p" ] && [[ "$p" != *orvo* ]]; then continue; fi
    echo "$p"
  done)
  for p in /var/lib/raradad /usr/local/libexec/orvo-vpn /etc/polkit-1/rules.d/49-orvo-vpn-tunnel.rules; do
    [ -e "$root$p" ] && left="$left $p"
  done
  [ -z "${left// /}" ] || { echo "  left behind: $left"; return 1; }
}
starts_offscreen() { # RUN-PREFIX…: the installed program starts and keeps running offscreen
  local code=0
  "$@" /bin/sh -c 'rm -rf /tmp/dk-pkg-home && mkdir -p /tmp/dk-pkg-home/run && chmod 700 /tmp/dk-pkg-home/run &&
    HOME=/tmp/dk-pkg-home XDG_RUNTIME_DIR=/tmp/dk-pkg-home/run QT_QPA_PLATFORM=offscreen \
    timeout 15 /usr/bin/orvo_vpn > /tmp/dk-pkg-home/out.log 2>&1; code=$?;
    cat /tmp/dk-pkg-home/out.log; test -S /tmp/dk-pkg-home/run/orvo-vpn/instance || { echo "  no instance socket: the app did not start"; exit 1; };
    test $code -eq 124' || code=$?
  "$@" rm -rf /tmp/dk-pkg-home
  return $code
}

case "$mode" in
build)
  build_package
  cat "$out/file-list.txt"
  ;;
--check-host)
  [ "$(id -u)" -eq 0 ] || skip "installing on this machine needs root"
  # The purge removes the tunnel service; never a service this machine's own user set up.
  [ -e '/etc/systemd/system/WireGuardTunnel\x24RaraDAD.service' ] && skip "this machine has its own tunnel service installed"
  dpkg -s orvo-vpn >/dev/null 2>&1 && skip "orvo-vpn is already installed here"
  build_package
  check "the package holds the program, app.so, assets, desktop entry, icon and polkit action" contents_ok
  trap 'dpkg --purge orvo-vpn >/dev/null 2>&1 || true' EXIT
  check "dpkg -i" dpkg -i "$deb"
  check "the installed files are the package's" installed_matches / <(dpkg -L orvo-vpn)
  check "the installed program starts offscreen" starts_offscreen env
  check "dpkg --purge" dpkg --purge orvo-vpn
  check "nothing is left after the purge" nothing_left ""
  trap - EXIT
  report
  ;;
--check-clean-root)
  [ "$(id -u)" -eq 0 ] || skip "a clean root needs root"
  command -v debootstrap >/dev/null || skip "debootstrap is not installed"
  build_package
  check "the package holds the program, app.so, assets, desktop entry, icon and polkit action" contents_ok
  cache="$top/build/clean-root"
  base="$cache/base"
  if [ ! -x "$base/usr/bin/apt-get" ]; then
    rm -rf "$base"; mkdir -p "$cache"
    nice debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian
  fi
  root="$cache/dk-run"
  cleanup() {
    for m in "$root/proc" "$root/dev"; do mountpoint -q "$m" && umount -l "$m"; done
    rm -rf "$root"
  }
  trap cleanup EXIT
  cleanup
  cp -a "$base" "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  cp "$deb" "$root/tmp/"
  in_root() { chroot "$root" "$@"; }
  check "apt-get update" in_root apt-get update -qq
  check "apt-get install ./$(basename "$deb") pulls in what it needs" \
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")"
  check "the installed files are the package's" installed_matches "$root" <(in_root dpkg -L orvo-vpn)
  check "the installed program starts offscreen" starts_offscreen chroot "$root"
  check "apt-get purge" in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq orvo-vpn
  check "nothing is left after the purge" nothing_left "$root"
  report
  ;;
*)
  echo "usage: $0 [--check-host|--check-clean-root] [results folder]" >&2
  exit 2
  ;;
esac

#!/bin/bash
# PID 1 of a root-only suite's throw-away machine (fresh pid/mount/uts/ipc/net/cgroup namespaces): a
# copy-on-write root over the host's "/" (writes land in a tmpfs, never on the host), the kernel's file
# systems, then systemd with a target that starts only what the suite needs.
#   machine_init.sh <state dir> <machine name> [sanitizer-build]
# The name labels the machine's mounts, target and host name. "sanitizer-build": the suite's programs
# are built with AddressSanitizer.
set -euo pipefail
STATE=$1
NAME=$2
SANITIZER=${3:-}
CT=$STATE/ct
mount --make-rprivate /
mkdir -p "$CT"
mount -t tmpfs -o mode=755 "$NAME-ct" "$CT"
mkdir -p "$CT/upper" "$CT/work" "$CT/root"
mount -t overlay "$NAME-root" -o "lowerdir=/,upperdir=$CT/upper,workdir=$CT/work" "$CT/root"
R=$CT/root
mount -t proc -o nosuid,nodev,noexec proc "$R/proc"
for p in sys sysrq-trigger; do
  [ -e "$R/proc/$p" ] || continue
  mount --bind "$R/proc/$p" "$R/proc/$p"
  mount -o remount,bind,ro "$R/proc/$p"
done
# The network's settings belong to the machine's own network namespace: writable, as on a real system.
mount --bind "$R/proc/sys/net" "$R/proc/sys/net"
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$R/sys"
mount -t cgroup2 -o nosuid,nodev,noexec cgroup2 "$R/sys/fs/cgroup"
mount -t tmpfs -o mode=755,nosuid,size=4m "$NAME-dev" "$R/dev"
for n in null zero full random urandom tty; do touch "$R/dev/$n"; mount --bind "/dev/$n" "$R/dev/$n"; done
mkdir -p "$R/dev/net" "$R/dev/pts" "$R/dev/shm"
touch "$R/dev/net/tun"; mount --bind /dev/net/tun "$R/dev/net/tun"   # wireguard-go's interface
mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$R/dev/pts"
ln -s pts/ptmx "$R/dev/ptmx"; ln -s /proc/self/fd "$R/dev/fd"
ln -s /proc/self/fd/0 "$R/dev/stdin"; ln -s /proc/self/fd/1 "$R/dev/stdout"; ln -s /proc/self/fd/2 "$R/dev/stderr"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$R/dev/shm"
touch "$R/dev/console"; mount --bind "$STATE/console.log" "$R/dev/console"
mount -t tmpfs -o mode=755,nosuid,nodev tmpfs "$R/run"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$R/tmp"

mkdir -p "$R/etc/systemd/system"
cat > "$R/etc/systemd/system/$NAME.target" <<UNIT
[Unit]
Description=$NAME (sysinit and sockets only)
Requires=sysinit.target sockets.target
After=sysinit.target sockets.target
AllowIsolate=yes
UNIT
# systemd-sysctl runs: the tunnel must work with the system's own defaults.
for u in systemd-timesyncd.service systemd-modules-load.service \
         systemd-binfmt.service proc-sys-fs-binfmt_misc.automount; do
  ln -sf /dev/null "$R/etc/systemd/system/$u"
done
# Whatever the host has installed stays out of the suite's way.
rm -f "$R"/etc/polkit-1/rules.d/*orvo* "$R"/etc/systemd/system/WireGuardTunnel*.service
rm -rf "$R"/etc/systemd/system/WireGuardTunnel*.d "$R/var/lib/raradad" "$R/usr/local/libexec/orvo-vpn"
# A sanitizer build's leak check stops the process's threads with ptrace, which the unit's system call
# filter refuses, so in such a machine the service runs without it.
if [ "$SANITIZER" = sanitizer-build ]; then
  mkdir -p "$R/etc/systemd/system/WireGuardTunnel\\x24RaraDAD.service.d"
  printf '[Service]\nEnvironment=ASAN_OPTIONS=detect_leaks=0\n' \
    > "$R/etc/systemd/system/WireGuardTunnel\\x24RaraDAD.service.d/sanitizer.conf"
fi
echo "$NAME" > "$R/etc/hostname"
: > "$R/etc/machine-id"
cd "$R"; mkdir -p .oldroot; pivot_root . .oldroot; umount -l /.oldroot; rmdir /.oldroot
exec env -i container="$NAME" /lib/systemd/systemd --unit="$NAME.target" --show-status=no

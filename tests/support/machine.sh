# Sourced by the root-only suites: one throw-away machine (machine_init.sh: systemd in namespaces over
# a copy-on-write root) in a cgroup of its own. The suite sets CG and STATE and defines ok and bad;
# machine_boot sets UPID (the unshare process) and CPID (the machine's systemd).
MACHINE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Runs a command inside the machine.
cx() { ( echo $BASHPID > "$CG/cgroup.procs" 2>/dev/null; exec nsenter -t "$CPID" -m -u -i -n -p -C "$@" ); }

# machine_boot NAME [sanitizer-build]: boots the machine and waits until systemd is up.
machine_boot() {
  mkdir "$CG" || { bad "cgroup $CG"; return 1; }
  ( echo $BASHPID > "$CG/cgroup.procs"
    exec unshare --kill-child --pid --fork --mount --uts --ipc --net --cgroup --propagation private \
      setpriv --bounding-set -sys_module,-sys_time,-sys_boot,-sys_rawio,-wake_alarm,-block_suspend,-syslog,-mac_admin,-mac_override \
      "$MACHINE_DIR/machine_init.sh" "$STATE" "$@" ) > "$STATE/unshare.log" 2>&1 < /dev/null &
  UPID=$!
  for _ in $(seq 1 200); do CPID=$(tr -d ' ' < /proc/$UPID/task/$UPID/children 2>/dev/null); [ -n "$CPID" ] && break; sleep 0.02; done
  for _ in $(seq 1 500); do [ "$(cat /proc/$CPID/comm 2>/dev/null)" = systemd ] && break; sleep 0.02; done
  [ "$(cat /proc/$CPID/comm 2>/dev/null)" = systemd ] || { bad "machine did not boot: $(cat "$STATE/unshare.log")"; return 1; }
  local state=""
  for _ in $(seq 1 100); do
    state=$(cx timeout 30 systemctl is-system-running --wait 2>/dev/null); case $state in running|degraded) break;; esac; sleep 0.1
  done
  case $state in running|degraded) ok "systemd booted in namespaces ($state)";; *) bad "boot state '$state'"; return 1;; esac
}

# After the machine's power-off: whatever of it is still alive goes at once, then its cgroups; nothing
# of it may stay on the host.
machine_remove() {
  [ -e "$CG/cgroup.kill" ] && echo 1 > "$CG/cgroup.kill" 2>/dev/null
  for _ in $(seq 1 200); do
    [ -d "$CG" ] || break
    find "$CG" -depth -type d -exec rmdir {} \; 2>/dev/null
    [ -d "$CG" ] && sleep 0.05
  done
  [ -d "$CG" ] && bad "teardown: cgroup $CG left behind"
  grep -q " $STATE/ct" /proc/self/mountinfo && bad "teardown: a mount of the machine is left on the host"
  return 0
}

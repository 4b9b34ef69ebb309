#!/usr/bin/env bash
# The tunnel service body in network namespaces of its own, against a real WireGuard peer:
# the kill switch holds traffic back when the tunnel dies and lets it flow after the stop, a stale
# table is cleared at start, an IPv4-only full tunnel gets its IPv6 leak guard, and the status
# line carries the handshake and a failed start's reason. Root only; the host's own network,
# nftables and /run are never touched (each process runs in a private mount namespace).
# Usage: kill_switch_netns.sh SERVICE_PROGRAM (orvo_vpn_service or orvo_vpn)   Exit 77: cannot run here.
set -uo pipefail

program=${1:?usage: kill_switch_netns.sh SERVICE_PROGRAM}
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root"
for tool in ip nft wg wireguard-go unshare python3 busybox; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

tag=ng$$
cli=${tag}-cli
out=${tag}-out
work=$(mktemp -d /tmp/ng-killswitch.XXXXXX)
pids=()
failures=0
passes=0

cleanup() {
  [ -s "$work/server.pid" ] && kill -9 "$(cat "$work/server.pid")" 2>/dev/null
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  ip netns delete "$cli" 2>/dev/null
  ip netns delete "$out" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

check() { # check NAME COMMAND…
  local name=$1; shift
  if "$@"; then passes=$((passes + 1)); echo "ok   $name"
  else failures=$((failures + 1)); echo "FAIL $name"; fi
}
in_cli() { ip netns exec "$cli" "$@"; }
in_out() { ip netns exec "$out" "$@"; }
wait_for() { # wait_for SECONDS COMMAND…
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -ge $deadline ] && return 1; sleep 0.2; done
}

# Underlay: cli 10.201.0.1 <-> out 10.201.0.2; the "outside" host 198.18.0.1 lives in out.
ip netns add "$cli" || skip "cannot create network namespaces"
ip netns add "$out"
ip link add "${tag}a" type veth peer name "${tag}b" || skip "cannot create veth pairs"
ip link set "${tag}a" netns "$cli"
ip link set "${tag}b" netns "$out"
in_cli ip link set lo up
in_out ip link set lo up
in_cli ip address add 10.201.0.1/24 dev "${tag}a"
in_out ip address add 10.201.0.2/24 dev "${tag}b"
in_cli ip link set "${tag}a" up
in_out ip link set "${tag}b" up
in_cli ip route add default via 10.201.0.2
in_out ip address add 198.18.0.1/32 dev lo
in_cli ip -6 address add fd51:6e67::1/64 dev "${tag}a" nodad
in_out ip -6 address add fd51:6e67::2/64 dev "${tag}b" nodad
in_cli ip -6 route add default via fd51:6e67::2

client_key=$(wg genkey); client_pub=$(echo "$client_key" | wg pubkey)
server_key=$(wg genkey); server_pub=$(echo "$server_key" | wg pubkey)

# The peer: wireguard-go in out, with a control socket folder of its own.
cat > "$work/server.conf" <<CONF
[Interface]
PrivateKey = $server_key
ListenPort = 51820

[Peer]
PublicKey = $client_pub
AllowedIPs = 10.202.0.2/32
CONF
ip netns exec "$out" unshare -m sh -c "mount -t tmpfs ng-run /run && \
  WG_I_PREFER_BUGGY_USERSPACE_TO_POLISHED_KMOD=1 wireguard-go -f ${tag}wg >/dev/null 2>&1 & echo \$! > $work/server.pid; \
  for i in \$(seq 50); do [ -S /run/wireguard/${tag}wg.sock ] && break; sleep 0.1; done; \
  wg setconf ${tag}wg $work/server.conf && ip address add 10.202.0.1/24 dev ${tag}wg && \
  ip link set ${tag}wg up && touch $work/server.ready; wait" &
pids+=($!)
wait_for 10 test -e "$work/server.ready" || { echo "FAIL the WireGuard peer did not come up"; exit 1; }

# A listener for the service's sd_notify lines, as systemd would take them.
cat > "$work/notify.py" <<'PY'
import os, socket, sys
sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
sock.bind(sys.argv[1])
with open(sys.argv[2], "a", buffering=1) as log:
    while True:
        data, fds, _, _ = socket.recv_fds(sock, 4096, 8)
        for fd in fds:
            os.close(fd)  # answers a barrier
        log.write(data.decode(errors="replace").replace("\n", " ; ") + "\n")
PY
python3 "$work/notify.py" "$work/notify.sock" "$work/notify.log" &
pids+=($!)
wait_for 5 test -S "$work/notify.sock"

write_config() { # write_config NAME KILL_SWITCH(0|1)
  {
    [ "$2" = 1 ] && echo "#@KillSwitch = on"
    cat <<CONF
[Interface]
PrivateKey = $client_key
Address = 10.202.0.2/32

[Peer]
PublicKey = $server_pub
Endpoint = 10.201.0.2:51820
AllowedIPs = 0.0.0.0/0
PersistentKeepalive = 1
CONF
  } > "$work/$1.conf"
  chmod 600 "$work/$1.conf"
}

service=
start_service() { # start_service CONFIG
  : > "$work/notify.log"
  # Started as one exec chain, so $! is the service process itself.
  ip netns exec "$cli" unshare -m sh -c "mount -t tmpfs ng-run /run && \
    NOTIFY_SOCKET=$work/notify.sock exec $program /service $work/$1.conf" >"$work/service.log" 2>&1 &
  service=$!
  pids+=($service)
}
tunnel_up() { in_cli ip link show RaraDAD >/dev/null 2>&1 && grep -q "READY=1" "$work/notify.log"; }
tunnel_gone() { ! in_cli ip link show RaraDAD >/dev/null 2>&1; }
guard_table() { in_cli nft list table inet orvo_vpn_guard >/dev/null 2>&1; }
reaches_outside() { in_cli busybox ping -c 1 -W 1 198.18.0.1 >/dev/null 2>&1; }
stop_service() { kill -TERM "$service" 2>/dev/null; wait "$service" 2>/dev/null; }
kill_wireguard_go() { # the tunnel dies under the service, as a crash of wireguard-go would do it
  local child
  child=$(pgrep -P "$service" -x wireguard-go)
  [ -n "$child" ] && kill -9 $child
}
handshake_reported() { grep -Eq "handshake=[1-9][0-9]* kill-switch=$1" "$work/notify.log"; }

check "the outside host answers before any tunnel" reaches_outside
check "IPv6 leaves through the local router before any tunnel" sh -c \
  "ip netns exec $cli ip -6 route get 2001:db8::1 | grep -q 'via fd51:6e67::2'"

# --- kill switch on -----------------------------------------------------------------------------
write_config armed 1
start_service armed
check "the tunnel comes up with the kill switch" wait_for 15 tunnel_up
check "the kill switch table is in place while connected" guard_table
check "traffic flows through the tunnel while connected" wait_for 5 reaches_outside
check "the peer sees the client's tunnel address" wait_for 5 sh -c \
  "ip netns exec $out busybox ping -c 1 -W 1 10.202.0.2 >/dev/null 2>&1"
check "the status line reports a handshake and the armed kill switch" wait_for 12 handshake_reported on
check "IPv6 has an unreachable default in the tunnel table" sh -c \
  "ip netns exec $cli ip -6 route show table 21060 | grep -q '^unreachable default'"
ipv6_refused() {
  local answer
  answer=$(in_cli ip -6 route get 2001:db8::1 2>&1)
  echo "$answer" | grep -Eq 'unreachable|No route to host' && return 0
  echo "     ip -6 route get: $answer"; in_cli ip -6 rule; return 1
}
check "IPv6 to anywhere outside is refused, not leaked" ipv6_refused
check "the kill switch keeps the local network out too" sh -c \
  "! ip netns exec $cli busybox ping -6 -c 1 -W 1 fd51:6e67::2 >/dev/null 2>&1"

kill_wireguard_go
check "the tunnel interface is gone after wireguard-go died" wait_for 5 tunnel_gone
check "the service holds on with the kill switch" sh -c "kill -0 $service"
check "the status line says the kill switch blocks" wait_for 5 sh -c \
  "grep -q 'kill-switch=blocking tunnel=dropped' $work/notify.log"
check "the route to the outside host is the plain one again" sh -c \
  "ip netns exec $cli ip route get 198.18.0.1 | grep -q 'via 10.201.0.2'"
check "a packet to the outside host is dropped" sh -c "! ip netns exec $cli busybox ping -c 2 -W 1 198.18.0.1 >/dev/null 2>&1"
check "the drop counter counted it" sh -c \
  "ip netns exec $cli nft list table inet orvo_vpn_guard | grep -Eq 'counter packets [1-9]'"
check "loopback still works while blocked" sh -c "ip netns exec $cli busybox ping -c 1 -W 1 127.0.0.1 >/dev/null 2>&1"

stop_service
check "the kill switch table is removed by the stop" sh -c "! ip netns exec $cli nft list table inet orvo_vpn_guard >/dev/null 2>&1"
check "the IPv6 guard is removed by the stop" sh -c \
  "[ -z \"\$(ip netns exec $cli ip -6 route show table 21060 2>/dev/null)\" ]"
check "traffic flows again after the disconnect" wait_for 5 reaches_outside

# --- a table left by a crashed run is cleared when the service starts -----------------------------
in_cli nft -f - <<'NFT'
table inet orvo_vpn_guard {
  chain output { type filter hook output priority filter; policy drop; oifname "lo" accept; }
}
NFT
check "the stale table blocks (test set-up)" sh -c "! ip netns exec $cli busybox ping -c 1 -W 1 198.18.0.1 >/dev/null 2>&1"
write_config plain 0
start_service plain
check "the tunnel comes up without the kill switch" wait_for 15 tunnel_up
check "the stale table is gone" sh -c "! ip netns exec $cli nft list table inet orvo_vpn_guard >/dev/null 2>&1"
check "the status line reports the kill switch off" wait_for 12 handshake_reported off
check "IPv6 beside the tunnel is refused without the kill switch too" ipv6_refused
check "the local IPv6 network stays reachable" sh -c \
  "ip netns exec $cli busybox ping -6 -c 1 -W 1 fd51:6e67::2 >/dev/null 2>&1"

# --- without the kill switch a dead tunnel ends the service and blocks nothing ---------------------
kill_wireguard_go
check "the service ends when the tunnel dies" wait_for 8 sh -c "! kill -0 $service 2>/dev/null"
check "traffic flows after the tunnel died without the kill switch" wait_for 5 reaches_outside

# --- a failed start says why in the status line -----------------------------------------------------
printf '[Interface]\nPrivateKey = not-a-key\n' > "$work/broken.conf"
chmod 600 "$work/broken.conf"
start_service broken
wait "$service" 2>/dev/null
check "a rejected config's reason is in the status line" sh -c \
  "grep -q 'STATUS=Failed: the config was rejected' $work/notify.log"
check "the reason never quotes the config" sh -c "! grep -q 'not-a-key' $work/notify.log"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]

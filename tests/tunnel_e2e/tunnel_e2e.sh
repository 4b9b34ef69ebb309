#!/bin/bash
# The tunnel on Linux end to end, as root: a throw-away systemd with polkit and pkexec in fresh
# namespaces over a copy-on-write root, unprivileged users driving the real tunnel channel, and a
# wireguard-go server in a network namespace of its own whose peers come from the dev backend.
# Nothing reaches the host's /etc, systemd or network; everything is removed on every path.
#   tunnel_e2e.sh <build dir> <results dir>
# Writes <results dir>/tunnel-e2e.count ("<passed> <failed> <skipped>") and tunnel-e2e.log; exit 0 = all
# passed. ORVO_E2E_PREFIX names the state folder and the cgroup (several runs may share a host).
set -uo pipefail
# Every check this suite makes when it runs to the end; a run that makes fewer fails, and a run that
# cannot start reports them as skipped.
PLANNED=85
BUILD=$(cd "$1" && pwd)
RESULTS=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$RESULTS"
PREFIX=${ORVO_E2E_PREFIX:-orvo-tunnel-e2e}
STATE=$(mktemp -d "/tmp/$PREFIX.XXXXXX")
chmod 755 "$STATE"
: > "$STATE/console.log"

T0=$EPOCHREALTIME
log() { printf '[%6.2fs] %s\n' "$(bc <<<"$EPOCHREALTIME - $T0")" "$*"; }
PASS=0 FAIL=0 DONE=0
ok()  { PASS=$((PASS + 1)); log "PASS: $*"; }
bad() { FAIL=$((FAIL + 1)); log "FAIL: $*"; }
check() { local name=$1; shift; if "$@"; then ok "$name"; else bad "$name"; fi; }

UNIT='WireGuardTunnel\x24RaraDAD.service'
IFACE=RaraDAD
OPT=/opt/orvo-e2e
CG2=$(findmnt -n -t cgroup2 -o TARGET | head -1)
CG=$CG2/$PREFIX.${STATE##*.}
UPID="" CPID="" BACKEND_PID="" WGSRV_PID="" HTTP_PID=""

teardown() {
  set +e
  trap - EXIT INT TERM
  if [ -n "$CPID" ] && kill -0 "$CPID" 2>/dev/null; then
    cx journalctl --no-pager -o short-monotonic > "$STATE/journal.txt" 2>&1
    cx pkill -KILL -f 'http.server 8080|wireguard-go -f orvosrv'   # not units: systemd would wait for them
    kill -s RTMIN+4 "$CPID"                      # poweroff: stops the tunnel unit and everything else
    for _ in $(seq 1 200); do kill -0 "$UPID" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$CPID" 2>/dev/null && kill -KILL "$CPID"
  fi
  if [ -n "$UPID" ] && kill -0 "$UPID" 2>/dev/null; then kill -KILL "$UPID"; fi
  [ -n "$UPID" ] && wait "$UPID" 2>/dev/null
  for pid in $WGSRV_PID $HTTP_PID; do kill -KILL "$pid" 2>/dev/null; done
  if [ -n "$BACKEND_PID" ]; then kill -TERM "$BACKEND_PID" 2>/dev/null; wait "$BACKEND_PID" 2>/dev/null; fi
  machine_remove
  cp "$STATE"/journal.txt "$STATE"/backend.log "$RESULTS"/ 2>/dev/null
  [ "$DONE" -eq 1 ] || bad "the suites did not run to the end"
  local skipped=$((PLANNED - PASS - FAIL))
  [ "$skipped" -lt 0 ] && skipped=0
  [ "$DONE" -eq 1 ] && [ "$skipped" -ne 0 ] && bad "ran $((PASS + FAIL)) checks, $PLANNED planned" && skipped=0
  echo "$PASS $FAIL $skipped" > "$RESULTS/tunnel-e2e.count"
  log "result: $PASS passed, $FAIL failed"
  rm -rf "$STATE"
  [ "$FAIL" -eq 0 ]
  exit $?
}
trap teardown EXIT
trap 'exit 130' INT TERM

source "$HERE/../support/machine.sh"
asuser() { local u=$1; shift; cx setpriv --reuid="$u" --regid="$u" --init-groups env -i PATH=/usr/bin:/bin \
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" "$@"; }
inpeer() { cx ip netns exec orvo-peer "$@"; }
pings() { cx busybox ping -c1 -W2 -q "$1" > /dev/null 2>&1; }
wait_until() { local limit=$1; shift; local end; end=$(bc <<<"$EPOCHREALTIME + $limit")
  until "$@"; do [ "$(bc <<<"$EPOCHREALTIME > $end")" = 1 ] && return 1; sleep 0.05; done; }

for f in orvo_vpn orvo_vpn_service tunnel_e2e/orvo_tunnel_probe devbackend/orvo-devbackend; do
  [ -x "$BUILD/$f" ] || { bad "missing $BUILD/$f"; exit 1; }
done

# ------------------------------------------------------------------ the stand-in backend (loopback)
mkdir -p "$STATE/backend"
"$BUILD/devbackend/orvo-devbackend" --port 0 --data "$STATE/backend" --dev > "$STATE/backend.out" 2> "$STATE/backend.log" &
BACKEND_PID=$!
wait_until 15 grep -q '^dev_token:' "$STATE/backend.out" || { bad "dev backend did not start"; exit 1; }
BASE=$(sed -n 's/^base_url: //p' "$STATE/backend.out")
ANON=$(sed -n 's/^anon_key: //p' "$STATE/backend.out")
DEV_TOKEN=$(sed -n 's/^dev_token: //p' "$STATE/backend.out")
api() { local method=$1 path=$2 body=${3:-}; shift 3
  curl -sS --max-time 10 -X "$method" "$BASE$path" -H "apikey: $ANON" -H "X-Dev-Token: $DEV_TOKEN" \
    -H 'Content-Type: application/json' "$@" ${body:+-d "$body"}; }
TOKEN=$(api POST '/auth/v1/token?grant_type=password' '{"email":"demo@orvo.example","password":"orvo-demo-password"}' | jq -r '.access_token // empty')
[ -n "$TOKEN" ] && ok "signed in to the dev backend" || { bad "sign-in to the dev backend"; exit 1; }

SRV_KEY=$(wg genkey); SRV_PUB=$(wg pubkey <<<"$SRV_KEY")
R=$(api POST /_dev/servers "{\"country_code\":\"GB\",\"endpoint\":\"192.0.2.1:51820\",\"public_key\":\"$SRV_PUB\",
  \"address_pool\":\"10.201.0.0/24\",\"dns\":\"10.201.0.1\",\"allowed_ips\":\"0.0.0.0/0\",\"persistent_keepalive\":25}" -o /dev/null -w '%{http_code}')
[[ $R == 2* ]] && ok "our WireGuard server is the server of GB" || { bad "register the server (HTTP $R)"; exit 1; }

# ------------------------------------------------------------------ boot the machine
machine_boot orvo-e2e sanitizer-build || exit 1

# users: A and B install, C never does, D is refused by the authentication
declare -A UID_OF=([A]=61001 [B]=61002 [C]=61003 [D]=61004)
for u in A B C D; do cx useradd -M -N -u "${UID_OF[$u]}" "orvo$(tr A-Z a-z <<<"$u")" || bad "useradd $u"; done
cx install -d -m 755 $OPT $OPT/www
# Streamed in: the host's build folder may be on a mount the machine does not see.
for f in orvo_vpn orvo_vpn_service tunnel_e2e/orvo_tunnel_probe; do
  cx sh -c "cat > $OPT/${f##*/}; chmod 755 $OPT/${f##*/}" < "$BUILD/$f"
done
cx sh -c "echo 'through the tunnel' > $OPT/www/hello.txt"
# The authentication a user would type a password into: granted to A and B, refused for D.
cx sh -c 'cat > /etc/polkit-1/rules.d/10-orvo-e2e.rules' <<EOF
polkit.addRule(function(action, subject) {
    if (action.id != "org.freedesktop.policykit.exec" || action.lookup("program") != "$OPT/orvo_vpn_service")
        return polkit.Result.NOT_HANDLED;
    if (subject.user == "orvoa" || subject.user == "orvob") return polkit.Result.YES;
    if (subject.user == "orvod") return polkit.Result.NO;
    return polkit.Result.NOT_HANDLED;
});
EOF
# resolvconf cannot be installed without changing the host's /etc/resolv.conf: this one records its calls,
# in the folder the real one writes (the only part of /run the service may write besides its own).
cx install -d -m 755 /run/resolvconf
cx sh -c 'cat > /usr/sbin/resolvconf; chmod 755 /usr/sbin/resolvconf' <<'EOF'
#!/bin/sh
{ echo "resolvconf $*"; [ "$1" = -a ] && cat; } >> /run/resolvconf/orvo-e2e.log
EOF

# ------------------------------------------------------------------ the peer: its own namespace
cx ip link set lo up
cx ip netns add orvo-peer
cx ip link add veth-cli type veth peer name veth-srv
cx ip link set veth-srv netns orvo-peer
cx ip addr add 10.200.0.2/24 dev veth-cli; cx ip link set veth-cli up
inpeer ip link set lo up; inpeer ip addr add 10.200.0.1/24 dev veth-srv; inpeer ip link set veth-srv up
# The endpoint and a far host sit behind the client's default route, as on a real network: the
# endpoint stays reachable through a full tunnel only if the policy routing works.
inpeer ip addr add 192.0.2.1/32 dev lo; inpeer ip addr add 198.18.0.1/32 dev lo
cx ip route add default via 10.200.0.1
inpeer sysctl -qw net.ipv4.ip_forward=0 2>/dev/null
wait_until 5 pings 192.0.2.1 || bad "veth between client and peer"

cx ip netns exec orvo-peer wireguard-go -f orvosrv > "$STATE/wg-server.log" 2>&1 &
WGSRV_PID=$!
wait_until 5 cx test -S /run/wireguard/orvosrv.sock || { bad "server wireguard-go did not start"; exit 1; }
printf '[Interface]\nPrivateKey = %s\nListenPort = 51820\n' "$SRV_KEY" | inpeer wg setconf orvosrv /dev/stdin
inpeer ip addr add 10.201.0.1/24 dev orvosrv; inpeer ip link set orvosrv up
cx ip netns exec orvo-peer /usr/bin/python3 -m http.server 8080 --bind 0.0.0.0 --directory $OPT/www >> "$STATE/http.log" 2>&1 &
HTTP_PID=$!
wait_until 5 cx sh -c 'ip netns exec orvo-peer ss -Htln | grep -q ":8080 "' || bad "http server in the peer namespace"
ok "peer namespace up: wireguard-go server, http server"

# ------------------------------------------------------------------ helpers of the suites
# A fresh config from get-vpn-config for user $1; the server learns the issued peer from the backend.
new_config() { local u=$1 out=/tmp/cfg-$1-${EPOCHREALTIME/./}.conf
  api POST /functions/v1/get-vpn-config '{"country_code":"GB"}' -H "Authorization: Bearer $TOKEN" \
    | jq -r '.wg_quick_config // empty' | cx sh -c "cat > $out; chown ${UID_OF[$u]} $out; chmod 600 $out"
  curl -sS --max-time 10 "$BASE/_dev/peers?country=GB&format=wg" -H "apikey: $ANON" -H "X-Dev-Token: $DEV_TOKEN" | inpeer wg addconf orvosrv /dev/stdin
  echo "$out"; }
PROBE_OUT=""
probe() { local u=$1; shift; PROBE_OUT=$(asuser "${UID_OF[$u]}" timeout 180 $OPT/orvo_tunnel_probe --exe $OPT/orvo_vpn_service "$@" 2>&1); local rc=$?
  printf '%s\n' "$PROBE_OUT" | sed 's/^/      probe: /'; return $rc; }
ms_of() { sed -n "s/^stage $1 after \([0-9]*\) ms/\1/p" <<<"$PROBE_OUT"; }
pkexec_runs() { cx journalctl -q --no-pager -o cat | grep -c "Executing command .*COMMAND=$OPT/orvo_vpn_service /tunnel-install"; }
stage_is() { probe "$1" stage > /dev/null; [ "$PROBE_OUT" = "stage $2" ]; }
rule_user() { cx sed -n 's/.*subject.user == "\([^"]*\)".*/\1/p' /etc/polkit-1/rules.d/49-orvo-vpn-tunnel.rules 2>/dev/null; }
starts_refused() { local out; out=$(asuser "$1" busctl call org.freedesktop.systemd1 /org/freedesktop/systemd1 \
  org.freedesktop.systemd1.Manager StartUnit ss "$UNIT" replace 2>&1); [ $? -ne 0 ] && grep -qiE 'denied|authenticat|authoriz' <<<"$out"; }
iface_gone() { ! cx ip link show "$IFACE" > /dev/null 2>&1; }
iface_up() { cx ip link show "$IFACE" > /dev/null 2>&1; }
rules_gone() { ! cx ip -4 rule show | grep -qE '^2106[01]:'; }
table_empty() { [ -z "$(cx ip -4 route show table 21060 2>/dev/null)" ]; }
no_client_wg() { ! cx pgrep -f "wireguard-go -f $IFACE" > /dev/null; }
all_clean() { iface_gone && rules_gone && table_empty && no_client_wg; }
routed_into_tunnel() { cx ip route get 198.18.0.1 | grep -q "dev $IFACE"; }
runs_the_copy() { local unit; unit=$(cx systemctl cat "$UNIT") &&
  grep -q '^ExecStart="/usr/local/libexec/orvo-vpn/orvo_vpn_service" /service' <<<"$unit"; }
config_as_received() { [ "$(cx stat -c '%u %a' /var/lib/raradad/RaraDAD.conf)" = "${UID_OF[$1]} 600" ] &&
  cx cmp -s "$2" /var/lib/raradad/RaraDAD.conf; }
folder_for_user_only() { local acl; acl=$(cx getfacl -pn /var/lib/raradad 2>/dev/null)
  grep -qx "user:${UID_OF[$1]}:rwx" <<<"$acl" && grep -qx 'other::---' <<<"$acl" && grep -qx 'group::---' <<<"$acl"; }
cannot_list_data() { ! asuser "${UID_OF[$1]}" ls /var/lib/raradad > /dev/null 2>&1; }
uninstalled() { [ "$(cx systemctl show -p LoadState --value "$UNIT")" = not-found ] &&
  ! cx test -e /etc/polkit-1/rules.d/49-orvo-vpn-tunnel.rules && ! cx test -e /usr/local/libexec/orvo-vpn &&
  config_gone; }
no_qt_in_service() { local libs; libs=$(cx ldd /usr/local/libexec/orvo-vpn/orvo_vpn_service) && ! grep -qE 'libQt6|libGL' <<<"$libs"; }
SRC_VALID_MARK=/proc/sys/net/ipv4/conf/all/src_valid_mark
MARK_BEFORE=$(cx cat $SRC_VALID_MARK)
mark_restored() { [ "$(cx cat $SRC_VALID_MARK)" = "$MARK_BEFORE" ]; }
config_gone() { ! cx test -e /var/lib/raradad/RaraDAD.conf; }
CONNECT_MS=() DISCONNECT_MS=() FIRST_CONNECT_MS=()

connected_checks() { local label=$1
  check "$label: stage connected" stage_is A connected
  check "$label: ping through the tunnel" pings 10.201.0.1
  check "$label: all traffic routed into the tunnel" routed_into_tunnel
  check "$label: the reverse-path check sees the tunnel's mark" [ "$(cx cat $SRC_VALID_MARK)" = 1 ]
  local body; body=$(cx curl -sS --max-time 5 http://198.18.0.1:8080/hello.txt)
  check "$label: http request through the tunnel" [ "$body" = "through the tunnel" ]
  check "$label: the peer saw the tunnel address" grep -qE '^10\.201\.0\.[0-9]+ .*GET /hello.txt' "$STATE/http.log"
  : > "$STATE/http.log"
}

# ------------------------------------------------------------------ 1. first connect on a clean machine
CFG=$(new_config A)
if probe A connect "$CFG"; then ok "first connect: connected"; else bad "first connect"; fi
FIRST_CONNECT_MS+=("$(ms_of connected)")
check "first connect: exactly one authentication" [ "$(pkexec_runs)" -eq 1 ]
check "first connect: unit installed and loaded" [ "$(cx systemctl show -p LoadState --value "$UNIT")" = loaded ]
check "first connect: polkit rule names the user" [ "$(rule_user)" = orvoa ]
check "the unit runs the root-owned copy" runs_the_copy
check "the copy and its folder belong to root and only root writes them" \
  [ "$(cx stat -c '%U %a' /usr/local/libexec/orvo-vpn /usr/local/libexec/orvo-vpn/orvo_vpn_service | tr '\n' ' ')" = "root 755 root 755 " ]
check "the copy is the service program, which loads no Qt" no_qt_in_service
check "config written by the user with mode 0600, exactly as received" config_as_received A "$CFG"
check "data folder: only root and the user" folder_for_user_only A
connected_checks "first connect"
check "DNS handed to resolvconf" cx grep -qx 'nameserver 10.201.0.1' /run/resolvconf/orvo-e2e.log

# ------------------------------------------------------------------ 2. connect while connected restarts
PID1=$(cx systemctl show -p MainPID --value "$UNIT")
CFG=$(new_config A)
if probe A connect "$CFG"; then ok "connect while connected: connected"; else bad "connect while connected"; fi
CONNECT_MS+=("$(ms_of connected)")
PID2=$(cx systemctl show -p MainPID --value "$UNIT")
check "connect while connected: a new service process ($PID1 -> $PID2)" [ "$PID1" != "$PID2" -a "$PID2" != 0 ]
check "connect while connected: no new authentication" [ "$(pkexec_runs)" -eq 1 ]
connected_checks "after the restart"

# ------------------------------------------------------------------ 3. disconnect
if probe A disconnect; then ok "disconnect: disconnected"; else bad "disconnect"; fi
DISCONNECT_MS+=("$(ms_of disconnected)")
check "disconnect: config gone" config_gone
check "disconnect: interface, rules, routes and wireguard-go gone" wait_until 5 all_clean
check "disconnect: src_valid_mark restored" mark_restored
check "disconnect: DNS given back" cx grep -qx "resolvconf -d $IFACE -f" /run/resolvconf/orvo-e2e.log
check "disconnect: the unit is inactive" [ "$(cx systemctl show -p ActiveState --value "$UNIT")" = inactive ]

# ------------------------------------------------------------------ 4. later connects need no prompt
for i in 1 2; do
  CFG=$(new_config A)
  if probe A connect "$CFG"; then ok "connect #$i without prompt"; else bad "connect #$i"; fi
  CONNECT_MS+=("$(ms_of connected)")
  check "connect #$i: ping through the tunnel" pings 10.201.0.1
  if probe A disconnect; then ok "disconnect #$i"; else bad "disconnect #$i"; fi
  DISCONNECT_MS+=("$(ms_of disconnected)")
done
check "later connects: still one authentication" [ "$(pkexec_runs)" -eq 1 ]
check "after disconnects: nothing left" all_clean

# ------------------------------------------------------------------ 5. other users, while A's tunnel is up
CFG=$(new_config A)
if probe A connect "$CFG"; then ok "first user: connected before the others try"; else bad "first user connect"; fi
check "a user who never installed is refused by polkit" starts_refused "${UID_OF[C]}"
check "a user who never installed cannot look into the data folder" cannot_list_data C
T_DENIED=$EPOCHREALTIME
probe C disconnect
check "disconnect by a user without the right: service unavailable, access denied" \
  grep -q "^reply error service_unavailable Could not open the tunnel service (error 5)$" <<<"$PROBE_OUT"
check "disconnect by a user without the right: answered at once" [ "$(bc <<<"$EPOCHREALTIME - $T_DENIED < 5")" = 1 ]
check "disconnect by a user without the right: the first user's tunnel stays up" pings 10.201.0.1
CFG=$(new_config B)
if probe B connect "$CFG"; then ok "second user while the first user's tunnel runs: connected"; else bad "second user connect"; fi
FIRST_CONNECT_MS+=("$(ms_of connected)")
check "second user: exactly one authentication" [ "$(pkexec_runs)" -eq 2 ]
check "second user: the rule names only them" [ "$(rule_user)" = orvob ]
check "second user: the first user's rights are gone" starts_refused "${UID_OF[A]}"
check "second user: ping through the tunnel" pings 10.201.0.1
if probe B disconnect; then ok "second user: disconnected"; else bad "second user disconnect"; fi
DISCONNECT_MS+=("$(ms_of disconnected)")
CFG=$(new_config A)
if probe A connect "$CFG"; then ok "first user again: connected"; else bad "first user again"; fi
check "first user again: one authentication again" [ "$(pkexec_runs)" -eq 3 ]
check "first user again: the rule names them" [ "$(rule_user)" = orvoa ]

# ------------------------------------------------------------------ 6. a hard kill takes the tunnel with it
MAIN=$(cx systemctl show -p MainPID --value "$UNIT")
check "hard kill: service running (pid $MAIN)" [ "${MAIN:-0}" != 0 ]
[ "${MAIN:-0}" -gt 1 ] 2>/dev/null && cx kill -KILL "$MAIN"   # never "kill 0": that is our own process group
check "hard kill: interface, rules, routes and wireguard-go gone" wait_until 10 all_clean
check "hard kill: stage disconnected" wait_until 5 stage_is A disconnected
check "hard kill: the endpoint's network still works" pings 192.0.2.1
if probe A disconnect; then ok "disconnect after a hard kill"; else bad "disconnect after a hard kill"; fi
check "disconnect after a hard kill: config gone" config_gone

# ------------------------------------------------------------------ 7. a config the tunnel cannot use
BADCFG=$(new_config A)
cx sed -i '/^\[Interface\]/a PostUp = touch /tmp/orvo-e2e-hook-ran' "$BADCFG"
probe A connect "$BADCFG"
check "bad config: tunnel_failed" grep -q '^reply error tunnel_failed ' <<<"$PROBE_OUT"
check "bad config: no config left" config_gone
check "bad config: its command never ran" cx test ! -e /tmp/orvo-e2e-hook-ran
check "bad config: nothing left" all_clean
check "bad config: no authentication" [ "$(pkexec_runs)" -eq 3 ]

# A config that fails half-way up: wireguard-go runs, the keys are set, the first address is on, and the
# second (the same again) is refused. Everything done so far is undone.
HALFCFG=$(new_config A)
MARK_NOW=$(cx cat $SRC_VALID_MARK)
cx sed -i 's/^Address *= *\(.*\)$/Address = \1, \1/' "$HALFCFG"
probe A connect "$HALFCFG"
check "half-way failure: tunnel_failed" grep -q '^reply error tunnel_failed ' <<<"$PROBE_OUT"
check "half-way failure: interface, rules, routes and wireguard-go gone" wait_until 5 all_clean
check "half-way failure: src_valid_mark as it was" [ "$(cx cat $SRC_VALID_MARK)" = "$MARK_NOW" ]
check "half-way failure: no config left" config_gone

# The service process alone ends its wireguard-go: killed outside any unit, nothing of it stays running.
ALONECFG=$(new_config A)
cx setsid $OPT/orvo_vpn_service /service "$ALONECFG" > /dev/null 2>&1 < /dev/null &
check "service outside systemd: the tunnel comes up" wait_until 10 iface_up
ALONE=$(cx pgrep -f "orvo_vpn_service /service $ALONECFG" | head -1)
check "service outside systemd: running (pid ${ALONE:-none})" [ -n "$ALONE" ]
[ -n "$ALONE" ] && cx kill -KILL "$ALONE"
check "service outside systemd: its wireguard-go died with it" wait_until 10 no_client_wg
check "service outside systemd: the interface went with wireguard-go" wait_until 5 iface_gone
for c in "-4 rule delete priority 21060" "-4 rule delete priority 21061" "-6 rule delete priority 21060" \
         "-6 rule delete priority 21061" "-4 route flush table 21060" "-6 route flush table 21060"; do
  cx ip $c > /dev/null 2>&1
done
[ "$MARK_BEFORE" = 0 ] && cx sh -c "echo 0 > $SRC_VALID_MARK"

# ------------------------------------------------------------------ 8. an authentication that is refused
CFG=$(new_config D)
probe D connect "$CFG"
check "refused authentication: install_failed" grep -q '^reply error install_failed ' <<<"$PROBE_OUT"
check "refused authentication: the rights stay with the last installer" [ "$(rule_user)" = orvoa ]
check "refused authentication: nothing left" all_clean

# ------------------------------------------------------------------ 9. no secret in the journal
KEYS=$(cx sh -c 'cat /tmp/cfg-*.conf' | sed -n 's/^PrivateKey *= *//p')
cx journalctl --no-pager -o cat > "$STATE/journal-all.txt"
LEAK=0; for k in $KEYS; do grep -qF "$k" "$STATE/journal-all.txt" && LEAK=1; done
check "no private key in the journal" [ "$LEAK" -eq 0 ]

# ------------------------------------------------------------------ 10. uninstall
cx $OPT/orvo_vpn_service /tunnel-uninstall; RC=$?
check "uninstall: exit 0 ($RC)" [ "$RC" -eq 0 ]
check "uninstall: unit, rule, copy and config gone" uninstalled
cx $OPT/orvo_vpn_service /tunnel-uninstall; RC=$?
check "uninstall with no service: exit 0 ($RC)" [ "$RC" -eq 0 ]
check "after everything: nothing left" all_clean

join() { local IFS=,; echo "$*"; }
log "times (ms): first connect incl. authentication and install: $(join "${FIRST_CONNECT_MS[@]}"); connect request -> connected: $(join "${CONNECT_MS[@]}"); disconnect -> disconnected: $(join "${DISCONNECT_MS[@]}")"
echo "first_connect_ms=$(join "${FIRST_CONNECT_MS[@]}") connect_ms=$(join "${CONNECT_MS[@]}") disconnect_ms=$(join "${DISCONNECT_MS[@]}")" > "$RESULTS/tunnel-e2e.times"
DONE=1
exit 0

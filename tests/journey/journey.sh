#!/bin/bash
# The whole product as a person uses it, as root: the real window under Xvfb in a throw-away systemd
# (namespaces over a copy-on-write root) with polkit, the real tunnel service, one wireguard-go peer per
# country the stand-in backend hands out (each in its own network namespace) and an "outside" namespace
# behind the default route that the leak probes aim at. The window is read through the accessibility bus
# and driven with the pointer and the keyboard only. Nothing reaches the host's /etc, systemd or network.
#   journey.sh <build dir> <results dir> <artifacts dir> [bare Qt window executable]
# Writes <results dir>/journey.count ("<passed> <failed> 0"), journey.log; screenshots, the contact sheet
# and the measured figures go to <artifacts dir>. Exit 0 = all passed.
set -uo pipefail
BUILD=$(cd "$1" && pwd)
RESULTS=$2
ART=$3
BARE=${4:-}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SRC=$(cd "$HERE/../.." && pwd)
mkdir -p "$RESULTS" "$ART"
rm -f "$ART"/*.png "$ART"/figures.txt
STATE=$(mktemp -d /tmp/jy-journey.XXXXXX)
chmod 755 "$STATE"
: > "$STATE/console.log"

T0=$EPOCHREALTIME
now() { bc <<<"$EPOCHREALTIME - $T0"; }
log() { printf '[%6.2fs] %s\n' "$(now)" "$*"; }
PASS=0 FAIL=0 DONE=0
ok()  { PASS=$((PASS + 1)); log "PASS: $*"; }
bad() { FAIL=$((FAIL + 1)); log "FAIL: $*"; }
check() { local name=$1; shift; if "$@"; then ok "$name"; else bad "$name"; fi; }
figure() { log "FIGURE: $*"; echo "$*" >> "$ART/figures.txt"; }

# The number of checks, counted as skipped when the journey cannot run here.
PLANNED=55
UNIT='WireGuardTunnel\x24RaraDAD.service'
IFACE=RaraDAD
OPT=/opt/jy
JUID=62001 JUSER=jyuser
DISP=:7
CG2=$(findmnt -n -t cgroup2 -o TARGET | head -1)
CG=$CG2/jy-journey.$$
UPID="" CPID="" SYNC_PID=""
# Every country the stand-in hands out gets a peer; the journey connects to the first two.
COUNTRIES=(GB DE USE USW AU CA ES FR JP NL)
OUTSIDE=198.18.0.1   # the leak probes' target: an address of the journey's own "outside" namespace

teardown() {
  set +e
  trap - EXIT INT TERM
  disown -a 2>/dev/null   # the machine's processes die with it; no "Killed" line for each
  [ -n "$SYNC_PID" ] && kill "$SYNC_PID" 2>/dev/null
  if [ -n "$CPID" ] && kill -0 "$CPID" 2>/dev/null; then
    cx journalctl --no-pager -o short-monotonic > "$STATE/journal.txt" 2>&1
    cx cat /tmp/jy-app.log > "$STATE/app.log" 2>/dev/null
    cx cat /tmp/jy-backend.log > "$STATE/backend.log" 2>/dev/null
    kill -s RTMIN+4 "$CPID"                      # poweroff: stops the tunnel unit and everything else
    for _ in $(seq 1 100); do kill -0 "$UPID" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$CPID" 2>/dev/null && kill -KILL "$CPID"
  fi
  if [ -n "$UPID" ] && kill -0 "$UPID" 2>/dev/null; then kill -KILL "$UPID"; fi
  [ -n "$UPID" ] && wait "$UPID" 2>/dev/null
  machine_remove
  cp "$STATE"/journal.txt "$STATE"/backend.log "$STATE"/app.log "$RESULTS"/ 2>/dev/null
  contact_sheet
  [ "$DONE" -eq 1 ] || bad "the journeys did not run to the end"
  echo "$PASS $FAIL 0" > "$RESULTS/journey.count"
  log "result: $PASS passed, $FAIL failed"
  rm -rf "$STATE"
  [ "$FAIL" -eq 0 ]
  exit $?
}
trap teardown EXIT
trap 'exit 130' INT TERM

source "$SRC/tests/support/machine.sh"
# The desktop user's session: their display, D-Bus session, keyring and accessibility bus.
USER_ENV=(HOME=/home/$JUSER USER=$JUSER LOGNAME=$JUSER PATH=/usr/bin:/bin DISPLAY=$DISP
  XDG_RUNTIME_DIR=/run/user/$JUID DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/$JUID/bus
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0 LANG=C.UTF-8)
asuser() { cx setpriv --reuid=$JUID --regid=$JUID --init-groups env -i "${USER_ENV[@]}" "$@"; }
win() { asuser /usr/bin/python3 $OPT/window_driver.py "$@"; }
key() { asuser xdotool key --delay 60 "$@"; }
typed() { asuser xdotool type --delay 40 "$1"; }
wait_until() { local limit=$1; shift; local end; end=$(bc <<<"$EPOCHREALTIME + $limit")
  until "$@"; do [ "$(bc <<<"$EPOCHREALTIME > $end")" = 1 ] && return 1; sleep 0.1; done; }

SHOT=0
LAST_SHOT=""
shot() { SHOT=$((SHOT + 1)); local file; file=$(printf '%s/%02d-%s.png' "$ART" "$SHOT" "$1")
  cx env DISPLAY=$DISP import -window root png:- > "$file" 2>/dev/null || rm -f "$file"; LAST_SHOT=$file; }
# The mean blue (0 to 1) of a control's box in a screenshot.
blueness() { local x y w h; read -r x y w h <<<"$2"; [ -n "$h" ] || return 0
  convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -format '%[fx:mean.b]' info: 2>/dev/null; }
contact_sheet() {
  local shots=("$ART"/[0-9][0-9]-*.png)
  [ -e "${shots[0]}" ] || return 0
  local font; font=$(fc-match -f '%{file}' sans 2>/dev/null)
  montage ${font:+-font "$font"} -label '%t' -pointsize 14 -geometry 640x360+6+6 -tile 4x "${shots[@]}" "$ART/contact-sheet.png" 2>/dev/null \
    && log "contact sheet: $ART/contact-sheet.png" || log "contact sheet: montage failed"
}

for f in orvo_vpn orvo_vpn_service data/app.so devbackend/orvo-devbackend; do
  [ -e "$BUILD/$f" ] || { bad "missing $BUILD/$f"; exit 1; }
done

# ------------------------------------------------------------------ boot the machine
machine_boot jy-journey || exit 1

cx useradd -K UID_MAX=65000 -m -N -u $JUID $JUSER || bad "useradd"
cx install -d -m 700 -o $JUID -g $JUID /run/user/$JUID
# Streamed in: the host's build folder may be on a mount the machine does not see.
cx install -d -m 755 $OPT $OPT/data $OPT/devbackend
tar -C "$BUILD" -cf - orvo_vpn orvo_vpn_service data devbackend/orvo-devbackend | cx tar -C $OPT -xf - || bad "copy the build in"
tar -C "$SRC" -cf - devbackend/seed assets/malware | cx tar -C $OPT -xf - || bad "copy the stand-in's seeds in"
cx sh -c "cat > $OPT/window_driver.py" < "$HERE/window_driver.py"
[ -n "$BARE" ] && cx sh -c "cat > $OPT/bare_window; chmod 755 $OPT/bare_window" < "$BARE"
cx chown -R root:root $OPT
# The password a user would type into the authentication prompt: granted to the desktop user.
cx sh -c 'cat > /etc/polkit-1/rules.d/10-jy-journey.rules' <<EOF
polkit.addRule(function(action, subject) {
    if (action.id == "org.freedesktop.policykit.exec" && action.lookup("program") == "$OPT/orvo_vpn_service"
        && subject.user == "$JUSER")
        return polkit.Result.YES;
    return polkit.Result.NOT_HANDLED;
});
EOF
# resolvconf cannot be installed without changing the host's /etc/resolv.conf: this one records its calls.
cx sh -c 'cat > /usr/sbin/resolvconf; chmod 755 /usr/sbin/resolvconf' <<'EOF'
#!/bin/sh
{ echo "resolvconf $*"; [ "$1" = -a ] && cat; } >> /run/jy-resolvconf.log
EOF

# ------------------------------------------------------------------ the networks
# "outside": behind the desktop's default route, as the internet would be.
cx ip link set lo up
cx ip netns add jy-out
cx ip link add jyo0 type veth peer name jyo1
cx ip link set jyo1 netns jy-out
cx ip addr add 10.209.0.2/24 dev jyo0; cx ip link set jyo0 up
cx ip netns exec jy-out sh -c "ip link set lo up; ip addr add 10.209.0.1/24 dev jyo1; ip link set jyo1 up
  ip addr add $OUTSIDE/32 dev lo"
cx ip route add default via 10.209.0.1
cx install -d -m 755 $OPT/www/outside
cx sh -c "echo outside > $OPT/www/outside/where.txt"
cx ip netns exec jy-out busybox httpd -p $OUTSIDE:8080 -h $OPT/www/outside || bad "http server outside"

# One peer per country: its own namespace on a directly attached link (the endpoint stays outside the
# tunnel by the main table's link route), a wireguard-go server and a web server only on its tunnel side.
SERVERS=""
n=0
for c in "${COUNTRIES[@]}"; do
  n=$((n + 1)); lc=$(tr A-Z a-z <<<"$c")
  cx ip netns add jy-p-$lc
  cx ip link add jyp-$lc type veth peer name jyq-$lc
  cx ip link set jyq-$lc netns jy-p-$lc
  cx ip addr add 10.210.$n.2/24 dev jyp-$lc; cx ip link set jyp-$lc up
  key_=$(wg genkey); pub=$(wg pubkey <<<"$key_")
  cx ip netns exec jy-p-$lc sh -c "ip link set lo up; ip addr add 10.210.$n.1/24 dev jyq-$lc; ip link set jyq-$lc up"
  ( echo $BASHPID > "$CG/cgroup.procs"; exec nsenter -t "$CPID" -m -u -i -n -p -C \
      ip netns exec jy-p-$lc wireguard-go -f jysrv-$lc ) > "$STATE/wg-$lc.log" 2>&1 &
  wait_until 5 cx test -S /run/wireguard/jysrv-$lc.sock || { bad "wireguard-go of $c did not start"; exit 1; }
  printf '[Interface]\nPrivateKey = %s\nListenPort = 51820\n' "$key_" | cx ip netns exec jy-p-$lc wg setconf jysrv-$lc /dev/stdin
  cx ip netns exec jy-p-$lc sh -c "ip addr add 10.211.$n.1/24 dev jysrv-$lc; ip link set jysrv-$lc up"
  cx install -d -m 755 $OPT/www/$lc
  cx sh -c "echo 'through the tunnel to $c' > $OPT/www/$lc/where.txt"
  cx ip netns exec jy-p-$lc busybox httpd -p 10.211.$n.1:8080 -h $OPT/www/$lc || bad "http server of $c"
  SERVERS+="${SERVERS:+,}{\"country_code\":\"$c\",\"endpoint\":\"10.210.$n.1:51820\",\"public_key\":\"$pub\",
    \"address_pool\":\"10.211.$n.0/24\",\"dns\":\"10.211.$n.1\",\"allowed_ips\":\"0.0.0.0/0\",\"persistent_keepalive\":25}"
done
ok "networks up: outside and ${#COUNTRIES[@]} peers"
peer_index() { local i; for i in "${!COUNTRIES[@]}"; do [ "${COUNTRIES[$i]}" = "$1" ] && echo $((i + 1)); done; }

# ------------------------------------------------------------------ the stand-in backend (loopback of the machine)
# On the port and with the key a build without overrides talks to: the machine's loopback is its own.
cx install -d -m 700 /var/lib/jy-backend
cx sh -c 'cat > /var/lib/jy-backend/servers.json' <<<"{\"servers\":[$SERVERS]}"
( echo $BASHPID > "$CG/cgroup.procs"; exec nsenter -t "$CPID" -m -u -i -n -p -C \
    sh -c "exec $OPT/devbackend/orvo-devbackend --port 54321 --data /var/lib/jy-backend --dev --seed $OPT/devbackend/seed \
      --malware-seed $OPT/assets/malware --failed-attempts 0 > /run/jy-backend.out 2> /tmp/jy-backend.log" ) &
wait_until 20 cx grep -q '^dev_token:' /run/jy-backend.out || { bad "the stand-in did not start"; exit 1; }
BASE=$(cx sed -n 's/^base_url: //p' /run/jy-backend.out)
ANON=$(cx sed -n 's/^anon_key: //p' /run/jy-backend.out)
DEV_TOKEN=$(cx sed -n 's/^dev_token: //p' /run/jy-backend.out)
dev() { cx curl -sS --max-time 10 "$BASE$1" -H "apikey: $ANON" -H "X-Dev-Token: $DEV_TOKEN" "${@:2}"; }
ok "stand-in backend on $BASE"

# The servers learn every peer the stand-in issues, as the real ones do from the backend.
cx sh -c "cat > /run/jy-peer-sync.sh; chmod 755 /run/jy-peer-sync.sh" <<EOF
#!/bin/bash
last=""
while sleep 0.3; do
  all=\$(curl -s --max-time 5 "$BASE/_dev/peers" -H "apikey: $ANON" -H "X-Dev-Token: $DEV_TOKEN") || continue
  [ "\$all" = "\$last" ] && continue
  last=\$all
  for c in ${COUNTRIES[*]}; do
    lc=\$(tr A-Z a-z <<<"\$c")
    curl -s --max-time 5 "$BASE/_dev/peers?country=\$c&format=wg" -H "apikey: $ANON" -H "X-Dev-Token: $DEV_TOKEN" \
      | ip netns exec jy-p-\$lc wg addconf jysrv-\$lc /dev/stdin
  done
done
EOF
( echo $BASHPID > "$CG/cgroup.procs"; exec nsenter -t "$CPID" -m -u -i -n -p -C /run/jy-peer-sync.sh ) > "$STATE/sync.log" 2>&1 &
SYNC_PID=$!

# ------------------------------------------------------------------ the desktop: display, session bus, keyring
( echo $BASHPID > "$CG/cgroup.procs"; exec nsenter -t "$CPID" -m -u -i -n -p -C \
    Xvfb $DISP -screen 0 1300x740x24 -nolisten tcp -ac ) > "$STATE/xvfb.log" 2>&1 &
wait_until 10 cx test -S /tmp/.X11-unix/X${DISP#:} || { bad "Xvfb did not start"; exit 1; }
asuser dbus-daemon --session --address=unix:path=/run/user/$JUID/bus --fork --nopidfile > /dev/null \
  || { bad "session bus"; exit 1; }
printf 'jy-keyring' | asuser gnome-keyring-daemon --unlock --components=secrets > /dev/null 2>&1 || bad "keyring"
ok "desktop session: Xvfb, session bus, unlocked keyring"

# ------------------------------------------------------------------ probes of the desktop side
fetch() { asuser curl -s --max-time "${2:-3}" "$1"; }
peer_url() { echo "http://10.211.$(peer_index "$1").1:8080/where.txt"; }
iface_gone() { ! cx ip link show "$IFACE" > /dev/null 2>&1; }
rules_gone() { ! cx ip -4 rule show | grep -qE '^2106[01]:'; }
table_empty() { [ -z "$(cx ip -4 route show table 21060 2>/dev/null)" ]; }
no_client_wg() { ! cx pgrep -f "wireguard-go -f $IFACE" > /dev/null; }
all_clean() { iface_gone && rules_gone && table_empty && no_client_wg; }
tunnel_up() { cx ip link show "$IFACE" 2>/dev/null | grep -q 'UP' && [ "$(cx systemctl show -p ActiveState --value "$UNIT")" = active ]; }
reaches_a_peer() { fetch "$(peer_url GB)" | grep -q '^through the tunnel' || fetch "$(peer_url DE)" | grep -q '^through the tunnel'; }

# TCP, UDP, ICMP and DNS (UDP and TCP 53) from the desktop user to the outside address.
probes() {
  asuser curl -s --max-time 2 -o /dev/null "http://$OUTSIDE:8080/where.txt"
  asuser bash -c "echo jy-probe > /dev/udp/$OUTSIDE/9" 2>/dev/null
  cx busybox ping -c1 -W1 -q $OUTSIDE > /dev/null 2>&1   # unprivileged users may not ping here
  asuser timeout 3 busybox nslookup jy-probe.example $OUTSIDE > /dev/null 2>&1
  asuser timeout 2 bash -c "exec 3<>/dev/tcp/$OUTSIDE/53" 2>/dev/null
  return 0
}
# Captures on interface $1 while the probes run; echoes "<tcp> <udp> <icmp> <dns>" packet counts.
# Immediate mode: otherwise the kernel hands packets over in blocks, and the last block of a short
# capture is lost when it stops. nsenter does not pass signals on, so tcpdump is stopped by name.
captured_probes() { local dev=$1 pcap=/tmp/jy-$1.pcap
  ( echo $BASHPID > "$CG/cgroup.procs"; exec nsenter -t "$CPID" -m -u -i -n -p -C \
      tcpdump --immediate-mode -Z root -i "$dev" -nn -U -w "$pcap" host $OUTSIDE ) > "$STATE/tcpdump-$dev.log" 2>&1 &
  local tpid=$!
  wait_until 5 grep -q listening "$STATE/tcpdump-$dev.log"
  probes
  sleep 0.5
  cx pkill -INT -f "tcpdump .* -w $pcap"; wait $tpid 2>/dev/null
  local c; c() { cx tcpdump -nn -r "$pcap" "$1" 2>/dev/null | wc -l; }
  echo "$(c 'tcp and port 8080') $(c 'udp and port 9') $(c 'icmp[icmptype] == icmp-echo') $(c 'port 53')"
}

# ------------------------------------------------------------------ the window
ms_since() { bc <<<"($EPOCHREALTIME - $1) * 1000 / 1"; }
launch() { local exe=$1 log=$2
  ( echo $BASHPID > "$CG/cgroup.procs"; exec nsenter -t "$CPID" -m -u -i -n -p -C \
      setpriv --reuid=$JUID --regid=$JUID --init-groups env -i "${USER_ENV[@]}" \
      sh -c "cd /home/$JUSER && exec $exe >> $log 2>&1" ) &
}
window_shown() { asuser xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
# Pointer and keys only; the accessibility bus tells where a control is and what the window says.
click() { win click "$@" > /dev/null || { bad "no control named '$1' on screen"; return 1; }; }
# For timings: find the control and point at it first, then start the clock, then press it.
AIM=""
aim() { AIM=$(win point "$@") || { bad "no control named '$1' on screen"; AIM=""; return 1; }; }
press() { [ -n "$AIM" ] && asuser xdotool click 1; }
says() { win wait "$1" "${2:-20}" 2> /dev/null; }
stops_saying() { win gone "$1" "${2:-20}" 2> /dev/null; }
# timed_connect STEP NOTE: connects from the home screen, timed from the click to the tunnel (interface
# up, unit active) and to the window saying so; NOTE qualifies the figures.
timed_connect() { local step=$1 note=$2 c0
  aim "Secure my connection" || return 1
  c0=$EPOCHREALTIME
  press
  wait_until 60 tunnel_up && figure "connect click to the tunnel up$note: $(ms_since "$c0") ms"
  if says "You're protected" 60; then figure "connect click to \"You're protected\" in the window$note: $(ms_since "$c0") ms"
    ok "$step: the window says protected"; else bad "$step: never protected"; fi
}
samples_cpu() { cx cat "/proc/$1/stat" | awk '{print $14 + $15}'; }
status_kb() { cx cat "/proc/$1/status" | awk -v k="$2:" '$1 == k {print $2}'; }

# ------------------------------------------------------------------ launch: a bare Qt window, then the app
if [ -n "$BARE" ]; then
  L0=$EPOCHREALTIME
  launch $OPT/bare_window /tmp/jy-bare.log
  if wait_until 30 window_shown jy-bare-window; then figure "bare Qt window: launch to first frame $(ms_since "$L0") ms"
  else log "the bare Qt window did not show"; fi
  cx pkill -u $JUID -x bare_window
fi
L0=$EPOCHREALTIME
launch $OPT/orvo_vpn /tmp/jy-app.log
if wait_until 60 window_shown orvo_vpn; then
  figure "orvo_vpn: launch to first frame $(ms_since "$L0") ms (fresh HOME)"; ok "first launch: the window shows"
else bad "first launch: no window"; exit 1; fi
app_pid() { cx pgrep -u $JUID -x orvo_vpn | head -1; }   # the machine's own process numbers
log "the app runs as pid $(app_pid)"
check "first launch: the welcome page with Sign In" says "Private. Fast. Yours."
shot first-launch

# ------------------------------------------------------------------ journey 1: sign in
click "Sign In" && check "sign in: the e-mail step" says "Enter your email and password"
typed demo@orvo.example; key Return; typed orvo-demo-password
shot sign-in-typed
# What a user sees, not what the accessibility tree says: the blue connect button must be on screen
# where the tree places it (the sign-in screen has dark background there).
repaints_after_sign_in() {
  local label=$1 where blue
  where=$(win box "Secure my connection" "push button")
  shot "$label-dashboard"
  blue=$(blueness "$LAST_SHOT" "$where")
  if [ "$(bc <<<"${blue:-0} > 0.5")" = 1 ]; then
    ok "$label: the window repaints after signing in"; return
  fi
  bad "$label: the window still shows the sign-in screen after signing in (blue $blue where the connect button is)"
  # A user would close and reopen it: the saved session opens the dashboard.
  cx pkill -TERM -u $JUID -x orvo_vpn
  wait_until 10 sh -c "! pgrep -u $JUID -x orvo_vpn > /dev/null"
  launch $OPT/orvo_vpn /tmp/jy-app.log
  wait_until 60 window_shown orvo_vpn && says "Secure my connection" 30 \
    && log "reopened the window: the saved session opens the dashboard" || bad "$label: reopened window"
}
key Return
sleep 0.3
shot signing-in
check "sign in: the dashboard" says "Secure my connection" 30
sleep 1.5
repaints_after_sign_in "sign-in"

# Before connecting the probes do leave by the outer interface: the capture would see a leak.
read -r t u i d <<<"$(captured_probes jyo0)"
check "unprotected: the probes leave by the outer interface (tcp $t udp $u icmp $i dns $d)" \
  [ "$t" -gt 0 -a "$u" -gt 0 -a "$i" -gt 0 -a "$d" -gt 0 ]
check "unprotected: the peer's web server is unreachable" [ -z "$(fetch "$(peer_url GB)")" ]

# ------------------------------------------------------------------ connect
timed_connect "connect" " (first connect: includes the authentication and the service install)"
check "connect: the tunnel is up" wait_until 10 tunnel_up
check "connect: the window names the country" says "Protected · United Kingdom"
T1=$(win names "Protected · United Kingdom · " | head -1); sleep 2.2
T2=$(win names "Protected · United Kingdom · " | head -1)
check "connect: the timer runs ('$T1' then '$T2')" [ -n "$T1" -a -n "$T2" -a "$T1" != "$T2" ]
shot connected-gb
check "connected: a request reaches the web server inside the GB peer" [ "$(fetch "$(peer_url GB)")" = "through the tunnel to GB" ]
read -r t u i d <<<"$(captured_probes jyo0)"
check "connected: no probe leaves by the outer interface (tcp $t udp $u icmp $i dns $d)" [ "$t$u$i$d" = 0000 ]
read -r t u i d <<<"$(captured_probes $IFACE)"
check "connected: every probe goes into the tunnel (tcp $t udp $u icmp $i dns $d)" \
  [ "$t" -gt 0 -a "$u" -gt 0 -a "$i" -gt 0 -a "$d" -gt 0 ]

# ------------------------------------------------------------------ switch location
# On the desktop layout a server row only selects; the switch is Disconnect, then Connect.
click Germany "push button"
check "switch: Germany selected while the tunnel stays with the GB peer" \
  [ "$(fetch "$(peer_url GB)")" = "through the tunnel to GB" ]
shot germany-selected
aim Disconnect
C0=$EPOCHREALTIME
press
check "switch: disconnected" says "Secure my connection" 30
click "Secure my connection"
if says "Protected · Germany · " 60; then figure "switch location (Disconnect, then Connect) to \"Protected · Germany\": $(ms_since "$C0") ms"
  ok "switch: connected to Germany"; else bad "switch: never Germany"; win dump > "$ART/switch.txt" 2>&1; fi
check "switch: the tunnel is up" wait_until 10 tunnel_up
shot connected-de
check "switch: a request reaches the web server inside the DE peer" wait_until 10 [ "$(fetch "$(peer_url DE)")" = "through the tunnel to DE" ]
check "switch: the GB peer's web server is out of reach" [ -z "$(fetch "$(peer_url GB)")" ]
read -r t u i d <<<"$(captured_probes jyo0)"
check "switched: no probe leaves by the outer interface (tcp $t udp $u icmp $i dns $d)" [ "$t$u$i$d" = 0000 ]

# ------------------------------------------------------------------ idle while connected
APP=$(app_pid)
CPU0=$(samples_cpu "$APP"); sleep 60; CPU1=$(samples_cpu "$APP")
TICKS=$(getconf CLK_TCK)
figure "connected and idle 60 s: CPU $(bc <<<"scale=2; ($CPU1 - $CPU0) * 100 / $TICKS / 60") %, RSS $(status_kb "$APP" VmRSS) kB, peak RSS $(status_kb "$APP" VmHWM) kB"
shot connected-idle-60s
check "idle: still protected" says "Protected · Germany · " 5

# ------------------------------------------------------------------ disconnect
aim Disconnect
C0=$EPOCHREALTIME
press
wait_until 30 all_clean && figure "disconnect click to the tunnel gone (interface, rules, routes): $(ms_since "$C0") ms"
if says "Secure my connection" 30; then figure "disconnect click to \"Secure my connection\" in the window: $(ms_since "$C0") ms"
  ok "disconnect: the window offers to connect again"; else bad "disconnect: window"; fi
# Where the time went: when systemd began and ended the stop, on the same clock as the click.
stop_at() { cx journalctl -u "$UNIT" -o short-unix --no-pager 2>/dev/null | awk -v w="$1" '$0 ~ w {t = $1} END {print t}'; }
STOPPING=$(stop_at ": Stopping "); STOPPED=$(stop_at ": Stopped ")
[ -n "$STOPPING" ] && [ -n "$STOPPED" ] && figure "disconnect click to systemd stopping the unit: $(bc <<<"($STOPPING - $C0) * 1000 / 1") ms, the stop itself: $(bc <<<"($STOPPED - $STOPPING) * 1000 / 1") ms"
check "disconnect: the window says unprotected" says "Unprotected"
check "disconnect: no interface, rule, route or wireguard-go left" wait_until 10 all_clean
check "disconnect: the DE peer's web server is out of reach" [ -z "$(fetch "$(peer_url DE)")" ]
shot disconnected

# ------------------------------------------------------------------ threat protection off and on
TOKEN=$(cx curl -sS --max-time 10 -X POST "$BASE/auth/v1/token?grant_type=password" -H "apikey: $ANON" \
  -H 'Content-Type: application/json' -d '{"email":"demo@orvo.example","password":"orvo-demo-password"}' | jq -r '.access_token // empty')
threat_flag() { cx curl -sS --max-time 10 "$BASE/rest/v1/profiles?select=threat_protection_enabled" -H "apikey: $ANON" \
  -H "Authorization: Bearer $TOKEN" | jq -r '.[0].threat_protection_enabled'; }
flag_is() { [ "$(threat_flag)" = "$1" ]; }
check "threat protection: on at the stand-in to begin with" flag_is true
click "Threat blocking" "check box"
check "threat protection off: the stand-in's flag follows" wait_until 15 flag_is false
shot threat-off
click "Threat blocking" "check box"
check "threat protection on: the stand-in's flag follows" wait_until 15 flag_is true
shot threat-on

# ------------------------------------------------------------------ device scan of a small folder
# The standard anti-virus test file (harmless by design) in the folder "Scan now" looks at.
cx install -d -m 755 -o $JUID -g $JUID /home/$JUSER/Downloads
asuser sh -c 'printf "%s" "X5O!P%@AP[4\PZX54(P^)7CC)7}\$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!\$H+H*" > ~/Downloads/eicar.com
  echo "a note" > ~/Downloads/notes.txt'
click Antivirus "check box"
check "device scan: the scanner opens" says "Scan now"
shot device-scan
click "Scan now" "push button"
check "device scan: the test file is found" says "1 threat found" 60
shot device-scan-result

# ------------------------------------------------------------------ a breach address
BREACHED=leaked@orvo.example
click "Dark Web Monitor" "check box"
check "dark web: the monitor opens" says "Add another email"
shot dark-web
click "Add another email"
check "dark web: the sheet to add an address" says "Monitor an email"
typed "$BREACHED"
shot dark-web-add
click "Start monitoring" "push button"
check "dark web: the address is listed" says "$BREACHED" 30
monitored() { cx curl -sS --max-time 10 -X POST "$BASE/functions/v1/dwm-list" -H "apikey: $ANON" \
  -H "Authorization: Bearer $TOKEN" -H 'Content-Type: application/json' -d '{}' | grep -q "$BREACHED"; }
check "dark web: the stand-in monitors the address" wait_until 10 monitored
sleep 1
shot dark-web-added
click VPN "check box"
says "Secure my connection" 10

# ------------------------------------------------------------------ log out
log_out() {
  click Profile && says "Log out" && click "Log out" "push button" && says "Log out?" 5 && click "Log out" "push button"
}
log_out
check "log out: the sign-in screen" says "Have an account?" 30
shot logged-out

# ------------------------------------------------------------------ journey 2: the service killed hard while connected
click "Sign In" && says "Enter your email and password"
typed demo@orvo.example; key Return; typed orvo-demo-password; key Return
sleep 0.3; shot journey2-signing-in
check "journey 2: signed in again" says "Secure my connection" 30
sleep 1.5
repaints_after_sign_in "journey2"
timed_connect "journey 2" ", service installed"
check "journey 2: the tunnel is up" wait_until 10 tunnel_up
MAIN=$(cx systemctl show -p MainPID --value "$UNIT")
[ "${MAIN:-0}" -gt 1 ] 2>/dev/null && cx kill -KILL "$MAIN"   # never "kill 0": that is our own process group
check "hard kill: no interface, rule, route or wireguard-go left" wait_until 15 all_clean
check "hard kill: the window stops saying protected" stops_saying "You're protected" 30
ALERTS=""
alerted() { ALERTS=$(win alerts 2> /dev/null); [ -n "$ALERTS" ]; }
if wait_until 10 alerted; then ok "hard kill: the window tells the user the tunnel dropped ('$ALERTS')"
else bad "hard kill: the window tells the user the tunnel dropped (no notice)"; fi
shot hard-kill-notice
check "hard kill: the window offers to connect again" says "Secure my connection" 30
shot after-hard-kill
check "hard kill: the peers' web servers are out of reach" [ -z "$(fetch "$(peer_url GB)")$(fetch "$(peer_url DE)")" ]
click "Secure my connection"
check "after the hard kill: connect works again" says "You're protected" 60
check "after the hard kill: the tunnel is up" wait_until 10 tunnel_up
check "after the hard kill: a request reaches the peer" wait_until 10 reaches_a_peer
shot reconnected
click Disconnect
check "journey 2: disconnected" says "Secure my connection" 30
check "journey 2: nothing left" wait_until 10 all_clean
log_out
check "journey 2: logged out" says "Have an account?" 30
shot journey2-logged-out
DONE=1
exit 0

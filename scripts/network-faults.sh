#!/usr/bin/env bash
# Three engines of one network session on three hosts in network namespaces,
# with packet loss and delay between them: nftables drops a share of the UDP
# packets each host receives, and each host's link runs through a VDE hub and
# wirefilter that delay it. Each machine owns one moving element; the script
# reports where every machine sees every element after they stopped, the
# activity counters, the round trip between the hosts and the session's
# system messages.
# Run by hand as root (not in CI), after a build:
#   scripts/network-faults.sh [BUILD_DIR] [LOSS_PERCENT] [DELAY_MS]
# Needs iproute2, nftables, vde-switch, vde-wirefilter, iputils-ping and bc. DELAY_MS is the
# one-way delay between two hosts (half of it on each host's link).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
loss=${2:-20}
delay=${3:-100}
for tool in ip nft vde_switch wirefilter ping bc; do
  command -v "$tool" >/dev/null || { echo "network-faults: $tool is missing" >&2; exit 2; }
done
[ "$(id -u)" -eq 0 ] || { echo "network-faults: run as root" >&2; exit 2; }
kit_src=$(realpath "$build/kit")
[ -x "$kit_src/glimmer" ] || { echo "network-faults: build first ($kit_src/glimmer)" >&2; exit 2; }
work=$(mktemp -d /tmp/glimmer-faults-XXXXXX)
port=47700
half=$((delay / 2))
tics=600

cleanup() {
  pkill -P $$ 2>/dev/null || true
  for i in 1 2 3; do
    [ -f "$work/vde$i.pid" ] && kill "$(cat "$work/vde$i.pid")" 2>/dev/null || true
    pkill -f "wirefilter -v $work/vde$i" 2>/dev/null || true
    ip netns del "glmh$i" 2>/dev/null || true
    ip link del "glmb$i" 2>/dev/null || true
    ip link del "glmta$i" 2>/dev/null || true
    ip link del "glmtb$i" 2>/dev/null || true
  done
  ip link del glmbr 2>/dev/null || true
}
trap cleanup EXIT

# ---- The network: three hosts, each link through a hub with a wire filter.
ip link add glmbr type bridge
ip link set glmbr up
for i in 1 2 3; do
  ns=glmh$i
  ip netns add "$ns"
  ip link add "glmv$i" type veth peer name eth0 netns "$ns"
  ip -n "$ns" addr add "10.77.0.$i/24" dev eth0
  ip -n "$ns" link set eth0 up
  ip -n "$ns" link set lo up
  ip tuntap add "glmta$i" mode tap
  ip tuntap add "glmtb$i" mode tap
  ip link add "glmb$i" type bridge
  ip link set "glmv$i" master "glmb$i"
  ip link set "glmta$i" master "glmb$i"
  ip link set "glmtb$i" master glmbr
  for d in "glmv$i" "glmta$i" "glmtb$i" "glmb$i"; do ip link set "$d" up; done
  vde_switch --daemon --hub --tap "glmta$i" --sock "$work/vde$i" --pidfile "$work/vde$i.pid" </dev/null >"$work/vde$i.log" 2>&1
  sleep 0.3
  setsid -f sh -c "sleep infinity | wirefilter -v $work/vde$i:tap://glmtb$i -d $half" </dev/null >"$work/wirefilter$i.log" 2>&1
done
sleep 1
# Static neighbours: address resolution is not what is measured.
for i in 1 2 3; do
  mac=$(ip -n "glmh$i" -o link show eth0 | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
  for j in 1 2 3; do
    [ "$i" = "$j" ] || ip -n "glmh$j" neigh replace "10.77.0.$i" lladdr "$mac" dev eth0 nud permanent
  done
done
echo "round trip before the loss filter (host 1 to host 2):"
ip netns exec glmh1 ping -c 5 -i 0.2 10.77.0.2 | tail -1
for i in 1 2 3; do
  ip netns exec "glmh$i" nft -f - <<EOF
table inet glimmer_faults {
  chain input {
    type filter hook input priority 0;
    meta l4proto udp numgen random mod 100 < $loss drop
  }
}
EOF
done

# ---- The project: a camera, three movers (one per machine), a reporter.
record() {  # name type network-flags machine
  local f=() k
  for k in $(seq 1 48); do f[$k]=0; done
  f[1]=$1
  if [ "$2" = 0 ]; then f[2]=./cameras/default_.03d; f[7]=-4.000; f[33]=1; f[37]='0/0/639/479/0/20&40/7'
  else f[2]=./sprites/default_.pcx; f[7]=0.000; f[33]=5; f[37]=0; fi
  f[3]=./sounds/null_.wav; f[4]=-; f[5]=0.000; f[6]=0.000; f[31]=1; f[36]=$2
  f[38]=0/1; f[39]=4096/2/50/0; f[41]=; f[42]=1.000; f[43]=1.000; f[44]=1.000; f[47]=$3; f[48]=$4
  local IFS='|'
  printf '%s\r\n' "${f[*]:1}"
}
mover() {  # axis
  printf 'if timer(element) < 60\r\n  velocity_%s_set(element, 1ms)\r\n  spin_y_set(element, 10rm)\r\nelse\r\n' "$1"
  printf '  velocity_%s_set(element, 0)\r\n  spin_y_set(element, 0)\r\nendif\r\nvelocity_update(element)\r\nspin_update(element)\r\n' "$1"
}
{
  printf ';three machines under loss and delay\r\n5\r\n'
  record Camera 0 0 0
  record "Mover one" 2 51 1
  record "Mover two" 2 51 2
  record "Mover three" 2 51 3
  record Reporter 2 0 0
  printf '||\r\n@0\r\nmachine_number_set(global(0))\r\n'
  printf '@1\r\n'; mover x
  printf '@2\r\n'; mover y
  printf '@3\r\n'; mover z
  printf '@4\r\nif timer(element) = %d\r\n' $((tics - 60))
  printf '  global_set(10, position_x(element\\3))\r\n  global_set(11, position_y(element\\2))\r\n'
  printf '  global_set(12, position_z(element\\1))\r\n  global_set(13, rotation_y(element\\3))\r\n'
  printf '  global_set(14, rotation_y(element\\2))\r\n  global_set(15, rotation_y(element\\1))\r\n'
  printf '  global_set(16, machine_status(1))\r\n  global_set(17, machine_status(2))\r\n  global_set(18, machine_status(3))\r\n'
  printf '  global_set(19, host())\r\n  global_set(20, network_mode())\r\n'
  printf '  globals_io_set(0, 31)\r\n  globals_save("./temp/net_out.txt")\r\nendif\r\n'
} > "$work/net.prj"

# ---- The session.
for i in 1 2 3; do
  k=$work/kit$i/
  cp -r "$kit_src/." "$k"
  rm -f "$k"host.ini "$k"runmode.ini "$k"quality.dat "$k"netmode.ini "$k"temp/wasok.dat
  mkdir -p "$k"projects "$k"temp
  cp "$work/net.prj" "$k"projects/net.prj
  printf '%d\r\n' "$i" > "$k"temp/globvars.dat
done
start=$(date +%s.%N)
(cd "$work/kit1" && ip netns exec glmh1 ./kit run projects/net.prj --host $port --headless --max-tics $((tics + 60)) \
   --messages "$work/kit1/log.txt" >"$work/out1.txt" 2>&1; echo "status $?" >>"$work/out1.txt") &
sleep 1
for i in 2 3; do
  (cd "$work/kit$i" && ip netns exec "glmh$i" ./kit run projects/net.prj --join 10.77.0.1:$port --headless \
     --max-tics $tics --messages "$work/kit$i/log.txt" >"$work/out$i.txt" 2>&1; echo "status $?" >>"$work/out$i.txt") &
  sleep 0.5
done
wait
end=$(date +%s.%N)

# ---- The report.
echo "loss $loss % on every host's input, one-way delay $delay ms between hosts, $tics steps"
echo "session time: $(echo "$end - $start" | bc) s"
printf '%-8s %-7s %-5s %-5s %10s %10s %10s %8s %8s %8s %6s %6s %6s\n' machine kit host mode \
  x_one y_two z_three rot_one rot_two rot_three act_1 act_2 act_3
for i in 1 2 3; do
  status=$(sed -n 's/^status //p' "$work/out$i.txt")
  if [ -f "$work/kit$i/temp/net_out.txt" ]; then
    mapfile -t g < <(tr -d '\r' < "$work/kit$i/temp/net_out.txt")
    printf '%-8s %-7s %-5s %-5s %10s %10s %10s %8s %8s %8s %6s %6s %6s\n' "$i" "$status" "${g[19]}" "${g[20]}" \
      "${g[10]}" "${g[11]}" "${g[12]}" "${g[13]}" "${g[14]}" "${g[15]}" "${g[16]}" "${g[17]}" "${g[18]}"
  else
    printf '%-8s %-7s (no report)\n' "$i" "$status"
  fi
done
echo "(positions in 1/512,000 m: the owner moved 60 steps at 1 m/s = 1,024,020; act_n is machine_status(n):"
echo " recent packets from machine n, or 1/2 for the own number)"
for i in 1 2 3; do
  echo "machine $i messages:"; grep "network:" "$work/kit$i/log.txt" | sed 's/^/  /' || true
done

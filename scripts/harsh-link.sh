#!/bin/sh
# Runs a command over a harsh loopback link: in a private network namespace
# (its own loopback and its own port 10052) whose firewall (nftables) loses,
# doubles and cuts datagrams as a crowded wireless or mobile link does. Needs
# root and nft, as CI's machine has; nothing outside the namespace changes.
#
#   scripts/harsh-link.sh LINK command...   run the command over LINK
#   scripts/harsh-link.sh --faults LINK     print the game's own fault-stage
#                                           setting that goes with LINK (delay,
#                                           reordering), for LOADTEST_NET_FAULTS
#   scripts/harsh-link.sh --list            the links and what each does
#
# Loss and duplication are made where datagrams arrive (the sender sees no
# error); the game's port 10052 tells the way: to the server is destination
# port 10052, from it source port 10052. An outage drops all UDP for a time,
# counted from the command's start (the full house's joins take about 10 s,
# so 50 s is about 40 s into play).
set -eu

links() {
    cat <<'LIST'
lossy             10% UDP loss, 3% UDP duplicates; fault stage reorder=5,delay=100,jitter=50
harsh             as lossy, and a 5 s outage of all UDP 50 s after the start
outage3           a 3 s outage of all UDP 50 s after the start
outage10          a 10 s outage of all UDP 50 s after the start
loss-to-server    20% of the datagrams to the server lost
loss-from-server  20% of the datagrams from the server lost
udp-loss15        15% UDP loss
loss5             5% UDP loss (the firewall's 5% run)
all-loss15        15% loss of all IP (TCP too), from the joins on
LIST
}

# The settings of a link: loss %, the way (both, to, from, all), dup %,
# outage start s, outage length s, fault stage.
settings() {
    case "$1" in
    lossy) echo "10 both 3 0 0 reorder=5,delay=100,jitter=50" ;;
    harsh) echo "10 both 3 50 5 reorder=5,delay=100,jitter=50" ;;
    outage3) echo "0 both 0 50 3 -" ;;
    outage10) echo "0 both 0 50 10 -" ;;
    loss-to-server) echo "20 to 0 0 0 -" ;;
    loss-from-server) echo "20 from 0 0 0 -" ;;
    udp-loss15) echo "15 both 0 0 0 -" ;;
    loss5) echo "5 both 0 0 0 -" ;;
    all-loss15) echo "15 all 0 0 0 -" ;;
    *) echo "harsh-link: no link named '$1'; scripts/harsh-link.sh --list names them" >&2; exit 2 ;;
    esac
}

case "${1:-}" in
--list) links; exit 0 ;;
--faults)
    set -- $(settings "${2:-}")
    [ "$6" = "-" ] || echo "$6"
    exit 0 ;;
"") echo "usage: scripts/harsh-link.sh LINK command... (--list names the links)" >&2; exit 2 ;;
esac

if [ -z "${HARSH_LINK_INSIDE:-}" ]; then
    command -v nft >/dev/null || { echo "harsh-link: nft (nftables) is needed" >&2; exit 2; }
    settings "$1" >/dev/null
    exec unshare -n env HARSH_LINK_INSIDE=1 "$0" "$@"
fi

link=$1
shift
set -- "$link" $(settings "$link") "$@"
link=$1 loss=$2 way=$3 dup=$4 outage_at=$5 outage_for=$6
shift 7

ip link set lo up
nft add table ip harsh
nft add chain ip harsh in '{ type filter hook input priority 0; }'
nft add chain ip harsh pre '{ type filter hook prerouting priority 0; }'
if [ "$loss" -gt 0 ]; then
    case "$way" in
    both) match="meta l4proto udp" ;;
    to) match="udp dport 10052" ;;
    from) match="udp sport 10052" ;;
    all) match="meta l4proto { tcp, udp }" ;;
    esac
    nft add rule ip harsh in $match numgen random mod 100 '<' "$loss" drop
fi
if [ "$dup" -gt 0 ]; then
    nft add rule ip harsh pre meta l4proto udp numgen random mod 100 '<' "$dup" dup to 127.0.0.1 device lo
fi
echo "harsh-link: $link (loss $loss% $way, duplicates $dup%, outage ${outage_for} s at ${outage_at} s)"

outage=
if [ "$outage_for" -gt 0 ]; then
    (
        sleep "$outage_at"
        nft add table ip outage
        nft add chain ip outage in '{ type filter hook input priority -1; }'
        nft add rule ip outage in meta l4proto udp drop
        echo "harsh-link: UDP cut at $(date -u +%T)"
        sleep "$outage_for"
        nft delete table ip outage
        echo "harsh-link: UDP back at $(date -u +%T)"
    ) &
    outage=$!
fi
rc=0
"$@" || rc=$?
# A command that ended before the outage did: the outage's timer goes too.
[ -z "$outage" ] || kill "$outage" 2>/dev/null || true
exit "$rc"

#!/bin/sh
# can-utils parity: the same command lines given to can-utils and to our bus
# tools on one real SocketCAN bus; what they print must match line for line,
# with time stamps masked. Runs where can0 and can1 exist (the device rig).
#   can_utils_parity.sh BIN_DIR
set -u
bin=${1:?usage: can_utils_parity.sh BIN_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
rows=0

# The display stops its ports when it exits: bring them up again as the rig
# set them, for the tools only.
for i in 0 1; do
    ip link set can$i down 2>/dev/null
    ip link set can$i type can bitrate 250000 restart-ms 1000 || { echo "parity: can$i refuses 250 kbit/s"; exit 1; }
    ip link set can$i up || { echo "parity: cannot bring can$i up"; exit 1; }
done

mask() {
    sed -E 's/\([0-9]{10}\.[0-9]{6}\)/(ABS)/; s/\([0-9]{3}\.[0-9]{6}\)/(REL)/; s/\([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\.[0-9]{6}\)/(DATE)/' "$1"
}

compare() { # name
    rows=$((rows + 1))
    mask "$work/a" > "$work/a.m"
    mask "$work/b" > "$work/b.m"
    if cmp -s "$work/a.m" "$work/b.m" && [ -s "$work/a.m" ]; then
        echo "parity ok:   $1"
    else
        echo "parity FAIL: $1"
        echo "--- can-utils"; cat "$work/a"
        echo "--- ours"; cat "$work/b"
        failed=$((failed + 1))
    fi
}

frames="123#11 0FFFFFF1#1122334455667788 124#R 123#R8 125# 126#1122334455667788 7FF#00"

# candump with the same arguments, both listening to the same frames.
dump_row() { # name, candump arguments...
    name=$1; shift
    timeout 10 candump "$@" > "$work/a" 2>&1 &
    pa=$!
    timeout 10 "$bin/vexor-candump" "$@" > "$work/b" 2>&1 &
    pb=$!
    sleep 0.5
    for f in $frames; do cansend can0 "$f"; sleep 0.05; done
    wait $pa $pb
    compare "$name"
}

dump_row "candump -n 7 can0" -n 7 can0
dump_row "candump -L -n 7 can0" -L -n 7 can0
dump_row "candump -ta -n 7 can0" -ta -n 7 can0
dump_row "candump -t d -n 7 can0" -t d -n 7 can0
dump_row "candump -tz -n 7 can0" -tz -n 7 can0
dump_row "candump -tA -n 7 can0" -tA -n 7 can0
dump_row "candump -n 2 can0,123:7FF" -n 2 can0,123:7FF
dump_row "candump -n 4 can0,123~7FF,0FFFFFF1:1FFFFFFF" -n 4 can0,123~7FF,0FFFFFF1:1FFFFFFF
dump_row "candump -n 3 can0,120:7F0,123~7FF,j" -n 3 can0,120:7F0,123~7FF,j
dump_row "candump -n 2 can0,700:700" -n 2 can0,700:700

# cansend and vexor-cansend: the same texts give the same frames.
timeout 10 candump -L -n 7 can0 > "$work/a.raw" &
p=$!
sleep 0.5
for f in $frames; do cansend can0 "$f"; done
wait $p
timeout 10 candump -L -n 7 can0 > "$work/b.raw" &
p=$!
sleep 0.5
"$bin/vexor-cansend" can0 $frames
wait $p
cp "$work/a.raw" "$work/a"; cp "$work/b.raw" "$work/b"
compare "cansend FRAME vs vexor-cansend can0 FRAME..."

# canplayer: its -v lines and what reaches the other interface.
cat > "$work/trace.log" <<'LOG'
# a header line, passed over
(1700000000.000000) can0 111#01
(1700000000.100000) can0 0FFFFFF2#1122334455667788
(1700000000.200000) can1 222#02
(1700000009.300000) can0 333#R
LOG
play_row() { # name, frames expected on can1, player arguments...
    name=$1; count=$2; shift 2
    timeout 10 candump -L -n "$count" can1 > "$work/dump.a" &
    p=$!
    sleep 0.5
    timeout 20 canplayer "$@" > "$work/play.a" 2>&1
    wait $p
    timeout 10 candump -L -n "$count" can1 > "$work/dump.b" &
    p=$!
    sleep 0.5
    timeout 20 "$bin/vexor-canplayer" "$@" > "$work/play.b" 2>&1
    wait $p
    cat "$work/play.a" "$work/dump.a" > "$work/a"
    cat "$work/play.b" "$work/dump.b" > "$work/b"
    compare "$name"
}
play_row "canplayer -v -s 1 -I trace.log can1=can0" 3 -v -s 1 -I "$work/trace.log" can1=can0
play_row "canplayer -v -t -g 0 -I trace.log can1=can0" 3 -v -t -g 0 -I "$work/trace.log" can1=can0
play_row "canplayer -t -l 2 -g 5 -I trace.log can1=can0" 6 -t -l 2 -g 5 -I "$work/trace.log" can1=can0
play_row "canplayer -v -t -I trace.log" 1 -v -t -I "$work/trace.log"

echo "can-utils parity: $((rows - failed)) of $rows rows alike"
[ "$failed" -eq 0 ]

#!/bin/sh
# Measures a multiplayer race on loopback: bermline-server and N headless
# clients (bermline-sim --connect, half coaches, half robots), each client
# optionally with simulated lag and loss. Prints, per client, the bytes a
# second up and down at its socket and how smoothly remote riders moved,
# the server's CPU time, and whether every client saw every rider, held
# the same lap crossings and printed the server's result.
#
#   [FINISH_WAIT=S] [GATE_DROP=S] [MAX_MINUTES=M] [ROBOTS=0] [STAGGER=S] [SERVER_ARGS='...'] bench/net_race.sh GAME_DIR DATA_DIR CLIENTS [LAG_MS] [LOSS_PERCENT] [TRACK] [LAPS]
#
# GAME_DIR holds bermline-server and bermline-sim (a release build's game
# folder), DATA_DIR the game data (with trained racing lines for robots).
# SERVER_ARGS adds options to the server (--record-traffic FILE keeps the
# race's datagrams). Everything talks over 127.0.0.1 and every program is
# bounded in time.
set -eu
game=$1 data=$2 clients=$3 lag=${4:-0} loss=${5:-0} track=${6:-dunecreek} laps=${7:-1}
out=$(mktemp -d /tmp/bl-net-race.XXXXXX)
port=$((20000 + $$ % 20000))
timeout 600 "$game/bermline-server" --data "$data" --home "$out/server/" --port $port --tracks "$track" \
  --laps "$laps" --races 1 --gate-drop "${GATE_DROP:-3}" --finish-wait "${FINISH_WAIT:-90}" --max-minutes "${MAX_MINUTES:-6}" ${SERVER_ARGS:-} > "$out/server.out" 2>&1 &
server=$!
sleep 0.5
k=0
while [ $k -lt "$clients" ]; do
  robot=""
  [ "${ROBOTS:-1}" = 1 ] && [ $((k % 2)) -eq 1 ] && robot=--robot
  timeout 590 "$game/bermline-sim" --data "$data" --home "$out/c$k/" --connect 127.0.0.1:$port $robot --nolearn \
    --fake-lag "$lag" --fake-loss "$loss" --max-seconds 580 --net-trace "$out/trace$k.txt" > "$out/c$k.out" 2>&1 &
  k=$((k + 1))
  sleep "${STAGGER:-0}"
done
wait
python3 - "$out" "$clients" <<'PY'
import sys, re, glob
out, n = sys.argv[1], int(sys.argv[2])
server = open(f"{out}/server.out").read()
def rows(text):
    lines = text.splitlines()
    at = next((i for i, l in enumerate(lines) if "No. |" in l), None)
    if at is None: return []
    r = []
    for l in lines[at + 1:]:
        if " | " not in l: break
        r.append(l)
    return r
srows = rows(server)
held = {}   # slot -> {client: crossings}
ok_rows = ok_seen = True
for k in range(n):
    text = open(f"{out}/c{k}.out").read()
    riders = re.findall(r"rider slot=(\d+) number=\S+ (local|remote) .*crossings=([-0-9 ]*)", text)
    if len(riders) != n: ok_seen = False
    for slot, kind, log in riders:
        held.setdefault(int(slot), {})[k] = log.split()
    if rows(text) != srows: ok_rows = False
    t = re.search(r"traffic up_Bps=(\d+) down_Bps=(\d+)", text)
    j = re.search(r"remote_track (.*)", text)
    print(f"client {k}: up_Bps={t.group(1) if t else '?'} down_Bps={t.group(2) if t else '?'} {j.group(1) if j else ''}")
agree = True
for slot, logs in held.items():
    lists = list(logs.values())
    for a in lists:
        for b in lists:
            m = min(len(a), len(b))
            if a[:m] != b[:m]: agree = False
print("every client saw every rider:", ok_seen)
print("lap crossings agree across clients:", agree)
print("every client's result equals the server's:", ok_rows, f"({len(srows)} rows)")
print(re.findall(r"race 1 over: .*", server)[0] if "race 1 over" in server else "race did not end")
print(re.findall(r"server cpu_s.*", server)[-1] if "server cpu_s" in server else "no server figures")
print("results:\n" + "\n".join(srows))
print("outputs in", out)
PY

#!/usr/bin/env bash
# bench/network-bounds.sh [BUILD_DIR [BYTES_PER_SECOND [MIB]]]
#
# Whether the plugin's network bounds let a slow but live transfer finish:
# kelvo-host pushes a commit of MIB MiB of incompressible bytes to git daemon
# on 127.0.0.1 through bench/throttled_relay.py at BYTES_PER_SECOND each way,
# then fetches it back into a fresh clone the same way, each under the bounds
# in force (the defaults, or KELVO_GIT_NETWORK_TIMEOUT_MS from the caller).
#
# A push writes its whole pack into the kernel's buffers and then waits for
# the server's verdict, which comes only once the last byte got through: the
# longest silence it sees is the bytes in flight on its connection divided by
# the rate. The script samples them (the client's Send-Q and the relay's
# Recv-Q, from ss) and reports the largest figure with that silence.
#
# Defaults: build/, 65536 bytes per second, 4 MiB.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
rate="${2:-65536}"
mib="${3:-4}"
host="$build/bin/kelvo-host"
plugin="$build/bin/libkelvo-git-plugin.so"
[[ -x "$host" && -f "$plugin" ]] || { echo "build the project first (bash scripts/build.sh)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-bounds-XXXXXX")"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" GIT_CONFIG_NOSYSTEM=1
mkdir -p "$HOME"
git config --global user.name bench
git config --global user.email bench@example.invalid
git config --global init.defaultBranch main

git init -q --bare "$work/served/origin.git"
git -C "$work/served/origin.git" config daemon.receivepack true
git init -q "$work/project"
head -c $((mib << 20)) /dev/urandom >"$work/project/large.bin"
git -C "$work/project" add large.bin
git -C "$work/project" commit -q -m large

daemon_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
git daemon --reuseaddr --listen=127.0.0.1 --port="$daemon_port" --base-path="$work/served" --export-all \
    --enable=receive-pack "$work/served" &
pids+=($!)
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$daemon_port") 2>/dev/null && break
    sleep 0.1
done

coproc relay { exec python3 "$root/bench/throttled_relay.py" "$daemon_port" "$rate"; }
pids+=("$relay_PID")
read -r relay_port <&"${relay[0]}"

# The largest number of bytes waiting between the client and the relay.
sample_in_flight() {
    local most=0 now
    while :; do
        now="$(ss -tnH state established "( dport = :$relay_port or sport = :$relay_port )" |
            awk -v port=":$relay_port" '$4 ~ port"$" { total += $2 } $3 ~ port"$" { total += $1 } END { print total + 0 }')"
        ((now > most)) && most=$now && echo "$most" >"$work/in-flight"
        sleep 0.2
    done
}

run() {
    local what="$1" project="$2"
    shift 2
    echo 0 >"$work/in-flight"
    sample_in_flight &
    local sampler=$!
    local started=$SECONDS status=0
    "$host" --library "$plugin" --project "$project" "$@" >"$work/$what.log" 2>&1 || status=$?
    local elapsed=$((SECONDS - started))
    kill "$sampler"
    wait "$sampler" 2>/dev/null || true
    local most
    most="$(cat "$work/in-flight")"
    printf '%-6s exit %d after %3d s; at most %8d bytes in flight = %5.1f s of silence at %d bytes/s\n' \
        "$what" "$status" "$elapsed" "$most" "$(awk -v b="$most" -v r="$rate" 'BEGIN { print b / r }')" "$rate"
    [[ $status -eq 0 ]] || tail -n 3 "$work/$what.log"
}

url="git://127.0.0.1:$relay_port/origin.git"
git -C "$work/project" remote add origin "$url"
run push "$work/project" push origin

git init -q "$work/clone"
git -C "$work/clone" remote add origin "$url"
run fetch "$work/clone" fetch origin

#!/usr/bin/env bash
# Headless start-up time, idle CPU and memory of nocturo with many stored tasks.
#
# The window's figures (fork to map and to the first paint), and the idle and memory
# figures with 0 and 100 tasks beside KShutdown and qshutdown, are measured by
# bench/compare_peers.sh; this script keeps what that one does not: the headless start-up
# until the local request socket answers, and large task lists (default 100 and 10000).
#
# For each N a configuration folder is made with N tasks in "Nocturo.cfg" (all due at
# least two hours ahead, so none fires while we measure; bench/nocturo_tasks.py). Then
# `nocturo --headless --simulate --config DIR` is started; start-up ends when the local
# request socket answers a request. After a settling pause it reports the CPU time used
# over IDLE_SECONDS (utime+stime from /proc/PID/stat), the private memory (USS:
# Private_Clean+Private_Dirty of /proc/PID/smaps_rollup, and Private_Dirty alone), the
# resident memory (RSS) and, from /usr/bin/time, the peak RSS of the whole run.
#
# Usage: bench/startup_idle.sh [BUILD_DIR]     (default: ./build)
# Environment: COUNTS="100 10000"  IDLE_SECONDS=30  SETTLE_SECONDS=2  START_TIMEOUT=60
#              KEEP_WORK=1 keeps the temporary folder (logs, configuration) for a look
# Needs: bash, python3 (record generator, socket probe), /usr/bin/time, ps.
# Everything runs on the simulated platform in a temporary folder; nothing is sent
# anywhere and the real configuration is not touched.
set -euo pipefail

COUNTS=${COUNTS:-"100 10000"}
IDLE_SECONDS=${IDLE_SECONDS:-30}
SETTLE_SECONDS=${SETTLE_SECONDS:-2}
START_TIMEOUT=${START_TIMEOUT:-60}

die() { echo "startup_idle: $*" >&2; exit 1; }
now_ns() { date +%s%N; }

# ---- the measurement of one running program ------------------------------------------
# Prints one "RESULT mode n startup_ms cpu_percent uss_kib dirty_kib rss_kib peak_kib" line.

# utime + stime of a process, in clock ticks.
cpu_ticks() {
    # The command name (field 2) may hold blanks: count fields after its closing ")".
    local stat rest
    stat=$(<"/proc/$1/stat")
    rest=${stat##*) }
    set -- $rest
    echo $(( ${12} + ${13} ))
}

smaps_kib() {   # $1 pid, $2.. field names to add up
    local pid=$1; shift
    local sum=0 name value
    for name in "$@"; do
        value=$(awk -v f="$name:" '$1 == f { print $2 }' "/proc/$pid/smaps_rollup")
        sum=$(( sum + ${value:-0} ))
    done
    echo "$sum"
}

# Waits until the local request socket answers one harmless request (remove task id 0,
# answered 0), polling every 2 ms; prints the time of the answer in ns. It creates the
# file $2 once it polls, so that the program is started only then: the interpreter's
# own start must not count.
socket_answer_ns() {
    python3 -I -S - "$1" "$START_TIMEOUT" "$2" <<'EOF'
import socket, struct, sys, time
path, timeout = sys.argv[1], float(sys.argv[2])
open(sys.argv[3], "w").close()
frame = struct.pack("<IIIq", 16, 1, 0, 0)   # length, TaskControl, RemoveTask, id 0
end = time.monotonic() + timeout
while time.monotonic() < end:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.connect(path)
        s.sendall(frame)
        answer = s.recv(4)
        if len(answer) == 4:
            print(time.time_ns())
            sys.exit(0)
    except OSError:
        pass
    finally:
        s.close()
    time.sleep(0.002)
sys.exit(1)
EOF
}

measure() {   # $1 n, $2 configuration folder, $3 build dir
    local n=$1 dir=$2 build=$3
    local run="$dir/run" timefile="$dir/time.txt"
    local -a args=(--headless --simulate --config "$dir/config")
    mkdir -p "$run"
    chmod 700 "$run"

    local t0 tpid pid="" poller="" ready="" startup_ms="-"
    socket_answer_ns "$run/TfrmNocturo" "$dir/polling" >"$dir/answer.txt" &
    poller=$!
    for _ in $(seq 1 3000); do
        [ -e "$dir/polling" ] && break
        sleep 0.01
    done
    [ -e "$dir/polling" ] || die "the socket probe did not start"
    t0=$(now_ns)
    NOCTURO_RUNTIME_DIR="$run" NOCTURO_LANGUAGE_DIR="$build/bin/Language" \
        /usr/bin/time -o "$timefile" -f '%M' "$build/bin/nocturo" "${args[@]}" \
        >"$dir/stdout.txt" 2>"$dir/stderr.txt" &
    tpid=$!
    # The program is the one child of /usr/bin/time.
    for _ in $(seq 1 500); do
        pid=$(ps -o pid= --ppid "$tpid" | tr -d ' ' || true)
        [ -n "$pid" ] && break
        sleep 0.002
    done
    [ -n "$pid" ] || die "nocturo did not start (see $dir/stderr.txt)"
    # Interrupted or failed from here on: the program we started ends too.
    trap 'kill -TERM "$pid" 2>/dev/null || true' EXIT INT TERM

    wait "$poller" && ready=$(<"$dir/answer.txt")
    if [ -n "$ready" ]; then
        startup_ms=$(awk -v a="$t0" -v b="$ready" 'BEGIN { printf "%.0f", (b - a) / 1e6 }')
    else
        startup_ms="none"   # no answer within START_TIMEOUT
    fi
    kill -0 "$pid" 2>/dev/null || die "nocturo ended early (see $dir/stderr.txt)"

    sleep "$SETTLE_SECONDS"
    local hz c0 c1 s0 s1 cpu uss dirty rss peak
    hz=$(getconf CLK_TCK)
    c0=$(cpu_ticks "$pid"); s0=$(now_ns)
    sleep "$IDLE_SECONDS"
    c1=$(cpu_ticks "$pid"); s1=$(now_ns)
    cpu=$(awk -v t=$(( c1 - c0 )) -v hz="$hz" -v ns=$(( s1 - s0 )) 'BEGIN { printf "%.3f", 100 * t / hz / (ns / 1e9) }')
    uss=$(smaps_kib "$pid" Private_Clean Private_Dirty)
    dirty=$(smaps_kib "$pid" Private_Dirty)
    rss=$(smaps_kib "$pid" Rss)

    kill -TERM "$pid"
    wait "$tpid" 2>/dev/null || true
    trap - EXIT INT TERM
    peak=$(tail -n 1 "$timefile" 2>/dev/null || echo "-")
    echo "RESULT headless $n $startup_ms $cpu $uss $dirty $rss $peak"
}

# ---- main ---------------------------------------------------------------------------

BUILD=$(cd "${1:-build}" && pwd) || die "no build folder ${1:-build}"
[ -x "$BUILD/bin/nocturo" ] || die "$BUILD/bin/nocturo not built (cmake --build $BUILD --target nocturo)"
[ -x /usr/bin/time ] || die "/usr/bin/time missing (Debian package: time)"
command -v python3 >/dev/null || die "python3 missing"

WORK=$(mktemp -d -t nocturo-bench.XXXXXX)
if [ -n "${KEEP_WORK:-}" ]; then
    echo "work folder: $WORK" >&2
else
    trap 'rm -rf "$WORK"' EXIT
fi
# Qt and the desktop libraries keep their caches and settings in the temporary folder.
export XDG_CONFIG_HOME="$WORK/xdg-config" XDG_CACHE_HOME="$WORK/xdg-cache" XDG_DATA_HOME="$WORK/xdg-data"
export XDG_RUNTIME_DIR="$WORK/xdg-runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

results=()
for n in $COUNTS; do
    dir="$WORK/headless-$n"
    mkdir -p "$dir/config"
    python3 "$(dirname "$0")/nocturo_tasks.py" "$dir/config/Nocturo.cfg" "$n"
    echo "measuring headless, $n tasks (${IDLE_SECONDS} s idle) ..." >&2
    line=$(measure "$n" "$dir" "$BUILD")
    [ -n "$line" ] || die "no result for $n tasks (see $dir)"
    results+=("$line")
done

mib() { if [[ "$1" =~ ^[0-9]+$ ]]; then awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; else echo "$1"; fi; }
printf '\n%-9s %7s %12s %11s %9s %11s %9s %10s\n' mode tasks "start-up ms" "idle CPU %" "USS MiB" "dirty MiB" "RSS MiB" "peak MiB"
for line in "${results[@]}"; do
    read -r _ mode n startup cpu uss dirty rss peak <<<"$line"
    printf '%-9s %7s %12s %11s %9s %11s %9s %10s\n' "$mode" "$n" "$startup" "$cpu" \
        "$(mib "$uss")" "$(mib "$dirty")" "$(mib "$rss")" "$(mib "$peak")"
done
cat <<EOF
start-up: until the request socket answers ("none": no answer within ${START_TIMEOUT} s)
          (the window's figures and the peers: bench/compare_peers.sh)
idle CPU: utime+stime over ${IDLE_SECONDS} s, after ${SETTLE_SECONDS} s of settling
USS:      Private_Clean+Private_Dirty; the clean part counts library pages no other
          process maps at the moment, so it moves with what else runs
dirty:    Private_Dirty alone: the program's own heap and data
peak:     the largest RSS of the whole run (/usr/bin/time)
EOF

#!/usr/bin/env bash
# Nocturo side by side with the two schedulers a Linux user would otherwise pick:
# KShutdown and qshutdown (Debian packages; `scripts/install-deps.sh --bench`).
#
# For every row (program and state) and every round it measures one fresh start:
#   map      fork -> first MapNotify of the program's top-level window (bench/xwatch,
#            a small X client that listens for it; the fork time is bash's $EPOCHREALTIME)
#   paint    that MapNotify -> the first DamageNotify on the window: the program's own
#            first frame (Qt windows have no server-drawn background)
#   USS      Private_Clean + Private_Dirty, PSS and Private_Dirty of /proc/PID/smaps_rollup,
#            MEMORY_AT seconds after the fork
#   idle     over IDLE_SECONDS right after that: CPU % of one core from the run time of
#            /proc/PID/task/*/schedstat, and wake-ups per second from the voluntary and
#            involuntary context switches of /proc/PID/task/*/status. Both are sampled every
#            SAMPLE_SECONDS, so that a thread that ends counts up to its last sample and one
#            that starts counts from zero.
# Rows: Nocturo with 0 and TASKS stored tasks (due two hours ahead or later), each shown,
# in the tray (started with /Startup, a tray present) and headless; KShutdown counting
# down a "Test" action (`kshutdown --test 2h`: an action that does nothing), shown and in
# the tray (--init); qshutdown shown, its countdown not started (it does not start hidden:
# its "Hide_at_startup" leaves the window shown). A program in the tray state that maps a
# window anyway is reported. ROUNDS interleaved rounds: round 1 runs every row once, then round 2, ...
# It prints one table (median and min-max of the rounds), the ratios of Nocturo's rows to
# each peer, and the goals with the figure that meets or misses each.
#
# Every run is on this script's own Xvfb (-nolisten tcp), with a private session bus and a
# private stand-in system bus (no services to activate), a fresh HOME and XDG folders, and
# a clean environment. Nocturo runs with --simulate and --config in the run's folder.
# SAFETY: the peers are real shutdown tools. KShutdown runs only the "Test" action, and
# qshutdown never starts its countdown; besides, logind or ConsoleKit calls of theirs land
# on the stand-in system bus, where nothing answers, and PATH starts with a folder of
# stand-ins for shutdown, poweroff, reboot, systemctl, loginctl, sudo, dbus-send, qdbus ...
# that only record their call (reported after the table). Every started process is ended
# after each run and on exit.
#
# Usage: bench/compare_peers.sh [BUILD_DIR]        (default: ./build)
# Environment: ROUNDS=5  IDLE_SECONDS=60  MEMORY_AT=10  SAMPLE_SECONDS=2  TASKS=100
#              START_TIMEOUT=30  STATES="shown tray headless"  PEERS="kshutdown qshutdown"
#              KEEP_WORK=1 keeps the temporary folder (logs, configurations) for a look
# Takes about rows x ROUNDS x (MEMORY_AT + IDLE_SECONDS + 2) seconds: 10 rows, 5 rounds,
# 60 s -> about 75 minutes.
# Needs: Xvfb (xvfb), dbus-daemon (dbus), xwininfo (x11-utils), python3, trayer for the
# tray rows, and bench/xwatch (built with the benchmarks when libxdamage-dev is there, or
# compiled here with cc).
set -euo pipefail
export LC_ALL=C   # a decimal point in $EPOCHREALTIME, awk and sort

ROUNDS=${ROUNDS:-5}
IDLE_SECONDS=${IDLE_SECONDS:-60}
MEMORY_AT=${MEMORY_AT:-10}
SAMPLE_SECONDS=${SAMPLE_SECONDS:-2}
TASKS=${TASKS:-100}
START_TIMEOUT=${START_TIMEOUT:-30}
STATES=${STATES:-"shown tray headless"}
PEERS=${PEERS:-"kshutdown qshutdown"}

die() { echo "compare_peers: $*" >&2; exit 1; }
note() { echo "compare_peers: $*" >&2; }

for v in ROUNDS IDLE_SECONDS MEMORY_AT SAMPLE_SECONDS TASKS START_TIMEOUT; do
    [[ ${!v} =~ ^[0-9]+$ ]] || die "$v must be a whole number (is \"${!v}\")"
done
if [ "$ROUNDS" -lt 1 ] || [ "$SAMPLE_SECONDS" -lt 1 ] || [ "$IDLE_SECONDS" -lt "$SAMPLE_SECONDS" ]; then
    die "ROUNDS >= 1 and IDLE_SECONDS >= SAMPLE_SECONDS >= 1 are needed"
fi
[ "${BASH_VERSINFO[0]}" -ge 5 ] || die "bash 5 or later is needed (\$EPOCHREALTIME)"

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-build}" 2>/dev/null && pwd) || die "no build folder ${1:-build}"
NOCTURO="$BUILD/bin/nocturo"
[ -x "$NOCTURO" ] || die "$NOCTURO not built (cmake --build $BUILD --target nocturo)"

need() {   # $1 command, $2 Debian package
    command -v "$1" >/dev/null || die "$1 is missing (Debian package $2; scripts/install-deps.sh --bench installs it)"
}
need Xvfb xvfb
need dbus-daemon dbus
need xwininfo x11-utils
need python3 python3
[[ " $STATES " == *" tray "* ]] && need trayer trayer

WORK=$(mktemp -d -t nocturo-compare.XXXXXX)
[ -n "${KEEP_WORK:-}" ] && note "work folder: $WORK"

# ---- processes we started, ended on every way out --------------------------------------
XVFB_PID=""
RUN_PIDS=()   # the current run's processes (program, watcher, tray, buses)

stop_pid() {   # ends one process we started: TERM, then KILL after 3 s
    local pid=$1
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 1 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
stop_run() {
    local pid
    for pid in "${RUN_PIDS[@]}"; do
        [ -n "$pid" ] && stop_pid "$pid"
    done
    RUN_PIDS=()
}
cleanup() {
    stop_run
    [ -n "$XVFB_PID" ] && stop_pid "$XVFB_PID"
    if [ -z "${KEEP_WORK:-}" ]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# A watcher that is gone must not end the script when we write to it.
trap '' PIPE

# ---- the watcher ---------------------------------------------------------------------
XWATCH="$BUILD/bin/xwatch"
if [ ! -x "$XWATCH" ]; then
    XWATCH="$WORK/xwatch"
    command -v cc >/dev/null || die "bench/xwatch is not built and cc is missing (build-essential)"
    cc -O2 -o "$XWATCH" "$HERE/xwatch.c" -lX11 -lXdamage 2>"$WORK/xwatch-cc.txt" \
        || die "bench/xwatch did not compile (libx11-dev and libxdamage-dev needed; scripts/install-deps.sh --bench): $(head -n 3 "$WORK/xwatch-cc.txt")"
fi

# ---- stand-ins for every command that could end the session ---------------------------
STANDIN="$WORK/standin"
CALLS="$WORK/standin-calls.txt"
mkdir -p "$STANDIN"
: >"$CALLS"
for cmd in shutdown poweroff reboot halt systemctl loginctl sudo pkexec dbus-send gdbus qdbus qdbus-qt5 \
           pm-suspend pm-hibernate pm-suspend-hybrid systemd-run xdg-screensaver xscreensaver-command \
           gnome-session-quit qdbus6 xset; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$cmd" "$CALLS" >"$STANDIN/$cmd"
    chmod +x "$STANDIN/$cmd"
done

# A bus with no service folders: nothing is started on demand, and nothing answers for
# logind or ConsoleKit.
bus_config() {   # $1 socket path
    cat <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}
start_bus() {   # $1 folder, $2 name; sets BUS_ADDRESS
    local dir=$1 name=$2
    bus_config "$dir/$name.sock" >"$dir/$name.conf"
    dbus-daemon --config-file="$dir/$name.conf" --fork --print-pid=3 3>"$dir/$name.pid" >/dev/null \
        || die "dbus-daemon did not start"
    RUN_PIDS+=("$(<"$dir/$name.pid")")
    BUS_ADDRESS="unix:path=$dir/$name.sock"
}

# ---- the X server ----------------------------------------------------------------------
exec 5>"$WORK/display.txt"
Xvfb -displayfd 5 -nolisten tcp -screen 0 1280x1024x24 >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 5>&-
for _ in $(seq 1 100); do
    [ -s "$WORK/display.txt" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || die "Xvfb did not start (see $WORK/xvfb.log)"
    sleep 0.1
done
[ -s "$WORK/display.txt" ] || die "Xvfb gave no display number"
DISPLAY_NAME=":$(head -n 1 "$WORK/display.txt")"

# ---- the rows ------------------------------------------------------------------------
ROWS=()
for n in 0 "$TASKS"; do
    for state in $STATES; do
        ROWS+=("nocturo:$n:$state")
    done
done
for peer in $PEERS; do
    case $peer in kshutdown|qshutdown) ;; *) die "unknown peer $peer (kshutdown or qshutdown)";; esac
    if ! command -v "$peer" >/dev/null; then
        note "$peer is not installed: its rows are left out (scripts/install-deps.sh --bench installs it)"
        continue
    fi
    for state in $STATES; do
        [ "$state" = headless ] && continue   # the peers have no mode without a window
        # qshutdown's "Hide_at_startup" leaves its window shown (checked with trayer), so it
        # has no tray state to measure; its idle figures are those of the shown row.
        [ "$peer$state" = qshutdowntray ] && continue
        ROWS+=("$peer::$state")
    done
done
row_label() {   # nocturo:100:tray -> "Nocturo 100 tray"
    local prog n state
    IFS=: read -r prog n state <<<"$1"
    case $prog in
        nocturo) echo "Nocturo $n $state" ;;
        kshutdown) echo "KShutdown $state" ;;
        qshutdown) echo "qshutdown $state" ;;
    esac
}

# ---- one run -------------------------------------------------------------------------

# Private_Clean, Private_Dirty and Pss in KiB, one line.
memory_kib() {
    local key value clean=0 dirty=0 pss=0
    while read -r key value _; do
        case $key in
            Private_Clean:) clean=$value ;;
            Private_Dirty:) dirty=$value ;;
            Pss:) pss=$value ;;
        esac
    done <"/proc/$1/smaps_rollup"
    echo "$(( clean + dirty )) $pss $dirty"
}

# Run time (ns) and context switches of every thread, as "tid runtime switches" lines.
# Builtins only: the sampler must not wake anything itself.
thread_counters() {
    local task tid run rest key value switches
    for task in /proc/"$1"/task/*; do
        tid=${task##*/}
        { read -r run rest <"$task/schedstat"; } 2>/dev/null || continue
        switches=0
        while read -r key value; do
            case $key in
                voluntary_ctxt_switches:|nonvoluntary_ctxt_switches:) switches=$(( switches + value )) ;;
            esac
        done <"$task/status" 2>/dev/null || continue
        echo "$tid $run $switches"
    done
}

# Idle CPU % of one core and wake-ups/s over IDLE_SECONDS.
idle_figures() {
    local pid=$1 t0 t1 tid run sw
    local -A base_run base_sw last_run last_sw
    t0=$EPOCHREALTIME
    while read -r tid run sw; do
        base_run[$tid]=$run; base_sw[$tid]=$sw; last_run[$tid]=$run; last_sw[$tid]=$sw
    done < <(thread_counters "$pid")
    local end=$(( ${t0%.*} + IDLE_SECONDS ))
    local now=${t0%.*}
    while [ "$now" -lt "$end" ]; do
        local wait=$(( end - now < SAMPLE_SECONDS ? end - now : SAMPLE_SECONDS ))
        sleep "$wait"
        kill -0 "$pid" 2>/dev/null || { echo "gone gone"; return; }
        while read -r tid run sw; do
            # A thread born during the measurement counts from zero.
            [ -n "${base_run[$tid]+x}" ] || { base_run[$tid]=0; base_sw[$tid]=0; }
            last_run[$tid]=$run; last_sw[$tid]=$sw
        done < <(thread_counters "$pid")
        t1=$EPOCHREALTIME
        now=${t1%.*}
    done
    local total_run=0 total_sw=0
    for tid in "${!last_run[@]}"; do
        total_run=$(( total_run + last_run[$tid] - base_run[$tid] ))
        total_sw=$(( total_sw + last_sw[$tid] - base_sw[$tid] ))
    done
    awk -v r="$total_run" -v s="$total_sw" -v a="$t0" -v b="$t1" \
        'BEGIN { d = b - a; printf "%.4f %.3f", 100 * r / 1e9 / d, s / d }'
}

# Waits until the tray panel is there and owns the tray selection.
wait_for_tray() {
    for _ in $(seq 1 100); do
        DISPLAY=$DISPLAY_NAME xwininfo -root -children 2>/dev/null | grep -q '("panel" "trayer")' && { sleep 0.3; return 0; }
        sleep 0.05
    done
    return 1
}

# qshutdown's settings: not its first start (no welcome dialog and preferences), countdown
# not started at start, 24 hours on the clock.
qshutdown_config() {   # $1 home, $2 state
    local home=$1 hidden=false
    if [ "$2" = tray ]; then hidden=true; fi
    mkdir -p "$home/.qshutdown" "$home/.config/Unknown Organization"
    printf '[General]\nfirst_start=false\n' >"$home/.config/Unknown Organization/qshutdown.conf"
    cat >"$home/.qshutdown/qshutdown.conf" <<EOF
[General]
Autostart=false
Hide_at_startup=$hidden
Lock_all=false
Lock_screen=false
Quit_after_countdown_ended=false
Quit_on_close=false

[CheckBoxes]
Disable_tray_icon=false
countdown=true
lock=false
target_time=false
warnings=true

[Logfile]
logging=false

[Time]
countdown_at_startup=false
countdown_minutes=1439
time_hour=22
time_minute=0
EOF
}

# Prints "map_ms paint_ms uss_kib pss_kib dirty_kib cpu_percent wakeups" ("-" where none).
run_once() {   # $1 row, $2 round
    local prog n state
    IFS=: read -r prog n state <<<"$1"
    local dir="$WORK/round$2-${prog}-${n:-x}-$state"
    local home="$dir/home"
    mkdir -p "$home" "$dir/xdg/config" "$dir/xdg/cache" "$dir/xdg/data" "$dir/xdg/state" "$dir/xdg/runtime"
    chmod 700 "$dir/xdg/runtime"

    local -a cmd
    case $prog in
        nocturo)
            mkdir -p "$dir/config"
            python3 "$HERE/nocturo_tasks.py" "$dir/config/Nocturo.cfg" "$n"
            cmd=("$NOCTURO" --simulate --config "$dir/config")
            [ "$state" = headless ] && cmd+=(--headless)
            [ "$state" = tray ] && cmd+=(/Startup)
            ;;
        kshutdown)
            cmd=(kshutdown --test 2h)
            [ "$state" = tray ] && cmd=(kshutdown --init --test 2h)
            ;;
        qshutdown)
            qshutdown_config "$home" "$state"
            cmd=(qshutdown)
            ;;
    esac

    local session system
    start_bus "$dir" session-bus
    session=$BUS_ADDRESS
    start_bus "$dir" system-bus
    system=$BUS_ADDRESS
    local -a envv=(
        PATH="$STANDIN:/usr/local/bin:/usr/bin:/bin"
        HOME="$home" USER="${USER:-root}" LOGNAME="${LOGNAME:-root}" LANG=C.UTF-8
        XDG_CONFIG_HOME="$dir/xdg/config" XDG_CACHE_HOME="$dir/xdg/cache" XDG_DATA_HOME="$dir/xdg/data"
        XDG_STATE_HOME="$dir/xdg/state" XDG_RUNTIME_DIR="$dir/xdg/runtime"
        DBUS_SESSION_BUS_ADDRESS="$session" DBUS_SYSTEM_BUS_ADDRESS="$system"
    )
    [ "$state" != headless ] && envv+=(DISPLAY="$DISPLAY_NAME")

    if [ "$state" = tray ]; then
        env -i "${envv[@]}" trayer --edge top --align right --widthtype pixel --width 200 --height 24 \
            >"$dir/trayer.log" 2>&1 &
        RUN_PIDS+=($!)
        wait_for_tray || die "trayer did not show its panel (see $dir/trayer.log)"
    fi

    # The watcher listens before the program exists; it gets the program's PID afterwards.
    # Its descriptors are copied: bash closes the coprocess's own when it ends, and it ends
    # right after printing what we still have to read.
    # In the tray it only checks that no window of the program is mapped.
    local watch_out="" watch_in=""
    if [ "$state" != headless ]; then
        coproc WATCH { DISPLAY=$DISPLAY_NAME exec "$XWATCH" "$START_TIMEOUT" 2>"$dir/xwatch.log"; }
        RUN_PIDS+=("$WATCH_PID")
        exec {watch_out}<&"${WATCH[0]}" {watch_in}>&"${WATCH[1]}"
        local ready=""
        read -r -t 10 -u "$watch_out" ready || true
        [ "$ready" = ready ] || die "bench/xwatch did not start (see $dir/xwatch.log)"
    fi

    local t0 pid
    t0=$EPOCHREALTIME
    env -i "${envv[@]}" "${cmd[@]}" >"$dir/program.log" 2>&1 &
    pid=$!
    RUN_PIDS+=("$pid")

    local map_ms="-" paint_ms="-" key value map_ns="" paint_ns=""
    if [ -n "$watch_out" ]; then
        echo "$pid" >&"$watch_in" || true
    fi
    if [ -n "$watch_out" ] && [ "$state" = shown ]; then
        while read -r -t "$START_TIMEOUT" -u "$watch_out" key value; do
            case $key in
                map) map_ns=$value ;;
                paint) paint_ns=$value; break ;;
            esac
        done
        exec {watch_out}<&- {watch_in}>&-
        if [ -n "$map_ns" ]; then
            # ns since the epoch less $EPOCHREALTIME (seconds with a fraction), without losing digits
            map_ms=$(awk -v a="$t0" -v b="$map_ns" 'BEGIN { split(a, p, "."); printf "%.1f", ((b - p[1] * 1e9) / 1e6) - ("0." p[2]) * 1000 }')
        else
            note "$(row_label "$1"), round $2: no window mapped within ${START_TIMEOUT} s"
        fi
        if [ -n "$paint_ns" ]; then
            paint_ms=$(awk -v a="$map_ns" -v b="$paint_ns" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
        fi
    fi

    # Memory MEMORY_AT seconds after the fork, then the idle figures.
    local wake
    wake=$(awk -v a="$t0" -v m="$MEMORY_AT" -v n="$EPOCHREALTIME" 'BEGIN { w = a + m - n; printf "%.3f", (w > 0 ? w : 0) }')
    sleep "$wake"
    if ! kill -0 "$pid" 2>/dev/null; then
        note "$(row_label "$1"), round $2: the program ended early (see $dir/program.log)"
        if [ -n "$watch_out" ]; then exec {watch_out}<&- {watch_in}>&-; fi
        stop_run
        echo "$1 $map_ms $paint_ms - - - - -"
        return 0
    fi
    local mem idle
    mem=$(memory_kib "$pid")
    # Not in a command substitution: a TERM then waits one sample, not the whole idle time.
    idle_figures "$pid" >"$dir/idle.txt"
    idle=$(<"$dir/idle.txt")
    if [ "$state" = tray ]; then
        if read -r -t 0.5 -u "$watch_out" key value && [ "$key" = map ]; then
            note "$(row_label "$1"), round $2: the program mapped a window although it should wait in the tray"
        fi
        exec {watch_out}<&- {watch_in}>&-
    fi
    if [ "$idle" = "gone gone" ]; then
        note "$(row_label "$1"), round $2: the program ended while idle (see $dir/program.log)"
        idle="- -"
    fi
    stop_run
    echo "$1 $map_ms $paint_ms $mem $idle"
}

# ---- the rounds ----------------------------------------------------------------------
RESULTS="$WORK/results.txt"
: >"$RESULTS"
per_run=$(( MEMORY_AT + IDLE_SECONDS + 2 ))
note "${#ROWS[@]} rows x $ROUNDS rounds, about $(( ${#ROWS[@]} * ROUNDS * per_run / 60 + 1 )) minutes (display $DISPLAY_NAME)"
for round in $(seq 1 "$ROUNDS"); do
    for row in "${ROWS[@]}"; do
        note "round $round/$ROUNDS: $(row_label "$row")"
        run_once "$row" "$round" >>"$RESULTS"
    done
done

# ---- the table -----------------------------------------------------------------------
# The figures of one row and column (2 map ... 8 wake-ups) over the rounds, sorted, scaled.
values() {   # $1 row, $2 column, $3 scale (1, or 1024 for KiB -> MiB)
    awk -v row="$1" -v c="$2" -v s="$3" '$1 == row && $c != "-" { print $c / s }' "$RESULTS" | sort -g
}
median() {   # "-" when none
    values "$@" | awk '{ v[++n] = $1 } END { if (!n) print "-"; else print (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'
}
cell() {   # $4 printf format: "median (min-max)"
    values "$1" "$2" "$3" | awk -v f="$4" '{ v[++n] = $1 }
        END { if (!n) { print "-"; exit }
              m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
              if (n == 1) printf f "\n", m; else printf f " (" f "-" f ")\n", m, v[1], v[n] }'
}
ratio() {   # $1 ours, $2 theirs
    awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-") print "-"
        else if (b + 0 == 0) print (a + 0 == 0) ? "both 0" : "peer 0"; else printf "%.2f", a / b }'
}

COLUMNS_SPEC=("2 1 %.0f" "3 1 %.1f" "4 1024 %.1f" "5 1024 %.1f" "6 1024 %.1f" "7 1 %.3f" "8 1 %.2f")
HEADERS=("map ms" "paint ms" "USS MiB" "PSS MiB" "dirty MiB" "idle CPU %" "wake-ups/s")
GOALS=("<= 90" "<= 20" "<= 24, hl 10" "" "" "<= 0.01 hidden" "<= 0.2 hidden")

echo
echo "Nocturo and its peers: median (min-max) of $ROUNDS interleaved rounds; memory ${MEMORY_AT} s after"
echo "the start, idle over ${IDLE_SECONDS} s; display $DISPLAY_NAME (Xvfb), $(nproc) cores, $(uname -r)"
printf '%-20s' "program / state"
for h in "${HEADERS[@]}"; do printf ' | %-21s' "$h"; done
echo
printf '%-20s' "goal, $TASKS tasks"
for g in "${GOALS[@]}"; do printf ' | %-21s' "$g"; done
echo
printf '%-20s' "--------------------"
for _ in "${HEADERS[@]}"; do printf ' | %-21s' "---------------------"; done
echo
for row in "${ROWS[@]}"; do
    printf '%-20s' "$(row_label "$row")"
    for spec in "${COLUMNS_SPEC[@]}"; do
        read -r col scale fmt <<<"$spec"
        printf ' | %-21s' "$(cell "$row" "$col" "$scale" "$fmt")"
    done
    echo
done

# The peer row that a Nocturo row is compared with: the same state; headless against the
# peer in the tray (a peer has no mode without a window), else shown.
peer_row() {   # $1 peer, $2 state
    local s
    for s in "$2" tray shown; do
        [ "$s" = headless ] && continue
        if printf '%s\n' "${ROWS[@]}" | grep -qx "$1::$s"; then echo "$1::$s"; return; fi
    done
}
PRESENT_PEERS=()
for peer in $PEERS; do
    printf '%s\n' "${ROWS[@]}" | grep -q "^$peer::" && PRESENT_PEERS+=("$peer")
done

if [ ${#PRESENT_PEERS[@]} -gt 0 ]; then
    echo
    echo "Ratios of the medians, Nocturo / peer (below 1: Nocturo is faster or smaller); each Nocturo row"
    echo "against the peer in the same state (headless against the peer in the tray; shown where it has no tray row)"
    for peer in "${PRESENT_PEERS[@]}"; do
        printf '%-20s' "vs $peer"
        for h in "${HEADERS[@]}"; do printf ' | %-10s' "${h% *}"; done
        echo
        for row in "${ROWS[@]}"; do
            [[ $row == nocturo:* ]] || continue
            IFS=: read -r _ _ state <<<"$row"
            other=$(peer_row "$peer" "$state")
            printf '%-20s' "$(row_label "$row")"
            for spec in "${COLUMNS_SPEC[@]}"; do
                read -r col scale _ <<<"$spec"
                printf ' | %-10s' "$(ratio "$(median "$row" "$col" "$scale")" "$(median "$other" "$col" "$scale")")"
            done
            echo
        done
    done
fi

# ---- the goals -------------------------------------------------------------------------
goal_line() {   # $1 text, $2 row, $3 column, $4 scale, $5 limit, $6 unit, $7 state of the peer row
    local m verdict peers="" peer other
    m=$(median "$2" "$3" "$4")
    if [ "$m" = "-" ]; then
        verdict="not measured"
    else
        verdict=$(awk -v m="$m" -v l="$5" 'BEGIN { print (m <= l) ? "met" : "missed" }')
        m=$(awk -v m="$m" 'BEGIN { printf (m < 1 ? "%.4f" : "%.1f"), m }')
    fi
    for peer in "${PRESENT_PEERS[@]}"; do
        other=$(peer_row "$peer" "$7")
        peers+="  ${peer}: $(ratio "$(median "$2" "$3" "$4")" "$(median "$other" "$3" "$4")")"
    done
    printf '  %-44s %10s %-5s (goal <= %s %s) %-12s%s\n' "$1" "$m" "$6" "$5" "$6" "$verdict" "$peers"
}
printf '%s\n' "${ROWS[@]}" | grep -qx "nocturo:$TASKS:shown" && shown=1 || shown=""
echo
echo "Goals (medians; the ratio to each peer's row as in the ratios above)"
if [ -n "$shown" ]; then
    goal_line "window mapped, $TASKS tasks" "nocturo:$TASKS:shown" 2 1 90 ms shown
    goal_line "first paint after the map, $TASKS tasks" "nocturo:$TASKS:shown" 3 1 20 ms shown
    goal_line "USS with the window, $TASKS tasks" "nocturo:$TASKS:shown" 4 1024 24 MiB shown
fi
for state in tray headless; do
    printf '%s\n' "${ROWS[@]}" | grep -qx "nocturo:$TASKS:$state" || continue
    goal_line "wake-ups, $TASKS tasks, $state" "nocturo:$TASKS:$state" 8 1 0.2 /s "$state"
    goal_line "idle CPU, $TASKS tasks, $state" "nocturo:$TASKS:$state" 7 1 0.01 % "$state"
done
printf '%s\n' "${ROWS[@]}" | grep -qx "nocturo:$TASKS:headless" \
    && goal_line "USS headless, $TASKS tasks" "nocturo:$TASKS:headless" 4 1024 10 MiB headless

cat <<EOF

goals: for the rows with $TASKS tasks; USS <= 24 MiB with the window, <= 10 MiB headless ("hl");
       idle goals for the tray and headless rows
map:   fork -> first MapNotify of the program's top-level window (by _NET_WM_PID), no window manager
paint: that MapNotify -> first DamageNotify on the window (the program's first frame)
USS:   Private_Clean + Private_Dirty; the clean part counts library pages that no other process
       maps at that moment, so it moves with whatever else runs on the machine (other Qt programs)
dirty: Private_Dirty alone: the program's own heap and data
idle:  run time of all threads (schedstat) over ${IDLE_SECONDS} s, as % of one core; wake-ups:
       voluntary + involuntary context switches of all threads per second
EOF
if [ -s "$CALLS" ]; then
    echo
    echo "Stand-in commands that were called (none was run for real):"
    sort "$CALLS" | uniq -c
fi

#!/bin/sh
# Schedules the sample schools with fixed seeds through karvela-cli and prints
# one table; then, when asked, the kept score at a fixed stop time with one run
# against two runs at once; then the evaluation and run benchmarks. Build first
# with `make bench` (a Release tree in build-release).
#
#   bench/engine.sh                      strength 1, the strength's own StopTime, one run
#   STOP_TIME_MS=0 bench/engine.sh       stop votes may fall from the start
#   SEEDS="1 2 3" SIZES="medium large" KINDS=tight STRENGTH=2 ALGO=2021 bench/engine.sh
#   THREADS=2 bench/engine.sh            two runs at once, the best kept
#   COMPARE_STOP_MS=5000 bench/engine.sh also --threads 1 against 2 at that stop time
#   COMPARE_ONLY=1 COMPARE_STOP_MS=5000 bench/engine.sh   only the comparison
#
# Ordinary samples are generated with seed 1 (SAMPLE_SEED to change it) and run
# with each seed; tight samples are generated and run with each seed, unless
# SAMPLE_SEED is given. zero_ms is reached_zero_ms: the first time every lesson
# stood with no violation ("-" never); wall_ms is the whole command, start-up
# and storing included.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-release}
cli=$build/karvela-cli
bench=$build/bench/engine_bench
seeds=${SEEDS:-"1 2 3 4 5 6 7 8 9 10"}
sizes=${SIZES:-"small medium large"}
kinds=${KINDS:-"ordinary tight"}
strength=${STRENGTH:-1}
algo=${ALGO:-2025}
stop=${STOP_TIME_MS:-}
threads=${THREADS:-1}
compare=${COMPARE_STOP_MS:-}
sample_seed=${SAMPLE_SEED:-}

if [ ! -x "$cli" ]; then
    echo "karvela-cli not found in $build: run 'make bench' first" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/karvela-engine-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export KARVELA_HOME="$work"

field() {  # field NAME JSON
    printf '%s' "$2" | sed -n "s/.*\"$1\":\(null\|\"[^\"]*\"\|[-0-9.e+]*\).*/\1/p"
}
now_ms() {
    echo $(($(date +%s%N) / 1000000))
}
# sample KIND SIZE SEED: the sample file, made once.
sample() {
    file=$work/$1-$2-$3.kvx
    if [ ! -f "$file" ]; then
        if [ "$1" = tight ]; then
            "$cli" sample "$file" --size "$2" --seed "$3" --tight >/dev/null 2>&1
        else
            "$cli" sample "$file" --size "$2" --seed "$3" >/dev/null 2>&1
        fi
    fi
    echo "$file"
}
sample_seed_for() {  # KIND SEED
    if [ -n "$sample_seed" ]; then echo "$sample_seed"
    elif [ "$1" = tight ]; then echo "$2"
    else echo 1
    fi
}
# schedule FILE SEED THREADS [STOP]: runs on a copy of FILE; leaves the JSON
# summary in $out and the whole command's time in $wall_ms.
schedule() {
    cp "$1" "$work/run.kvx"
    set -- "$work/run.kvx" --seed "$2" --threads "$3" --strength "$strength" --algo "$algo" --json ${4:+--stop-time-ms "$4"}
    started=$(now_ms)
    "$cli" schedule "$@" >"$work/out.json" 2>/dev/null || true
    wall_ms=$(($(now_ms) - started))
    out=$(cat "$work/out.json")
}

if [ -z "${COMPARE_ONLY:-}" ]; then
echo "threads $threads, strength $strength, algo $algo, stop time ${stop:-the strength's}"
printf '%-8s %-7s %6s %5s %-9s %15s %5s %8s %9s %9s %9s %9s %9s %9s %s\n' \
    kind size sample seed end placed viol score first_ms zero_ms total_ms wall_ms moves accepted verify
for kind in $kinds; do
    for size in $sizes; do
        for seed in $seeds; do
            s=$(sample_seed_for "$kind" "$seed")
            schedule "$(sample "$kind" "$size" "$s")" "$seed" "$threads" "$stop"
            "$cli" verify "$work/run.kvx" >/dev/null 2>&1 && valid=ok || valid=INVALID
            zero=$(field reached_zero_ms "$out")
            [ "$zero" = null ] && zero=-
            printf '%-8s %-7s %6s %5s %-9s %15s %5s %8s %9s %9s %9s %9s %9s %9s %s\n' "$kind" "$size" "$s" "$seed" \
                "$(field end "$out" | tr -d '"')" "$(field placed "$out")/$(field total "$out")" \
                "$(field violations "$out")" "$(field score "$out")" "$(field first_phase_ms "$out")" \
                "$zero" "$(field total_ms "$out")" "$wall_ms" "$(field moves "$out")" \
                "$(field accepted "$out")" "$valid"
        done
    done
done
fi

if [ -n "$compare" ]; then
    echo
    echo "kept score at stop time $compare ms: --threads 1 against --threads 2 (placed/violations/score)"
    printf '%-8s %-7s %6s %5s %22s %22s %8s %s\n' kind size sample seed threads_1 threads_2 winner at_least
    for kind in $kinds; do
        for size in $sizes; do
            ge=0
            n=0
            for seed in $seeds; do
                s=$(sample_seed_for "$kind" "$seed")
                file=$(sample "$kind" "$size" "$s")
                schedule "$file" "$seed" 1 "$compare"
                one=$out
                schedule "$file" "$seed" 2 "$compare"
                two=$out
                a="$(field placed "$one")/$(field violations "$one")/$(field score "$one")"
                b="$(field placed "$two")/$(field violations "$two")/$(field score "$two")"
                # Two runs keep at least as good a result: as many placed, no more
                # violations, and no lower score at equal violations.
                if awk -v p1="$(field placed "$one")" -v v1="$(field violations "$one")" -v s1="$(field score "$one")" \
                       -v p2="$(field placed "$two")" -v v2="$(field violations "$two")" -v s2="$(field score "$two")" \
                       'BEGIN { exit !(p2 > p1 || (p2 == p1 && (v2 < v1 || (v2 == v1 && s2 >= s1)))) }'; then
                    ok=yes
                    ge=$((ge + 1))
                else
                    ok=no
                fi
                n=$((n + 1))
                printf '%-8s %-7s %6s %5s %22s %22s %8s %s\n' "$kind" "$size" "$s" "$seed" "$a" "$b" \
                    "$(field winning_seed "$two")" "$ok"
            done
            echo "$kind $size: two runs at least as good in $ge of $n seeds"
        done
    done
fi

if [ -x "$bench" ] && [ -z "${NO_EVAL_BENCH:-}" ]; then
    echo
    "$bench" --benchmark_repetitions=${REPETITIONS:-5} --benchmark_report_aggregates_only=true
fi

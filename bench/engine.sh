#!/bin/sh
# Schedules each sample school with fixed seeds through karvela-cli and prints
# one table; then runs the evaluation benchmarks. Build first with `make bench`
# (a Release tree in build-release).
#
#   bench/engine.sh                      strength 1, the strength's own StopTime
#   STOP_TIME_MS=0 bench/engine.sh       stop votes may fall from the start
#   SEEDS="1 2 3" SIZES="medium large" STRENGTH=2 ALGO=2021 bench/engine.sh
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-release}
cli=$build/karvela-cli
bench=$build/bench/engine_bench
seeds=${SEEDS:-"1 2 3"}
sizes=${SIZES:-"small medium large"}
strength=${STRENGTH:-1}
algo=${ALGO:-2025}
stop=${STOP_TIME_MS:-}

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

printf '%-7s %5s %-9s %15s %5s %8s %10s %11s %10s %9s %9s\n' \
    size seed end placed viol score first_ms zero_ms total_ms moves accepted
for size in $sizes; do
    sample=$work/$size.kvx
    "$cli" sample "$sample" --size "$size" --seed 1 >/dev/null 2>&1
    for seed in $seeds; do
        cp "$sample" "$work/run.kvx"
        set -- "$work/run.kvx" --seed "$seed" --strength "$strength" --algo "$algo" --json
        if [ -n "$stop" ]; then set -- "$@" --stop-time-ms "$stop"; fi
        out=$("$cli" schedule "$@" 2>/dev/null || true)
        "$cli" verify "$work/run.kvx" >/dev/null 2>&1 && valid=ok || valid=INVALID
        printf '%-7s %5s %-9s %15s %5s %8s %10s %11s %10s %9s %9s %s\n' "$size" "$seed" \
            "$(field end "$out" | tr -d '"')" "$(field placed "$out")/$(field total "$out")" \
            "$(field violations "$out")" "$(field score "$out")" "$(field first_phase_ms "$out")" \
            "$(field reached_zero_ms "$out")" "$(field total_ms "$out")" "$(field moves "$out")" \
            "$(field accepted "$out")" "$valid"
    done
done

if [ -x "$bench" ] && [ -z "${NO_EVAL_BENCH:-}" ]; then
    echo
    "$bench" --benchmark_repetitions=${REPETITIONS:-5} --benchmark_report_aggregates_only=true
fi

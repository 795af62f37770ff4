#!/bin/sh
# Times `karvela-cli dump FILE --json` on the sample schools: each size is
# generated once (seed 1), then dumped RUNS times; the table gives the fastest
# and the median wall time of the whole command (start-up, the read-only open
# with its upgrade of the in-memory copy, the loaders, the JSON) and the size of
# the output. Build first with `make bench` (a Release tree in build-release).
#
#   bench/dump.sh                       small, medium and large, 5 runs each
#   SIZES=large RUNS=11 bench/dump.sh
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-release}
cli=$build/karvela-cli
sizes=${SIZES:-"small medium large"}
runs=${RUNS:-5}

if [ ! -x "$cli" ]; then
    echo "karvela-cli not found in $build: run 'make bench' first" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/karvela-dump-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export KARVELA_HOME="$work"

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

printf '%-7s %5s %8s %9s %10s\n' size runs best_ms median_ms json_bytes
for size in $sizes; do
    file=$work/$size.kvx
    "$cli" sample "$file" --size "$size" --seed 1 >/dev/null 2>&1
    times=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        started=$(now_ms)
        "$cli" dump "$file" --json >"$work/out.json"
        times="$times $(($(now_ms) - started))"
        i=$((i + 1))
    done
    sorted=$(printf '%s\n' $times | sort -n)
    best=$(printf '%s\n' "$sorted" | head -n 1)
    median=$(printf '%s\n' "$sorted" | sed -n "$(((runs + 1) / 2))p")
    printf '%-7s %5s %8s %9s %10s\n' "$size" "$runs" "$best" "$median" "$(wc -c <"$work/out.json")"
done

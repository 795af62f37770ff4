#!/bin/sh
# Times `karvela-cli publish FILE DIR --from D --to D` on the sample schools:
# each size is generated and scheduled once (seed 1), then published RUNS times
# into a fresh folder (the later runs replace the earlier site). The table gives
# the fastest and the median wall time of the whole command (start-up, the
# read-only open, the loaders, every page and calendar, the writing and syncing
# of the files and the swap) with the number of files and their size. Build
# first with `make bench` (a Release tree in build-release).
#
#   bench/publish.sh                    small, medium and large, 5 runs each
#   SIZES=large RUNS=11 bench/publish.sh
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

work=$(mktemp -d "${TMPDIR:-/tmp}/karvela-publish-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export KARVELA_HOME="$work"

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

printf '%-7s %5s %8s %9s %6s %9s\n' size runs best_ms median_ms files kib
for size in $sizes; do
    file=$work/$size.kvx
    "$cli" sample "$file" --size "$size" --seed 1 >/dev/null 2>&1
    "$cli" schedule "$file" --seed 1 --stop-time-ms -1 >/dev/null 2>&1
    times=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        started=$(now_ms)
        "$cli" publish "$file" "$work/site-$size" --from 2026-09-01 --to 2027-01-31 >/dev/null
        times="$times $(($(now_ms) - started))"
        i=$((i + 1))
    done
    sorted=$(printf '%s\n' $times | sort -n)
    best=$(printf '%s\n' "$sorted" | head -n 1)
    median=$(printf '%s\n' "$sorted" | sed -n "$(((runs + 1) / 2))p")
    printf '%-7s %5s %8s %9s %6s %9s\n' "$size" "$runs" "$best" "$median" \
        "$(find "$work/site-$size" -type f | wc -l)" "$(du -sk "$work/site-$size" | cut -f1)"
done

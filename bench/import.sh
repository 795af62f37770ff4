#!/bin/sh
# Times `karvela-cli import --basic` on the large sample: its class, subject,
# teacher-name and assignment sheets (written by bench/import_sheets.py) are
# imported in turn into a copy of the sample that keeps its week but has no
# basic data, RUNS times; each run starts from a fresh copy. The table gives
# the fastest and the median wall time of each import (start-up, reading the
# sheet, the editor's import and its save) and of the four together. The goal
# is 2 s for the four together. Build first with `make bench` (a Release tree
# in build-release), or give BUILD=build for the development tree.
#
#   bench/import.sh
#   RUNS=11 BUILD=build bench/import.sh
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build-release}
case $build in /*) ;; *) build=$here/$build ;; esac
cli=$build/karvela-cli
runs=${RUNS:-5}

if [ ! -x "$cli" ]; then
    echo "karvela-cli not found in $build: run 'make bench' first" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/karvela-import-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export KARVELA_HOME="$work"

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

"$cli" sample "$work/large.kvx" --size large --seed 1 >/dev/null 2>&1
python3 "$here/bench/import_sheets.py" "$work/large.kvx" "$work/sheets" >&2

kinds="classes subjects teachers assignments"
for kind in $kinds total; do eval "times_$kind=''"; done
i=0
while [ "$i" -lt "$runs" ]; do
    cp "$work/sheets/empty.kvx" "$work/run.kvx"
    all=0
    for kind in $kinds; do
        started=$(now_ms)
        "$cli" import "$work/run.kvx" --basic "$kind" "$work/sheets/$kind.xlsx" --yes >/dev/null 2>"$work/err" || {
            cat "$work/err" >&2
            exit 1
        }
        took=$(($(now_ms) - started))
        all=$((all + took))
        eval "times_$kind=\"\$times_$kind $took\""
    done
    times_total="$times_total $all"
    i=$((i + 1))
done

printf '%-12s %5s %8s %9s\n' import runs best_ms median_ms
for kind in $kinds total; do
    eval "list=\$times_$kind"
    sorted=$(printf '%s\n' $list | sort -n)
    best=$(printf '%s\n' "$sorted" | head -n 1)
    median=$(printf '%s\n' "$sorted" | sed -n "$(((runs + 1) / 2))p")
    printf '%-12s %5s %8s %9s\n' "$kind" "$runs" "$best" "$median"
done

#!/bin/bash
# An older karvela-cli (OLD) against this one (NEW, default build-release) on the ordinary samples: reached_zero_ms per seed, one run each.
set -u
old=${OLD:?OLD=path of the older karvela-cli}
new=${NEW:-$(cd "$(dirname "$0")/.." && pwd)/build-release/karvela-cli}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export KARVELA_HOME=$work
field() { printf '%s' "$2" | sed -n "s/.*\"$1\":\(null\|\"[^\"]*\"\|[-0-9.e+]*\).*/\1/p"; }
printf '%-7s %4s %10s %10s %12s %12s\n' size seed old_zero new_zero old_placed new_placed
for size in small medium large; do
  stop=3000; [ $size = large ] && stop=12000
  $old sample $work/o-$size.kvx --size $size --seed 1 >/dev/null 2>&1
  $new sample $work/n-$size.kvx --size $size --seed 1 >/dev/null 2>&1
  for seed in 1 2 3 4 5 6 7 8 9 10; do
    cp $work/o-$size.kvx $work/o.kvx; cp $work/n-$size.kvx $work/n.kvx
    o=$($old schedule $work/o.kvx --seed $seed --strength 1 --algo 2025 --stop-time-ms $stop --json 2>/dev/null)
    n=$($new schedule $work/n.kvx --seed $seed --threads 1 --strength 1 --algo 2025 --stop-time-ms $stop --json 2>/dev/null)
    printf '%-7s %4s %10s %10s %12s %12s\n' $size $seed "$(field reached_zero_ms "$o")" "$(field reached_zero_ms "$n")" \
      "$(field placed "$o")/$(field total "$o")" "$(field placed "$n")/$(field total "$n")"
  done
done
uptime

# Sourced by the race scripts: times a search beside its peer as whole processes.
#
#   paired_runs WORK PEER ROWS RUNS TARGET [MEMORY_TARGET]
#
# runs the commands of the arrays `search` and `floor` RUNS times in pairs (after two warm-up
# pairs), each search followed at once by its peer, so that a change of the machine's load
# between runs touches both alike: the wall-clock time of each (from the shell's clock, around
# the same /usr/bin/time that reads its peak memory), and the ratio of each pair, of which it
# prints the median (the figure a changing load disturbs least) and the median peak memories.
# The pairs are kept in WORK/pairs.

measure() {
  local start end peak
  start=$EPOCHREALTIME
  peak=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
  end=$EPOCHREALTIME
  echo "$start $end $peak"
}

paired_runs() {
  local work="$1" peer="$2" rows="$3" runs="$4" target="$5" memory="${6:-}" i
  for ((i = 0; i < 2; ++i)); do measure "${search[@]}" >/dev/null; measure "${floor[@]}" >/dev/null; done
  for ((i = 0; i < runs; ++i)); do
    echo "$(measure "${search[@]}") $(measure "${floor[@]}")"
  done >"$work/pairs"
  python3 - "$work/pairs" "$rows" "$peer" "$target" "$memory" <<'PY'
import statistics, sys
pairs = [list(map(float, line.split())) for line in open(sys.argv[1])]
rows, peer, target, memory = sys.argv[2:6]
search = [p[1] - p[0] for p in pairs]
floor = [p[4] - p[3] for p in pairs]
ratio = [s / f for s, f in zip(search, floor)]
sm = statistics.median(p[2] for p in pairs)
fm = statistics.median(p[5] for p in pairs)
print(f"rows {rows}: search {statistics.median(search) * 1000:.1f} ms, {peer} "
      f"{statistics.median(floor) * 1000:.1f} ms, median ratio of {len(pairs)} pairs "
      f"{statistics.median(ratio):.2f} (target <= {target})")
print(f"peak memory: search {sm / 1024:.1f} MiB, {peer} {fm / 1024:.1f} MiB, ratio "
      f"{sm / fm:.2f}" + (f" (target <= {memory})" if memory else ""))
PY
}

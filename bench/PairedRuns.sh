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

# paired_spawns WORK LABEL PEER RUNS TARGET
#
# The same for commands that take about a millisecond, where the shell's clock and
# /usr/bin/time would be most of what is timed: Python starts each command itself
# (posix_spawn) and times it from the start to its end (wait4), `search` and `floor`
# alternating in RUNS pairs after ten warm-up pairs. Peak memory comes from 21 runs of each
# under /usr/bin/time (a spawned child's own peak would count Python's pages from before the
# exec). Prints the medians as paired_runs does; the pairs are kept in WORK/pairs.
paired_spawns() {
  local work="$1" label="$2" peer="$3" runs="$4" target="$5" i
  for ((i = 0; i < 21; ++i)); do
    echo "$(measure "${search[@]}" | cut -d' ' -f3) $(measure "${floor[@]}" | cut -d' ' -f3)"
  done >"$work/memory"
  python3 - "$work" "$label" "$peer" "$runs" "$target" "${#search[@]}" "${search[@]}" \
    "${floor[@]}" <<'PY'
import os, statistics, sys, time
work, label, peer, runs, target, count = sys.argv[1:7]
count = int(count)
search, floor = sys.argv[7:7 + count], sys.argv[7 + count:]
null = os.open(os.devnull, os.O_WRONLY)
def run(command):
    start = time.perf_counter_ns()
    pid = os.posix_spawnp(command[0], command, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
    _, status = os.waitpid(pid, 0)
    end = time.perf_counter_ns()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed with {os.waitstatus_to_exitcode(status)}")
    return (end - start) / 1e9
for _ in range(10):
    run(search); run(floor)
pairs = [(run(search), run(floor)) for _ in range(int(runs))]
with open(os.path.join(work, "pairs"), "w") as out:
    for p in pairs:
        print(*p, file=out)
memory = [list(map(float, line.split())) for line in open(os.path.join(work, "memory"))]
sm = statistics.median(m[0] for m in memory)
fm = statistics.median(m[1] for m in memory)
print(f"{label}: {statistics.median(p[0] for p in pairs) * 1000:.2f} ms, {peer} "
      f"{statistics.median(p[1] for p in pairs) * 1000:.2f} ms, median ratio of {len(pairs)} "
      f"pairs {statistics.median(p[0] / p[1] for p in pairs):.2f} (target <= {target})")
print(f"peak memory: {label} {sm / 1024:.1f} MiB, {peer} {fm / 1024:.1f} MiB, ratio {sm / fm:.2f}")
PY
}

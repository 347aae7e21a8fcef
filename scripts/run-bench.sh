#!/usr/bin/env bash
# Runs every benchmark program (bench_*) built under the given folder: each
# Google Benchmark for BENCH_MIN_TIME seconds a figure (0.2), and each driver
# (a program that times one whole gesture in a process of its own, not a
# Google Benchmark) once for each set of arguments it is given below. A
# program that fails does not stop the others: the failures are listed at the
# end, and the run then exits 1.
#   scripts/run-bench.sh BUILD/bench [NAME...]    (every program, or those named)
set -uo pipefail
dir="$1"
shift
min_time=${BENCH_MIN_TIME:-0.2}

# The drivers and their runs, one set of arguments a line.
declare -A drivers=(
  [bench_import_window]=$'review 20000\npeak 20000 bank'
)

programs=()
while IFS= read -r program; do
  name=$(basename "$program")
  if (($# == 0)) || [[ " $* " == *" $name "* ]]; then
    programs+=("$program")
  fi
done < <(find "$dir" -type f -name 'bench_*' -perm -u+x | sort)
if ((${#programs[@]} == 0)); then
  echo "No benchmarks built under $dir."
  exit 1
fi

failed=()
for program in "${programs[@]}"; do
  name=$(basename "$program")
  if [[ -n "${drivers[$name]:-}" ]]; then
    while IFS= read -r arguments; do
      echo "== $name $arguments"
      read -r -a words <<<"$arguments"
      QT_QPA_PLATFORM=offscreen "$program" "${words[@]}" || failed+=("$name $arguments: exit $?")
    done <<<"${drivers[$name]}"
  else
    echo "== $name"
    QT_QPA_PLATFORM=offscreen "$program" --benchmark_min_time="$min_time" || failed+=("$name: exit $?")
  fi
done

echo "== ${#programs[@]} programs run, ${#failed[@]} failed"
if ((${#failed[@]} > 0)); then
  printf '  %s\n' "${failed[@]}"
  exit 1
fi

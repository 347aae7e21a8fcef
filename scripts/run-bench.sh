#!/usr/bin/env bash
# Runs every benchmark program (bench_*) built under the given folder.
set -euo pipefail
dir="$1"
found=0
while IFS= read -r b; do
  found=1
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" --benchmark_min_time=0.2
done < <(find "$dir" -type f -name 'bench_*' -perm -u+x | sort)
((found)) || echo "No benchmarks built."

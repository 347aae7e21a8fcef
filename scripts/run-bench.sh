#!/usr/bin/env bash
# Runs every benchmark program in the given build folder.
set -euo pipefail
dir="$1"
found=0
for b in "$dir"/bench_*; do
  [[ -x "$b" ]] || continue
  found=1
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" --benchmark_min_time=0.2
done
((found)) || echo "No benchmarks built."

#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for the given seconds from its
# seed corpus under fuzz/corpus. A fuzzer uses one core, so as many run side by
# side as there are cores (FUZZ_JOBS): each still gets its seconds of a core of
# its own. New inputs go to a working corpus under build/fuzz/corpus, never into
# the seeds; a crash, hang, memory blow-up or sanitizer report is kept under
# build/fuzz/artifacts and fails the run.
#   scripts/run-fuzz.sh [SECONDS] [TARGET...]     (60 seconds, every target)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_csv fuzz_qif fuzz_ofx_file fuzz_ofx_online fuzz_prefs fuzz_entry_amount fuzz_entry_date)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

bin=build/fuzz/fuzz
parallel=${FUZZ_JOBS:-$(nproc)}

# Runs one target; its exit status goes to build/fuzz/NAME.status.
fuzz_one() {
  local target=$1 name=${1#fuzz_}
  local seeds=fuzz/corpus/$name work=build/fuzz/corpus/$name artifacts=build/fuzz/artifacts/$name
  mkdir -p "$work" "$artifacts"
  local options=(-max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10
                 -print_final_stats=1 -artifact_prefix="$artifacts/")
  case $name in
    ofx_file|ofx_online) options+=(-dict=fuzz/dict/ofx.dict) ;;
    qif) options+=(-dict=fuzz/dict/qif.dict) ;;
    entry_amount|entry_date) options+=(-max_len=256) ;;
  esac
  local status=0
  "$bin/$target" "${options[@]}" "$work" "$seeds" >"build/fuzz/$name.log" 2>&1 || status=$?
  echo "$status" >"build/fuzz/$name.status"
}

echo "== ${targets[*]}: ${seconds}s each, $parallel at a time"
for target in "${targets[@]}"; do
  rm -f "build/fuzz/${target#fuzz_}.status"
done
# Each of the parallel workers takes every parallel-th target in turn.
for ((worker = 0; worker < parallel; worker++)); do
  (
    for ((i = worker; i < ${#targets[@]}; i += parallel)); do
      fuzz_one "${targets[i]}"
    done
  ) &
done
wait

failed=()
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  echo "== $target"
  if [[ "$(cat "build/fuzz/$name.status" 2>/dev/null)" != 0 ]]; then
    failed+=("$target")
    tail -n 40 "build/fuzz/$name.log"
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build/fuzz/$name.log" | tr '\n' ' ' || true
  echo
  grep -E '^#[0-9]+.*(DONE|cov:)' "build/fuzz/$name.log" | tail -n 1 || true
done

if ((${#failed[@]} > 0)); then
  echo "Fuzz targets that failed: ${failed[*]} (inputs under build/fuzz/artifacts)" >&2
  exit 1
fi

#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs every one of them.
#
#   scripts/fuzz.sh [SECONDS]      each target for SECONDS (default 60); new corpus entries
#                                  are kept in build-fuzz/corpus/<target>/
#   scripts/fuzz.sh --check [RUNS] what CI does: each target over its seed corpus (and the
#                                  kept entries), then RUNS more runs (default 2000, fixed seed)
#
# A crash, a leak, a run over 10 s or over 2 GB leaves its input in
# build-fuzz/findings/<target>/ and makes the script fail once every target has run.
# NOCTURO_FUZZ_BUILD_DIR names another build folder; NOCTURO_FUZZ_TARGETS="a b" runs only those.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=time
seconds=60
runs=2000
if [ "${1:-}" = "--check" ]; then
  mode=check
  runs=${2:-$runs}
elif [ -n "${1:-}" ]; then
  seconds=$1
fi
build=${NOCTURO_FUZZ_BUILD_DIR:-build-fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DNOCTURO_FUZZ=ON -DNOCTURO_BUILD_TESTS=OFF -DNOCTURO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target nct_fuzz --parallel "$(nproc)"

# The targets' files go to a folder of this run, removed also after a crash.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/nct-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export NOCTURO_FUZZ_SCRATCH=$scratch

targets=${NOCTURO_FUZZ_TARGETS:-$(cd "$build/fuzz" && ls fuzz_*)}
failed=()
for target in $targets; do
  seeds=tests/fuzz/corpus/$target
  kept=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$kept" "$findings"
  common=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1)
  if [ "$mode" = check ]; then
    # New entries of a check go to a folder that is thrown away.
    fresh=$(mktemp -d "$scratch/corpus.XXXXXX")
    args=(-runs="$runs" -seed=1 "$fresh" "$seeds" "$kept")
  else
    args=(-max_total_time="$seconds" "$kept" "$seeds")
  fi
  echo "== $target"
  if "$build/fuzz/$target" "${common[@]}" "${args[@]}" >"$build/findings/$target.log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$build/findings/$target.log" || true
  else
    echo "FAILED: $target (log: $build/findings/$target.log)" >&2
    grep -E 'ERROR|SUMMARY|Test unit written' "$build/findings/$target.log" >&2 || true
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: every target ran clean"

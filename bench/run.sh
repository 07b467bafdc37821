#!/usr/bin/env bash
# The benchmark: builds the optimized plugin, host and kelvo-bench
# (scripts/build-optimized.sh), then measures. Arguments go to kelvo-bench,
# e.g. --work DIR to keep the generated repositories for the next run,
# --json FILE for the figures as JSON, --scale tiny for a smoke run.
#
#   bench/run.sh [KELVO-BENCH OPTION...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KELVO_BENCH_BUILD_DIR:-$root/build-release}"

bash "$root/scripts/build-optimized.sh" "$build_dir"
exec "$build_dir/bin/kelvo-bench" "$@"

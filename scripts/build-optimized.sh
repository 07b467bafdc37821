#!/usr/bin/env bash
# Builds the optimized plugin, host and benchmark (no tests) into
# build-release/ of the clone, or into BUILD_DIR: what the main job and the
# benchmark run. The tests keep their Debug and sanitizer builds.
#
#   scripts/build-optimized.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build-release}"

# Optimized, with symbols so that a profiler can name the hot code.
bash "$root/scripts/build.sh" "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF

#!/usr/bin/env bash
# Installs what the project needs, then configures and builds it.
#
#   scripts/build.sh [BUILD_DIR [CMAKE_ARGUMENT...]]
#
# BUILD_DIR defaults to build/ in the clone. The third-party stack is built at
# configure time, or found in its cache outside the clone (see
# third_party/build-stack.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
[[ $# -gt 0 ]] && shift

bash "$root/scripts/install-packages.sh"

# Debug: assertions on and full debug information for the tests and the
# sanitizers' reports; a later -DCMAKE_BUILD_TYPE among the arguments wins
# (scripts/build-optimized.sh). The third-party stack is optimized whatever
# this says.
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@"
cmake --build "$build_dir" --parallel "$(nproc)"

#!/usr/bin/env bash
# The whole suite on the Linux build in build/ (Debug).
set -euo pipefail
read -ra ctest_flags <<<"$ctest_arguments"
bash "$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" "${ctest_flags[@]}"

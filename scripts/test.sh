#!/usr/bin/env bash
# Builds the project and runs every test; fails when a test fails.
#
# The suite runs twice: in build/, and again in build-asan/ with
# AddressSanitizer and UndefinedBehaviorSanitizer (KELVO_SANITIZE=ON), unless
# the first round took so long that the second would put CI's 90 minutes at
# risk.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
started=$SECONDS

# A test that hangs is stopped rather than holding CI until its end.
ctest_arguments=(--output-on-failure --no-tests=error --timeout 900 --parallel "$(nproc)")

echo "=== build and test: build/"
bash "$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" "${ctest_arguments[@]}"

first_round=$((SECONDS - started))
echo "=== first round took ${first_round} s"
if ((first_round > 1500)); then
    echo "=== skipping the sanitizer round: the first took ${first_round} s, too long to repeat within CI's 90 minutes"
    exit 0
fi

echo "=== build and test with sanitizers: build-asan/"
bash "$root/scripts/build.sh" "$root/build-asan" -DKELVO_SANITIZE=ON
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build-asan" "${ctest_arguments[@]}"
echo "=== all tests passed in $((SECONDS - started)) s"

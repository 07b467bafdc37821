#!/usr/bin/env bash
# The whole suite again in build-asan/ with AddressSanitizer and
# UndefinedBehaviorSanitizer, unless the run so far took so long that this
# round would put CI's 90 minutes at risk.
set -euo pipefail
read -ra ctest_flags <<<"$ctest_arguments"
so_far=$(($(date +%s) - suite_started))
if ((so_far > 1500)); then
    echo "skipping the sanitizer round: the run took ${so_far} s so far, too long to repeat within CI's 90 minutes"
    exit 0
fi
bash "$root/scripts/build.sh" "$root/build-asan" -DKELVO_SANITIZE=ON
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build-asan" "${ctest_flags[@]}"

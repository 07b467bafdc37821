#!/usr/bin/env bash
# mbedtls-suite.sh [--jobs N] [WORK_DIR]
#
# Builds mbed TLS's own test suites from the very sources of the project's
# stack (Debian's patches, the project's own and the project's settings in
# mbedtls_config.h) with the stack's options, with the project's mbed TLS
# hooks installed before each suite starts; then runs every suite, N at a
# time (default: one per core), and fails when any test case fails. The
# suites in skipped-suites.txt are built but not run. WORK_DIR defaults to
# build-engine-tests/ in the clone.
set -euo pipefail
engine_name="mbedtls-suite"
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

started=$SECONDS
fetch_stack_sources

prepare_build_dir mbedtls

engine_cmake_options '^test_suite_' "$stack_sources/mbedtls/include"
if [[ -n "$needs_configure" ]]; then
    log "configuring mbed TLS's tests (log: $build/build.log)"
    cmake -S "$stack_sources/mbedtls" -B "$build/tree" "${engine_options[@]}" \
        -DENABLE_PROGRAMS=OFF -DENABLE_TESTING=ON "${mbedtls_options[@]}" \
        -DKELVO_TEST_INCLUDE_DIR="$engine_tests_dir/include" >>"$build/build.log" 2>&1 || {
        tail -n 40 "$build/build.log" >&2
        die "mbed TLS's tests could not be configured"
    }
fi
log "building the test suites"
cmake --build "$build/tree" --parallel "$jobs" >>"$build/build.log" 2>&1 || {
    tail -n 40 "$build/build.log" >&2
    die "mbed TLS's tests could not be built"
}
built=$SECONDS
log "built in $((built - started)) s"

results="$build/results"
rm -rf "$results"
mkdir -p "$results"

# Each suite runs in a folder of its own: the PSA suites keep their
# persistent keys in the current folder, and two suites at once would find
# each other's keys. A suite moves into the folder its program is named
# from, reads NAME.datax there and its data files from ../framework/.
ln -s "$build/tree/framework" "$results/framework"
for datax in "$build/tree/tests"/test_suite_*.datax; do
    suite="$(basename "$datax" .datax)"
    suite="${suite#test_suite_}"
    skipped=""
    while read -r skip; do
        [[ "$suite" != "$skip" && "$suite" != "$skip".* ]] || skipped=1
    done < <(skipped_suites mbedtls)
    [[ -n "$skipped" ]] || echo "$suite"
done >"$results/suites.txt"
[[ -s "$results/suites.txt" ]] || die "no test suite was built"

run_suite() {
    local suite="$1" status=0
    mkdir "$results/$suite"
    ln -s "$build/tree/tests/test_suite_$suite" "$build/tree/tests/test_suite_$suite.datax" "$results/$suite/"
    (cd "$results/$suite" && "./test_suite_$suite" --verbose) >"$results/$suite.log" 2>&1 || status=$?
    echo "$status" >"$results/$suite.status"
}
export -f run_suite
export build results

log "running $(wc -l <"$results/suites.txt") suites in $jobs parallel runs"
xargs -P "$jobs" -L 1 bash -c 'run_suite "$@"' _ <"$results/suites.txt"
ran=$SECONDS

# Each suite ends with "PASSED (RAN / ALL tests (SKIPPED skipped))", where
# ALL counts the skipped cases and RAN those that did not fail.
summary="$(cat "$results"/*.log | grep -E '^(PASSED|FAILED) \([0-9]+ / [0-9]+ tests \([0-9]+ skipped\)\)' |
    sed -E 's/^[A-Z]+ \(([0-9]+) \/ ([0-9]+) tests \(([0-9]+) skipped\)\)/\1 \2 \3/' |
    awk '{ suites++; ok += $1; all += $2; skipped += $3 }
         END { printf "%d suites: %d tests, %d passed, %d failed, %d skipped\n",
               suites, all, ok - skipped, all - ok, skipped }')"
echo "mbed TLS: $summary"

verdict=0
while read -r suite; do
    [[ "$(cat "$results/$suite.status" 2>/dev/null)" != 0 ]] || continue
    echo "--- $suite failed (exit status $(cat "$results/$suite.status" 2>/dev/null || echo none)):"
    grep -vE '\.\.\. (PASS|----)$|^   Unmet dependencies|^   Test Suite not enabled' "$results/$suite.log" | tail -n 60
    verdict=1
done <"$results/suites.txt"
echo "mbed TLS's suites ran in $((ran - built)) s ($jobs parallel runs)"
if ((verdict != 0)); then
    die "mbed TLS's own tests failed on the project's configuration (the runs' output: $results)"
fi

#!/usr/bin/env bash
# libgit2-suite.sh [--jobs N] [WORK_DIR]
#
# Builds libgit2's own test programs, libgit2_tests and util_tests, from the
# very sources and with the very options of the project's stack (Debian's
# patches and the project's own), linked against the stack's static mbed
# TLS, libssh2 and llhttp and the static PCRE2 and zlib the plugin links,
# with the project's mbed TLS hooks installed before the runner starts; then
# runs their offline tests in N parallel runs (default: one per core) and
# fails when any test fails. The online, stress and benchmark suites are not
# built; the suites in skipped-suites.txt are not run. WORK_DIR defaults to
# build-engine-tests/ in the clone.
set -euo pipefail
engine_name="libgit2-suite"
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

started=$SECONDS
fetch_stack_sources

prepare_build_dir libgit2
mkdir -p "$build/pkgconfig"

# The stack keeps no pkg-config file for libssh2, which libgit2 looks for;
# this one names the stack's. mbed TLS follows libssh2 on the static link
# line because libssh2 calls it.
cat >"$build/pkgconfig/libssh2.pc" <<PC
Name: libssh2
Description: the project's static libssh2
Version: $(awk '$1 == "debian-source" && $2 == "libssh2" { sub(/-.*/, "", $3); print $3 }' "$stack_prefix/stack-info.txt")
Libs: -L$stack_prefix/lib -lssh2 -lmbedcrypto
Cflags: -I$stack_prefix/include
PC

static_library() {
    local path
    path="$("$stack_cc" -print-file-name="$1")"
    [[ "$path" == /* && -f "$path" ]] || die "$1 is missing (install zlib1g-dev and libpcre2-dev: bash scripts/install-packages.sh)"
    realpath "$path"
}

set_libgit2_options "$stack_prefix" "$stack_cert_location"
engine_cmake_options '^(libgit2|util)_tests$' "$stack_prefix/include"
if [[ -n "$needs_configure" ]]; then
    log "configuring libgit2's tests (log: $build/build.log)"
    PKG_CONFIG_PATH="$build/pkgconfig" \
        cmake -S "$stack_sources/libgit2" -B "$build/tree" "${engine_options[@]}" \
        -DBUILD_TESTS=ON -DBUILD_CLI=OFF -DBUILD_EXAMPLES=OFF -DBUILD_FUZZERS=OFF \
        "${libgit2_options[@]}" \
        -Dssh2_RESOLVED="$stack_prefix/lib/libssh2.a" \
        -Dmbedcrypto_RESOLVED="$stack_prefix/lib/libmbedcrypto.a" \
        -DPCRE2_LIBRARY="$(static_library libpcre2-8.a)" \
        -DZLIB_LIBRARY="$(static_library libz.a)" >>"$build/build.log" 2>&1 || {
        tail -n 40 "$build/build.log" >&2
        die "libgit2's tests could not be configured"
    }
fi
log "building libgit2_tests and util_tests"
cmake --build "$build/tree" --parallel "$jobs" --target libgit2_tests util_tests >>"$build/build.log" 2>&1 || {
    tail -n 40 "$build/build.log" >&2
    die "libgit2's tests could not be built"
}
built=$SECONDS
log "built in $((built - started)) s"

results="$build/results"
rm -rf "$results"
mkdir -p "$results"

# One run per first-level suite name ("checkout", "diff", ...), handed out
# to N parallel runs as they free up. clar's -s selects every suite whose
# name starts with the given text ("fetch" would take "fetchhead" too), so
# each run asks for "NAME::", which matches NAME and its own suites only.
units_of() {
    "$build/tree/$1" -l | awk '$1 ~ /^[0-9]+:$/ { sub(/::.*/, "", $2); print $2 }' | sort -u
}

# A first-level name on the skip list is not run at all; a deeper one is
# left out of its group's run.
for program in libgit2_tests util_tests; do
    units_of "$program" | grep -vxF -f <(skipped_suites "$program"; echo "") | sed "s/^/$program /"
done >"$results/units.txt"
for program in libgit2_tests util_tests; do
    grep -q "^$program " "$results/units.txt" || die "$program lists no suites"
done

run_unit() {
    local program="$1" unit="$2" skip
    local arguments=(-t "-s$unit::")
    while read -r skip; do
        [[ "$skip" != "$unit" && "$skip" != "$unit::"* ]] || arguments+=("-x$skip::")
    done < <(skipped_suites "$program")
    local status=0
    "$build/tree/$program" "${arguments[@]}" >"$results/$program.$unit.tap" 2>&1 || status=$?
    echo "$status" >"$results/$program.$unit.status"
}
export -f run_unit skipped_suites
export build results engine_tests_dir

log "running $(wc -l <"$results/units.txt") suite groups in $jobs parallel runs"
xargs -P "$jobs" -L 1 bash -c 'run_unit "$@"' _ <"$results/units.txt"
ran=$SECONDS

failed_units=()
while read -r program unit; do
    [[ "$(cat "$results/$program.$unit.status" 2>/dev/null)" == 0 ]] || failed_units+=("$program.$unit")
done <"$results/units.txt"

verdict=0
for program in libgit2_tests util_tests; do
    cat "$results/$program".*.tap >"$results/$program.all"
    total="$(grep -cE '^(not )?ok [0-9]+ ' "$results/$program.all" || true)"
    failed="$(grep -cE '^not ok [0-9]+ ' "$results/$program.all" || true)"
    skipped="$(grep -cE '^ok [0-9]+ - # SKIP ' "$results/$program.all" || true)"
    echo "$program: $total tests, $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
    grep -E '^ok [0-9]+ - # SKIP ' "$results/$program.all" | sed 's/^ok [0-9]* - # SKIP /  skipped: /' \
        >"$results/$program.skipped.txt" || true
    ((failed == 0)) || verdict=1
done
rm -f "$results"/*.all
for unit in "${failed_units[@]}"; do
    echo "--- $unit failed (exit status $(cat "$results/$unit.status" 2>/dev/null || echo none)):"
    grep -vE '^ok [0-9]+ ' "$results/$unit.tap" | tail -n 60
    verdict=1
done
echo "libgit2's suites ran in $((ran - built)) s ($jobs parallel runs); the skipped tests are listed in $results/*.skipped.txt"
if ((verdict != 0)); then
    die "libgit2's own tests failed on the project's stack (the runs' output: $results)"
fi

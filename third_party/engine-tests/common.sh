# shellcheck shell=bash
# Sourced by the scripts that build and run the engines' own test suites:
# the stack they test, and its sources exactly as the stack was built from
# them (Debian's patches, the project's patches and the project's mbed TLS
# settings).
#
# Sets: engine_tests_dir, third_party_dir, stack_prefix, stack_key,
# stack_cc, stack_cflags, stack_cert_location, jobs, work_dir; and
# stack_sources (after fetch_stack_sources).

engine_tests_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
third_party_dir="$(cd "$engine_tests_dir/.." && pwd)"
# shellcheck source=../stack-options.sh
source "$third_party_dir/stack-options.sh"

log() { echo "$engine_name: $*" >&2; }
die() {
    echo "$engine_name: error: $*" >&2
    exit 1
}

# Arguments: [--jobs N] [WORK_DIR]
jobs="$(nproc)"
work_dir=""
while [[ $# -gt 0 ]]; do
    case "$1" in
    --jobs)
        jobs="$2"
        shift 2
        ;;
    -*) die "unknown option: $1" ;;
    *)
        [[ -z "$work_dir" ]] || die "more than one work folder given"
        work_dir="$1"
        shift
        ;;
    esac
done
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || die "--jobs needs a positive number, not '$jobs'"
work_dir="${work_dir:-$(cd "$third_party_dir/.." && pwd)/build-engine-tests}"
mkdir -p "$work_dir"
work_dir="$(cd "$work_dir" && pwd)"

command -v python3 >/dev/null || die "python3 is missing (bash scripts/install-packages.sh); the suites' generators need it"

# The stack as the plugin links it; from the cache when it is built already.
prefix_file="$(mktemp)"
bash "$third_party_dir/build-stack.sh" --prefix-file "$prefix_file"
stack_prefix="$(cat "$prefix_file")"
rm -f "$prefix_file"
stack_key="$(basename "$stack_prefix")"

# What the stack was built with, as it recorded it.
stack_info() {
    local value
    value="$(awk -v name="$1" '$1 == name { sub(/^[^ ]+ /, ""); print; exit }' "$stack_prefix/stack-info.txt")"
    [[ -n "$value" ]] || die "$stack_prefix/stack-info.txt does not say '$1'"
    echo "$value"
}
stack_cc="$(stack_info compiler | cut -d' ' -f1)"
stack_cflags="$(stack_info cflags)"
stack_cert_location="$(stack_info cert-location)"

# The sources of the stack, unpacked once per stack into WORK_DIR/src; the
# mbed TLS sources carry the project's settings, as the stack's build gave
# them.
fetch_stack_sources() {
    stack_sources="$work_dir/src"
    exec 7>"$work_dir/src.lock"
    flock 7
    if [[ "$(cat "$stack_sources/stack-key" 2>/dev/null)" != "$stack_key" ]]; then
        log "unpacking the sources of stack $stack_key"
        rm -rf "$stack_sources" "$stack_sources.tmp"
        local cache
        cache="$(dirname "$(dirname "$stack_prefix")")"
        bash "$third_party_dir/fetch-sources.sh" "$cache" "$stack_sources.tmp"
        configure_mbedtls_sources "$stack_sources.tmp/mbedtls"
        echo "$stack_key" >"$stack_sources.tmp/stack-key"
        mv -T "$stack_sources.tmp" "$stack_sources"
    fi
    exec 7>&-
}

# The build folder of one engine's tests, WORK_DIR/NAME, into $build. A
# build is configured once per stack and per version of these scripts: a new
# stack or new scripts start afresh, while the same ones only build again
# (libgit2 rewrites a header that everything includes whenever it is
# configured). Sets needs_configure.
prepare_build_dir() {
    build="$work_dir/$1"
    local key
    key="$(
        {
            echo "$stack_key"
            cat "$engine_tests_dir"/*.sh "$engine_tests_dir"/*.cmake "$engine_tests_dir"/*.cpp \
                "$engine_tests_dir"/include/* "$engine_tests_dir/skipped-suites.txt"
        } | sha256sum | cut -c1-20
    )"
    needs_configure=""
    if [[ "$(cat "$build/build-key" 2>/dev/null)" != "$key" || ! -f "$build/tree/build.ninja" ]]; then
        rm -rf "$build"
        mkdir -p "$build"
        echo "$key" >"$build/build-key"
        needs_configure=1
    fi
    : >"$build/build.log"
}

# The CMake options every engine test build shares with the stack's build,
# plus the unit that installs the project's mbed TLS hooks before main in
# the test programs whose names match the given pattern.
engine_cmake_options() {
    local hooked_programs="$1" mbedtls_include="$2"
    engine_options=(
        -G Ninja
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_C_COMPILER="$stack_cc"
        -DCMAKE_C_FLAGS="$stack_cflags"
        -DCMAKE_CXX_FLAGS="$stack_cflags"
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON
        -DBUILD_SHARED_LIBS=OFF
        -DCMAKE_PROJECT_INCLUDE="$engine_tests_dir/install_mbedtls_hooks.cmake"
        -DKELVO_HOOKED_PROGRAMS="$hooked_programs"
        -DKELVO_HOOKS_MBEDTLS_INCLUDE="$mbedtls_include"
        -DKELVO_TOOLS_DIR="$third_party_dir/tools"
    )
}

# The suites the skip list names for one test program: "PROGRAM SUITE WHY".
skipped_suites() {
    awk -v program="$1" '$1 == program { print $2 }' "$engine_tests_dir/skipped-suites.txt"
}

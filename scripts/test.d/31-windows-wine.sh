#!/usr/bin/env bash
# The host-driven plugin tests (CTest label host-driven) against a Windows
# build, run under Wine: the Linux test programs of build/ start
# `wine kelvo-host.exe --library kelvo-git-plugin.dll ... --jsonl` for every
# session (KELVO_TEST_HOST_COMMAND) and the host program for its command-line
# tests, while git, the fixture repositories and the test servers stay Linux
# programs and folders on 127.0.0.1 and under the temporary directory.
#
# The build is the 32-bit product under a 32-bit prefix where this machine
# can run 32-bit programs. Where it cannot, Wine cannot start the 32-bit
# kelvo-host.exe, and the round runs the x86_64 build of the same sources and
# stack recipes under a 64-bit prefix instead, and says so: the 32-bit DLL
# itself is then left to round 32-windows-wine-32bit (under emulation).
#
# Tests that cannot pass under Wine for a reason outside the project are
# named, with the reason, in scripts/wine-excluded-tests.txt.
#
# One private Wine prefix per run, under the temporary directory, booted once
# and ended with its own wineserver -k.
set -euo pipefail
read -ra ctest_flags <<<"$ctest_arguments"

bash "$root/scripts/install-wine.sh"

# Wine's 32-bit half is a 32-bit Linux program: a kernel without IA-32
# emulation (or a sandbox that has none) cannot start it at all.
if probe="$(wine --version 2>&1)"; then
    target=i686
    build_dir="$root/build-windows"
    wine_bin=wine
    export WINEARCH=win32
elif [[ "$probe" == *"Exec format error"* ]]; then
    target=x86_64
    build_dir="$root/build-windows64"
    wine_bin=/usr/lib/wine/wine64
    export WINEARCH=win64 WINELOADER="$wine_bin"
    echo "windows-wine: the 32-bit kelvo-git-plugin.dll is NOT run here: this machine cannot execute 32-bit" \
        "programs, so Wine cannot start the 32-bit kelvo-host.exe ($probe). The round runs the 64-bit" \
        "build of the same sources and third-party recipes instead; the 32-bit DLL is built and checked" \
        "from its PE tables by round 30-windows-build and run under emulation by 32-windows-wine-32bit." >&2
else
    echo "windows-wine: wine does not start: $probe" >&2
    exit 1
fi

bash "$root/scripts/build-windows.sh" --target "$target" "$build_dir"
[[ "$target" == i686 ]] || bash "$root/scripts/check-windows-pe.sh" "$target" "$build_dir"
bash "$root/scripts/build.sh" "$root/build"
bin="$build_dir/bin"

# The tests excluded by name: one a line, '#' starts the reason.
excluded="$(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$root/scripts/wine-excluded-tests.txt" | grep -v '^$' | paste -sd'|' || true)"
filter=()
if [[ -n "$excluded" ]]; then
    filter=(-E "^($excluded)( |\$)")
    echo "windows-wine: excluded, see scripts/wine-excluded-tests.txt: ${excluded//|/ }"
fi

prefix="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-wine.XXXXXX")"
export WINEPREFIX="$prefix"
# No Mono or Gecko set-up dialogs, no desktop menu entries, and none of
# Wine's own diagnostics in the tests' standard error.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=-all
end_prefix() {
    wineserver -k || true
    rm -rf "$prefix"
}
trap end_prefix EXIT

# One server for the whole round, so each start of the host is quick.
wineserver -p
"$wine_bin" wineboot --init

# The command as a JSON array of its words.
json_string() {
    local text="${1//\\/\\\\}"
    printf '"%s"' "${text//\"/\\\"}"
}
KELVO_TEST_HOST_COMMAND="[$(json_string "$root/scripts/wine-with-home.sh"), $(json_string "$wine_bin"), $(json_string "$bin/kelvo-host.exe"), $(json_string --library), $(json_string "$bin/kelvo-git-plugin.dll")]"
export KELVO_TEST_HOST_COMMAND
# Wine's drive for this machine's root: the host and libgit2 name the
# fixtures' folders Z:/tmp/... once they have resolved them.
export KELVO_TEST_HOST_DRIVE=Z:
echo "windows-wine: sessions run $KELVO_TEST_HOST_COMMAND in $WINEPREFIX ($WINEARCH)"

ctest --test-dir "$root/build" -L host-driven "${filter[@]}" "${ctest_flags[@]}"

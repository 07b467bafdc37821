#!/usr/bin/env bash
# The host-driven plugin tests (CTest label host-driven) against the 32-bit
# Windows build, run under Wine: the Linux test programs of build/ start
# `wine kelvo-host.exe --library kelvo-git-plugin.dll ... --jsonl` for every
# session (KELVO_TEST_HOST_COMMAND) and the host program for its command-line
# tests, while git, the fixture repositories and the test servers stay Linux
# programs and folders on 127.0.0.1 and under the temporary directory.
#
# One private Wine prefix per run, under the temporary directory, booted once
# and ended with its own wineserver -k.
set -euo pipefail
read -ra ctest_flags <<<"$ctest_arguments"

if [[ ! -f "$root/scripts/build-windows.sh" ]]; then
    echo "windows-wine: NOT RUN: this clone has no Windows build (scripts/build-windows.sh)" >&2
    exit 0
fi
bash "$root/scripts/install-wine.sh"

# Wine's 32-bit half is a 32-bit Linux program: a kernel without IA-32
# emulation (or a sandbox that has none) cannot start it at all.
if ! probe="$(wine --version 2>&1)"; then
    if [[ "$probe" == *"Exec format error"* ]]; then
        echo "windows-wine: NOT RUN: this machine cannot execute 32-bit programs, so Wine cannot start the" \
            "32-bit kelvo-host.exe ($probe). The round before builds and checks the Windows build; its tests" \
            "under Wine need a machine that runs 32-bit programs." >&2
        exit 0
    fi
    echo "windows-wine: wine does not start: $probe" >&2
    exit 1
fi

bash "$root/scripts/build-windows.sh" "$root/build-windows"
bash "$root/scripts/build.sh" "$root/build"
bin="$root/build-windows/bin"

prefix="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-wine.XXXXXX")"
export WINEPREFIX="$prefix"
export WINEARCH=win32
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
wine wineboot --init

# The command as a JSON array of its words.
json_string() {
    local text="${1//\\/\\\\}"
    printf '"%s"' "${text//\"/\\\"}"
}
KELVO_TEST_HOST_COMMAND="[$(json_string wine), $(json_string "$bin/kelvo-host.exe"), $(json_string --library), $(json_string "$bin/kelvo-git-plugin.dll")]"
export KELVO_TEST_HOST_COMMAND
echo "windows-wine: sessions run $KELVO_TEST_HOST_COMMAND in $WINEPREFIX"

ctest --test-dir "$root/build" -L host-driven "${ctest_flags[@]}"

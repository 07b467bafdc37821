#!/usr/bin/env bash
# Runs the host-driven plugin tests (CTest label host-driven) of a Linux
# build against the 32-bit Windows build under 32-bit Wine: every session
# speaks --jsonl to `wine kelvo-host.exe --library kelvo-git-plugin.dll`
# (KELVO_TEST_HOST_COMMAND), while git, the fixture repositories and the test
# servers stay Linux programs and folders on 127.0.0.1 and under the
# temporary directory.
#
#   wine-host-driven-tests.sh LINUX_BUILD_DIR WINDOWS_BIN_DIR [CTEST_ARGUMENT...]
#
# One private Wine prefix per run, under the temporary directory, booted once
# and ended with its own wineserver -k.
set -euo pipefail

build="$1"
bin="$2"
shift 2

prefix="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-wine32.XXXXXX")"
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

# One server for the whole run, so each start of the host is quicker.
started=$SECONDS
wineserver -p
wine wineboot --init
echo "wine-host-driven-tests: $(wine --version) prefix booted in $((SECONDS - started)) s"

json_string() {
    local text="${1//\\/\\\\}"
    printf '"%s"' "${text//\"/\\\"}"
}
# Wine keeps HOME out of the Windows environment (Windows programs get
# USERPROFILE, a folder of the prefix) and hands WINEHOME over as HOME. The
# tests point HOME at a home of their own with the Git identity and the SSH
# known hosts, which libgit2 on Windows finds through HOME: a shell passes it
# on, as a drive path, for each start of the host.
pass_home='WINEHOME="Z:$HOME" exec wine "$@"'
KELVO_TEST_HOST_COMMAND="[$(json_string sh), $(json_string -c), $(json_string "$pass_home"), $(json_string wine-with-home), $(json_string "$bin/kelvo-host.exe"), $(json_string --library), $(json_string "$bin/kelvo-git-plugin.dll")]"
export KELVO_TEST_HOST_COMMAND
echo "wine-host-driven-tests: sessions run $KELVO_TEST_HOST_COMMAND in $WINEPREFIX"

ctest --test-dir "$build" -L host-driven "$@"

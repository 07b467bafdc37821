#!/usr/bin/env bash
# The host-driven plugin tests against the real 32-bit Windows build
# (kelvo-git-plugin.dll, kelvo-host.exe) under 32-bit Wine, also on a machine
# that cannot execute 32-bit x86 code: there every 32-bit process (Wine's
# loader and server, the Windows programs) runs under the qemu-i386 emulator,
# in a namespace of this round's own (scripts/i386-emulation/run.sh). The
# Linux test programs of build/, git and the test servers stay native Linux
# processes on 127.0.0.1.
#
# The tests that fail on a known difference between the Windows and the Linux
# build are left out, each group with its reason, in
# scripts/i386-emulation/left-out-tests.txt.
set -euo pipefail
read -ra ctest_flags <<<"$ctest_arguments"

if [[ ! -f "$root/scripts/build-windows.sh" ]]; then
    echo "windows-wine-32bit: NOT RUN: this clone has no Windows build (scripts/build-windows.sh)" >&2
    exit 0
fi
bash "$root/scripts/install-wine.sh"
bash "$root/scripts/build-windows.sh" "$root/build-windows"
bash "$root/scripts/build.sh" "$root/build"

# Google Test names as CTest sees them: a parameterised test may carry
# "  # GetParam() = ..." after its name.
left_out="$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' -e 's/[][\.*^$+?(){}|]/\\&/g' \
    "$root/scripts/i386-emulation/left-out-tests.txt" | paste -sd '|')"
# A failed test runs once more. Wine's server sends SIGKILL to a Windows
# process whose Unix process has not gone about half a second after its last
# thread ended; emulated on a loaded machine, the exit of kelvo-host.exe
# sometimes takes longer (twice in about a thousand test runs here), and the
# tests count a killed host as a failure. A fault that shows every time
# still fails the round.
bash "$root/scripts/i386-emulation/run.sh" \
    bash "$root/scripts/i386-emulation/wine-host-driven-tests.sh" "$root/build" "$root/build-windows/bin" \
    "${ctest_flags[@]}" --repeat until-pass:2 -E "^($left_out)( |\$)"

#!/usr/bin/env bash
# The 32-bit Windows build in build-windows/, checked from its PE tables
# (scripts/check-windows-pe.sh): the plugin DLL exports git_plugin_init
# alone, the DLL and the host import nothing but Windows' own DLLs, and the
# host is a 32-bit console program.
set -euo pipefail

build_dir="$root/build-windows"
bash "$root/scripts/build-windows.sh" "$build_dir"
bash "$root/scripts/check-windows-pe.sh" i686 "$build_dir"

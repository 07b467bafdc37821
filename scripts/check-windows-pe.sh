#!/usr/bin/env bash
# Checks a Windows build from its PE tables: the plugin DLL exports
# git_plugin_init alone, undecorated, the DLL and the host import nothing but
# Windows' own DLLs (the C and C++ runtimes and the whole third-party stack
# are linked in), both are of the target's machine type, and the host is a
# console program.
#
#   scripts/check-windows-pe.sh i686|x86_64 BUILD_DIR
set -euo pipefail

target="$1"
build_dir="$2"
case "$target" in
i686)
    format=pei-i386
    width=32
    ;;
x86_64)
    format=pei-x86-64
    width=64
    ;;
*)
    echo "check-windows-pe: unknown target $target" >&2
    exit 2
    ;;
esac

objdump_bin="$target-w64-mingw32-objdump"
dll="$build_dir/bin/kelvo-git-plugin.dll"
exe="$build_dir/bin/kelvo-host.exe"

# DLLs that every Windows installation has; lower case.
system_dlls=" advapi32.dll bcrypt.dll crypt32.dll kernel32.dll msvcrt.dll ole32.dll rpcrt4.dll secur32.dll shell32.dll user32.dll ws2_32.dll "

failed=0
fail() {
    echo "windows-pe: $*" >&2
    failed=1
}

# The names in the export table's name pointer table.
exports_of() {
    "$objdump_bin" -p "$1" | awk '
        /^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
        table && /^\t\[ *[0-9]+\] / { print $NF; next }
        table { table = 0 }'
}

imports_of() {
    "$objdump_bin" -p "$1" | awk '/^\tDLL Name: / { print tolower($3) }'
}

check_imports() {
    local binary="$1" dll_name listed=0
    while read -r dll_name; do
        listed=$((listed + 1))
        [[ "$system_dlls" == *" $dll_name "* ]] ||
            fail "$(basename "$binary") imports $dll_name, which is not one of Windows' own DLLs"
    done < <(imports_of "$binary")
    ((listed > 0)) || fail "no import table found in $(basename "$binary")"
    echo "windows-pe: $(basename "$binary") ($target) imports $(imports_of "$binary" | paste -sd' ')"
}

format_of() { "$objdump_bin" -f "$1" | awk '/file format/ { print $NF }'; }

found="$(format_of "$dll")"
[[ "$found" == "$format" ]] || fail "kelvo-git-plugin.dll is $found, not a $width-bit Windows DLL"

mapfile -t exports < <(exports_of "$dll")
if [[ ${#exports[@]} -ne 1 || "${exports[0]}" != git_plugin_init ]]; then
    fail "kelvo-git-plugin.dll exports ${#exports[@]} names (${exports[*]:0:10}), not git_plugin_init alone"
else
    echo "windows-pe: kelvo-git-plugin.dll ($target) exports git_plugin_init alone"
fi
check_imports "$dll"

found="$(format_of "$exe")"
[[ "$found" == "$format" ]] || fail "kelvo-host.exe is $found, not a $width-bit Windows program"
subsystem="$("$objdump_bin" -p "$exe" | awk '/^Subsystem[[:space:]]/ { sub(/^Subsystem[[:space:]]+[0-9a-fA-F]+[[:space:]]+/, ""); print }')"
[[ "$subsystem" == "(Windows CUI)" ]] || fail "kelvo-host.exe is not a console program (subsystem: $subsystem)"
check_imports "$exe"

exit "$failed"

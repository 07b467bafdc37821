#!/usr/bin/env bash
# Builds the Windows plugin and host with Debian's mingw-w64 cross compilers:
# installs what it needs (scripts/apt-packages.txt and the target's
# scripts/apt-packages-windows*.txt), builds the target's third-party stack
# (or finds it in the cache, beside the Linux one), then the project.
#
#   scripts/build-windows.sh [--target i686|x86_64] [BUILD_DIR [CMAKE_ARGUMENT...]]
#
# i686, the default, is the product: the 32-bit DLL the editor loads. x86_64
# is the same sources and stack recipes for 64-bit Windows, built only to run
# the tests under Wine on machines that cannot execute 32-bit programs.
# BUILD_DIR defaults to build-windows/ (i686) or build-windows64/ (x86_64) in
# the clone. The results:
#   BUILD_DIR/bin/kelvo-git-plugin.dll  the plugin, exporting git_plugin_init
#   BUILD_DIR/bin/kelvo-host.exe        the stand-in editor, a console program
# Both need only Windows' own DLLs. The test programs are not built: the
# plugin's tests drive these two through Wine.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target=i686
if [[ "${1:-}" == --target ]]; then
    target="${2:?build-windows: --target needs i686 or x86_64}"
    shift 2
fi
case "$target" in
i686)
    default_dir="$root/build-windows"
    packages=apt-packages-windows.txt
    ;;
x86_64)
    default_dir="$root/build-windows64"
    packages=apt-packages-windows64.txt
    ;;
*)
    echo "build-windows: unknown target $target (i686 or x86_64)" >&2
    exit 2
    ;;
esac
build_dir="${1:-$default_dir}"
[[ $# -gt 0 ]] && shift

bash "$root/scripts/install-packages.sh" apt-packages.txt "$packages"

# Debug, as the Linux build the tests run on.
cmake -S "$root" -B "$build_dir" -G Ninja \
    --toolchain "$root/cmake/toolchain-$target-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF "$@"
cmake --build "$build_dir" --parallel "$(nproc)"

for product in kelvo-git-plugin.dll kelvo-host.exe; do
    [[ -f "$build_dir/bin/$product" ]] || {
        echo "build-windows: the build made no $build_dir/bin/$product" >&2
        exit 1
    }
done
echo "build-windows: $build_dir/bin/kelvo-git-plugin.dll and $build_dir/bin/kelvo-host.exe ($target)"

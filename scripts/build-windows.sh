#!/usr/bin/env bash
# Builds the 32-bit Windows plugin and host with Debian's mingw-w64 cross
# compilers: installs what it needs (scripts/apt-packages.txt and
# scripts/apt-packages-windows.txt), builds the i686 third-party stack (or
# finds it in the cache, beside the Linux one), then the project.
#
#   scripts/build-windows.sh [BUILD_DIR [CMAKE_ARGUMENT...]]
#
# BUILD_DIR defaults to build-windows/ in the clone. The results:
#   BUILD_DIR/bin/kelvo-git-plugin.dll  the plugin, exporting git_plugin_init
#   BUILD_DIR/bin/kelvo-host.exe        the stand-in editor, a console program
# Both need only Windows' own DLLs. The test programs are not built: the
# plugin's tests drive these two through Wine.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build-windows}"
[[ $# -gt 0 ]] && shift

bash "$root/scripts/install-packages.sh" apt-packages.txt apt-packages-windows.txt

# Debug, as the Linux build the tests run on.
cmake -S "$root" -B "$build_dir" -G Ninja \
    --toolchain "$root/cmake/toolchain-i686-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF "$@"
cmake --build "$build_dir" --parallel "$(nproc)"

for product in kelvo-git-plugin.dll kelvo-host.exe; do
    [[ -f "$build_dir/bin/$product" ]] || {
        echo "build-windows: the build made no $build_dir/bin/$product" >&2
        exit 1
    }
done
echo "build-windows: $build_dir/bin/kelvo-git-plugin.dll and $build_dir/bin/kelvo-host.exe"

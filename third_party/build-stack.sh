#!/usr/bin/env bash
# build-stack.sh [--prefix-file FILE]
#
# Builds the third-party stack (mbed TLS, llhttp, libssh2, libgit2) as static,
# position-independent libraries with the project's configuration, and prints
# the install prefix that holds it (or writes it to FILE).
#
# The target is the C compiler's: for Linux, zlib and PCRE2 come from the
# machine's -dev packages; for 32-bit Windows (CC=i686-w64-mingw32-gcc-posix,
# with the project's toolchain file in cmake/), they are built from Debian's
# source packages too, and libgit2 does NTLM and Negotiate through the
# system's security support provider.
#
# The result is cached outside the clone, in a folder named after a key made
# of everything that decides it: the pins, the mbed TLS settings, these
# scripts, the compiler, its target and the flags. A second build finds it and takes no
# time and no network. A build goes into a temporary folder that is renamed
# into place when complete, under a lock per key, so that concurrent builds
# neither corrupt nor duplicate an entry.
#
# Environment:
#   KELVO_CACHE_DIR  the cache (default: $XDG_CACHE_HOME/kelvo-git-plugin,
#                    else /var/cache/kelvo-git-plugin for root, else
#                    ~/.cache/kelvo-git-plugin)
#   CC               the C compiler (default: cc)
#   KELVO_STACK_SANITIZER
#                    "thread" builds the stack with ThreadSanitizer, for the
#                    round that runs the plugin under it (a stack of its own,
#                    as the flags are part of the key); empty: none
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=stack-options.sh
source "$here/stack-options.sh"

log() { echo "build-stack: $*" >&2; }
die() {
    echo "build-stack: error: $*" >&2
    exit 1
}

prefix_file=""
while [[ $# -gt 0 ]]; do
    case "$1" in
    --prefix-file)
        prefix_file="$2"
        shift 2
        ;;
    *) die "unknown argument: $1" ;;
    esac
done

if [[ -n "${KELVO_CACHE_DIR:-}" ]]; then
    cache="$KELVO_CACHE_DIR"
elif [[ -n "${XDG_CACHE_HOME:-}" ]]; then
    cache="$XDG_CACHE_HOME/kelvo-git-plugin"
elif [[ "$(id -u)" -eq 0 ]]; then
    cache="/var/cache/kelvo-git-plugin"
else
    cache="$HOME/.cache/kelvo-git-plugin"
fi
mkdir -p "$cache/stack" "$cache/locks"
cache="$(cd "$cache" && pwd)"

cc="$(command -v "${CC:-cc}")" || die "no C compiler (${CC:-cc})"
cmake_bin="$(command -v cmake)" || die "cmake is not installed (bash scripts/install-packages.sh)"
command -v ninja >/dev/null || die "ninja is not installed (bash scripts/install-packages.sh)"

target="$("$cc" -dumpmachine)"
toolchain_file=""
case "$target" in
*-w64-mingw32)
    toolchain_file="$(cd "$here/../cmake" && pwd)/toolchain-$target.cmake"
    [[ -f "$toolchain_file" ]] || die "no toolchain file for $target ($toolchain_file)"
    windows=1
    ;;
*) windows="" ;;
esac

if [[ -z "$windows" ]]; then
    # zlib and PCRE2 come from the machine's -dev packages.
    for header in zlib.h pcre2.h; do
        echo "#include <$header>" | "$cc" -E -DPCRE2_CODE_UNIT_WIDTH=8 -x c - >/dev/null 2>&1 ||
            die "$header is missing (install zlib1g-dev and libpcre2-dev: bash scripts/install-packages.sh)"
    done
fi

# Debian's hardening flags, fixed here rather than asked of dpkg-buildflags,
# whose answer depends on the folder it runs in and would split the cache.
cflags="-O2 -g -fstack-protector-strong -fstack-clash-protection -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security"
if [[ -n "$windows" ]]; then
    # Windows compilers probe every page of a large frame already (__chkstk),
    # and the 64-bit one fails with an internal error on stack clash
    # protection combined with its unwind tables.
    cflags="${cflags/ -fstack-clash-protection/}"
fi
case "${KELVO_STACK_SANITIZER:-}" in
"") ;;
# ThreadSanitizer sees a program's memory accesses and atomic operations only
# in the code it instrumented. libgit2 counts its references and its starts
# with atomics and mbed TLS keeps state behind the plugin's mutex hooks; left
# uninstrumented, the plugin's accesses to what they hand over would look
# unordered to it, and their own races would go unseen.
thread) cflags+=" -fsanitize=thread -fno-omit-frame-pointer" ;;
*) die "KELVO_STACK_SANITIZER: unknown sanitizer \"$KELVO_STACK_SANITIZER\" (known: thread)" ;;
esac

if [[ -z "$windows" ]]; then
    # Debian's bundle of trusted certificates, libgit2's default until the
    # plugin hands it the editor's own.
    cert_location="/etc/ssl/certs/ca-certificates.crt"
    [[ -f "$cert_location" ]] || die "$cert_location is missing (install ca-certificates)"
else
    # Windows has no bundle file; the plugin hands libgit2 the editor's
    # certificates (the system's root store) before anything connects.
    cert_location=""
fi

key="$(
    {
        cat "$here/pins.txt" "$here/fetch-sources.sh" "$here/build-stack.sh" "$here/stack-options.sh" \
            "$here/mbedtls/project_settings.h" "$here/mbedtls/threading_alt.h"
        # The project's patches, by name and content.
        find "$here/patches" -type f -name '*.patch' -print0 2>/dev/null | sort -z |
            xargs -0 -r sha256sum | sed "s|$here/||"
        echo "$cc"
        "$cc" --version | head -n 1
        "$cmake_bin" --version | head -n 1
        echo "$cflags $cert_location $(uname -m)"
        if [[ -n "$windows" ]]; then
            echo "$target"
            cat "$toolchain_file"
        fi
    } | sha256sum | cut -c1-20
)"
final="$cache/stack/$key"

report() {
    log "stack $key ready in $final"
    if [[ -n "$prefix_file" ]]; then
        echo "$final" >"$prefix_file"
    else
        echo "$final"
    fi
}

if [[ -f "$final/stack-info.txt" ]]; then
    report
    exit 0
fi

exec 8>"$cache/locks/stack-$key.lock"
flock 8
# Another build may have finished it while this one waited.
if [[ -f "$final/stack-info.txt" ]]; then
    report
    exit 0
fi
# What a build that died left behind; the lock says nobody is using it.
rm -rf "$cache/stack/.tmp-$key-"*

started=$SECONDS
tmp="$(mktemp -d "$cache/stack/.tmp-$key-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
src="$tmp/src"
build_log="$tmp/build.log"
mkdir -p "$prefix"

log "building the third-party stack $key for $target (log: $build_log)"
packages=(mbedtls libssh2 libgit2 nodejs)
[[ -z "$windows" ]] || packages+=(zlib pcre2)
bash "$here/fetch-sources.sh" "$cache" "$src" "${packages[@]}"

# Runs one step with its output in the build log; a failure shows the log's end.
step() {
    local what="$1"
    shift
    echo "=== $what: $*" >>"$build_log"
    if ! "$@" >>"$build_log" 2>&1; then
        tail -n 60 "$build_log" >&2
        die "$what failed"
    fi
}

common_cmake=(
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER="$cc"
    -DCMAKE_C_FLAGS="$cflags"
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_INSTALL_LIBDIR=lib
    -DBUILD_SHARED_LIBS=OFF
)
if [[ -n "$windows" ]]; then
    # The stack's own prefix is searched besides the target's system folders.
    common_cmake+=(
        --toolchain "$toolchain_file"
        -DCMAKE_FIND_ROOT_PATH="/usr/$target;$prefix"
    )
fi

cmake_build() {
    local name="$1" source_dir="$2"
    shift 2
    local start=$SECONDS
    step "$name: configure" "$cmake_bin" -S "$source_dir" -B "$tmp/build/$name" "${common_cmake[@]}" "$@"
    step "$name: build" "$cmake_bin" --build "$tmp/build/$name"
    step "$name: install" "$cmake_bin" --install "$tmp/build/$name"
    log "$name built in $((SECONDS - start)) s"
}

if [[ -n "$windows" ]]; then
    # zlib: its static library only; Debian's source lacks win32/zlib1.rc,
    # which the DLL needs.
    start=$SECONDS
    step "zlib: configure" "$cmake_bin" -S "$src/zlib" -B "$tmp/build/zlib" "${common_cmake[@]}"
    step "zlib: build" "$cmake_bin" --build "$tmp/build/zlib" --target zlibstatic
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$src/zlib/zlib.h" "$tmp/build/zlib/zconf.h" "$prefix/include/"
    cp "$tmp/build/zlib/libzlibstatic.a" "$prefix/lib/libz.a"
    log "zlib built in $((SECONDS - start)) s"

    cmake_build pcre2 "$src/pcre2" \
        -DBUILD_STATIC_LIBS=ON -DPCRE2_BUILD_PCRE2_8=ON \
        -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF \
        -DPCRE2_SUPPORT_LIBZ=OFF -DPCRE2_SUPPORT_LIBBZ2=OFF -DPCRE2_SUPPORT_LIBREADLINE=OFF \
        -DPCRE2_SHOW_REPORT=OFF
fi

configure_mbedtls_sources "$src/mbedtls"
cmake_build mbedtls "$src/mbedtls" \
    -DENABLE_PROGRAMS=OFF -DENABLE_TESTING=OFF "${mbedtls_options[@]}"

cmake_build llhttp "$src/nodejs/deps/llhttp" \
    -DBUILD_STATIC_LIBS=ON

cmake_build libssh2 "$src/libssh2" \
    -DBUILD_STATIC_LIBS=ON -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DCRYPTO_BACKEND=mbedTLS \
    -DMBEDTLS_INCLUDE_DIR="$prefix/include" \
    -DMBEDCRYPTO_LIBRARY="$prefix/lib/libmbedcrypto.a" \
    -DENABLE_ZLIB_COMPRESSION=OFF

# libgit2 finds libssh2 through pkg-config: ours first.
set_libgit2_options "$prefix" "$cert_location"
pkg_config_env=(PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}")
if [[ -n "$windows" ]]; then
    # Without a certificate location libgit2 asks the build machine's openssl
    # for one and would build that Linux path in: the definition is dropped
    # again (the flags follow the definitions on each compile line).
    # PCRE2_STATIC makes pcre2.h declare the static library's functions.
    # Only the stack's own package files are seen, not the build machine's,
    # and the stack's libraries that libssh2's package file names are given,
    # as the search for the target's libraries looks in the target's system
    # folders only.
    libgit2_options+=(
        -DCMAKE_C_FLAGS="$cflags -UGIT_DEFAULT_CERT_LOCATION -DPCRE2_STATIC"
        -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
        -DPCRE2_INCLUDE_DIR="$prefix/include" -DPCRE2_LIBRARY="$prefix/lib/libpcre2-8.a"
        -Dssh2_RESOLVED="$prefix/lib/libssh2.a" -Dmbedcrypto_RESOLVED="$prefix/lib/libmbedcrypto.a"
    )
    pkg_config_env=(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=)
fi
(
    export "${pkg_config_env[@]}"
    cmake_build libgit2 "$src/libgit2" \
        -DBUILD_TESTS=OFF -DBUILD_CLI=OFF -DBUILD_EXAMPLES=OFF -DBUILD_FUZZERS=OFF \
        "${libgit2_options[@]}"
)

# The project imports the libraries by path (third_party/CMakeLists.txt); the
# installed package files would name the temporary folder.
rm -rf "$prefix/lib/cmake" "$prefix/lib/pkgconfig" "$prefix/share" "$prefix/bin"

libraries=(libgit2 libssh2 libmbedtls libmbedx509 libmbedcrypto libllhttp)
[[ -z "$windows" ]] || libraries+=(libpcre2-8 libz)
for library in "${libraries[@]}"; do
    [[ -f "$prefix/lib/$library.a" ]] || die "$library.a was not installed"
done

if [[ -n "$windows" ]]; then
    # A static library's export directives (llhttp.h marks its functions
    # dllexport on Windows) would become exports of the plugin DLL, which
    # exports git_plugin_init alone.
    for library in "${libraries[@]}"; do
        step "$library: drop export directives" "${cc%gcc-posix}objcopy" --remove-section=.drectve "$prefix/lib/$library.a"
    done
fi

cp "$build_log" "$prefix/build.log"
{
    echo "key $key"
    echo "target $target"
    for package in "${packages[@]}"; do
        echo "debian-source $package $(cat "$src/$package.revision")"
    done
    echo "compiler $cc $("$cc" --version | head -n 1)"
    echo "cflags $cflags"
    echo "cert-location $cert_location"
} >"$prefix/stack-info.txt"

rm -rf "$final"
mv -T "$prefix" "$final"
log "third-party stack built in $((SECONDS - started)) s"
report

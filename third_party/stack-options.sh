# How the stack configures its engines, sourced by build-stack.sh and by the
# scripts that build the engines' own test suites (engine-tests/), so that
# those suites check the engines exactly as the plugin gets them.

stack_options_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# mbed TLS: the project's settings go into the mbedtls_config.h of the
# unpacked sources, and threading_alt.h beside threading.h, so that
# everything built against these headers agrees on them.
configure_mbedtls_sources() {
    local source_dir="$1"
    cat "$stack_options_dir/mbedtls/project_settings.h" >>"$source_dir/include/mbedtls/mbedtls_config.h"
    cp "$stack_options_dir/mbedtls/threading_alt.h" "$source_dir/include/mbedtls/threading_alt.h"
}

mbedtls_options=(
    -DUSE_STATIC_MBEDTLS_LIBRARY=ON -DUSE_SHARED_MBEDTLS_LIBRARY=OFF
    -DGEN_FILES=OFF -DMBEDTLS_FATAL_WARNINGS=OFF
)

# set_libgit2_options PREFIX CERT_LOCATION: libgit2's options against the
# mbed TLS and llhttp installed in PREFIX, into the array libgit2_options.
# libgit2 finds libssh2 through pkg-config. Its link probe for libssh2's
# in-memory keys fails against a static libssh2 (the probe does not link
# mbed TLS), so the answer, which is yes for 1.11, is given.
set_libgit2_options() {
    local prefix="$1" cert_location="$2"
    libgit2_options=(
        -DUSE_THREADS=ON
        -DUSE_HTTPS=mbedTLS -DUSE_SHA1=CollisionDetection -DUSE_SHA256=mbedTLS
        -DMBEDTLS_INCLUDE_DIR="$prefix/include"
        -DMBEDTLS_LIBRARY="$prefix/lib/libmbedtls.a"
        -DMBEDX509_LIBRARY="$prefix/lib/libmbedx509.a"
        -DMBEDCRYPTO_LIBRARY="$prefix/lib/libmbedcrypto.a"
        -DCERT_LOCATION="$cert_location"
        -DUSE_SSH=libssh2 -DHAVE_LIBSSH2_MEMORY_CREDENTIALS=1
        -DUSE_HTTP_PARSER=llhttp
        -DLLHTTP_INCLUDE_DIR="$prefix/include" -DLLHTTP_LIBRARY="$prefix/lib/libllhttp.a"
        -DREGEX_BACKEND=pcre2 -DUSE_BUNDLED_ZLIB=OFF
        -DUSE_NTLMCLIENT=OFF -DUSE_GSSAPI=OFF
        -DDEPRECATE_HARD=OFF
    )
}

#!/usr/bin/env bash
# Installs Wine with both halves, to run the Windows builds of the plugin and
# its host: adds the i386 architecture, refreshes the package lists and
# installs wine, wine32 (for the 32-bit build) and wine64 (for the 64-bit
# build, used where 32-bit programs cannot run). Nothing is asked of the
# network when all three are installed already. Runs as root, as CI does.
#
# It takes a few minutes on a fresh machine and upgrades libc-bin to match the
# i386 C library; the Linux build is unaffected.
set -euo pipefail

installed() {
    [[ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true)" == installed ]]
}

if installed wine && installed wine32:i386 && installed wine64; then
    echo "install-wine: wine, wine32 and wine64 are installed"
    exit 0
fi
if [[ "$(id -u)" -ne 0 ]]; then
    echo "install-wine: wine is missing; run this as root to install it" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
# Another installation that holds apt's lock is waited for rather than failed.
lock_wait=(-o DPkg::Lock::Timeout=900)
apt-get "${lock_wait[@]}" update -qq
apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends wine wine32:i386 wine64 </dev/null

#!/usr/bin/env bash
# Installs Wine with its 32-bit half, to run the Windows build of the plugin
# and its host: adds the i386 architecture, refreshes the package lists and
# installs wine and wine32. Nothing is asked of the network when both are
# installed already. Runs as root, as CI does.
#
# It takes a few minutes on a fresh machine and upgrades libc-bin to match the
# i386 C library; the Linux build is unaffected.
set -euo pipefail

installed() {
    [[ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true)" == installed ]]
}

if installed wine && installed wine32:i386; then
    echo "install-wine: wine and wine32 are installed"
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
apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends wine wine32:i386 </dev/null

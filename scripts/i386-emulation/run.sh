#!/usr/bin/env bash
# Runs a command in which 32-bit x86 Linux programs start, Wine's 32-bit half
# among them, also on a machine whose kernel cannot execute them.
#
#   scripts/i386-emulation/run.sh COMMAND [ARGUMENT...]
#
# Where the machine runs them itself the command simply runs. Elsewhere it
# runs in a user and mount namespace of its own, whose binfmt_misc (one per
# user namespace since Linux 6.7) hands every 32-bit x86 ELF program to
# qemu-i386 (fetch-qemu-user.sh). The machine's own binfmt_misc, and so every
# other process on the machine, is untouched, and the handler ends with the
# namespace. The namespace maps every user and group to itself: files keep
# their owners and root stays root inside, so sshd can still drop its
# privileges to its own user. Needs root (only root may map every user) and
# the 32-bit C library (Wine's 32-bit half brings it). Exits with the
# command's status.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
die() {
    echo "i386-emulation: error: $*" >&2
    exit 1
}
[[ $# -gt 0 ]] || die "usage: run.sh COMMAND [ARGUMENT...]"
[[ -x /lib/ld-linux.so.2 ]] || die "there is no 32-bit C library (/lib/ld-linux.so.2); install Wine's 32-bit half first"

if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    exec "$@"
fi
[[ "$(id -u)" -eq 0 ]] || die "emulating 32-bit programs needs root, to map every user into the namespace"

qemu="$("$here/fetch-qemu-user.sh")"

sync_dir="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-i386-emulation.XXXXXX")"
trap 'rm -rf "$sync_dir"' EXIT
mkfifo "$sync_dir/maps-written"

# The child waits until its namespace has its maps: before that it is nobody
# there and could mount nothing.
unshare --user --mount --propagation private --fork -- \
    bash "$here/enter-namespace.sh" "$sync_dir/maps-written" "$qemu" "$@" &
child=$!

own_namespace="$(readlink /proc/self/ns/user)"
while [[ "$(readlink "/proc/$child/ns/user" 2>/dev/null || echo "$own_namespace")" == "$own_namespace" ]]; do
    kill -0 "$child" 2>/dev/null || break
    sleep 0.05
done
if kill -0 "$child" 2>/dev/null; then
    echo "0 0 4294967295" >"/proc/$child/uid_map"
    echo "0 0 4294967295" >"/proc/$child/gid_map"
    echo written >"$sync_dir/maps-written"
fi
status=0
wait "$child" || status=$?
exit "$status"

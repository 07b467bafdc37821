#!/usr/bin/env bash
# The inside of run.sh: in the new user and mount namespace, once its maps
# are written, registers qemu-i386 for 32-bit x86 ELF programs with this
# namespace's own binfmt_misc, checks that such a program starts, and runs
# the command.
#
#   enter-namespace.sh MAPS_WRITTEN_FIFO QEMU COMMAND [ARGUMENT...]
set -euo pipefail

die() {
    echo "i386-emulation: error: $*" >&2
    exit 1
}
fifo="$1"
qemu="$2"
shift 2
read -r _ <"$fifo"

# The mount is this namespace's own (private propagation), and so is the
# binfmt_misc instance behind it.
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
    die "this kernel gives a user namespace no binfmt_misc of its own (it needs Linux 6.7 or later)"

# ELF, 32-bit, little-endian, an executable or shared object for i386. F:
# the emulator is opened now, so it runs whatever the mounts show later.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf '%s' ":kelvo-i386:M::$magic:$mask:$qemu:F" >/proc/sys/fs/binfmt_misc/register

probe_output="$(/lib/ld-linux.so.2 --version 2>&1 | head -n 1)" ||
    die "a 32-bit program does not start under $qemu: $probe_output"
echo "i386-emulation: 32-bit x86 programs run under $qemu ($probe_output)" >&2
exec "$@"

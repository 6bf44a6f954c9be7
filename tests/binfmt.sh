#!/bin/sh
# Runs COMMAND as on a Debian machine with qemu-user-binfmt, where the
# kernel runs a program of another machine through qemu by itself: qemu's
# handlers are registered in a binfmt_misc of a user namespace of its own,
# so that the machine's own handlers, and every other process, are left as
# they were, and the handlers go with the namespace however the run ends.
#
#	binfmt.sh [--net] QEMU_ROOT COMMAND [ARG]...
#
# QEMU_ROOT holds qemu's static programs and handlers, unpacked by
# tests/qemu.sh; each handler is opened as it is registered, so that it
# runs a foreign program in a chroot too. The command has a mount
# namespace and a process namespace of its own besides (with --net, a
# network one too, without which sysfs may not be mounted), so that what it
# mounts and starts ends with it: when this script is killed, all of it is.
# Runs as root. Every user maps to itself: root there is root, and may
# still become another user. Needs a kernel that gives a user namespace a
# binfmt_misc of its own (Linux 6.7 on): elsewhere it says so and exits
# with status 77, having run nothing.
set -eu
net=
if [ "${1-}" = --net ]; then
	net=--net
	shift
fi
[ $# -gt 1 ] || { sed -n '8p' "$0" | sed 's/^#[ \t]*/usage: /' >&2; exit 2; }
qemu=$(cd "$1" && pwd)
shift
[ "$(id -u)" = 0 ] || { echo "binfmt.sh: needs root, to map every user into the namespace" >&2; exit 1; }
# Debian's set of handlers, which leaves out this machine's own kinds.
confs=$(ls "$qemu"/usr/lib/binfmt.d/qemu-*.conf 2>/dev/null || true)
[ -n "$confs" ] || { echo "binfmt.sh: no qemu handlers in $qemu (tests/qemu.sh unpacks them)" >&2; exit 1; }

# This script becomes unshare, below; meanwhile a helper waits for it to
# enter its user namespace and writes the map of users, which only a
# process outside may write. It gives up after a minute, or when unshare
# has gone.
own=$(readlink /proc/self/ns/user)
pid=$$
(
	tries=0
	while [ $tries -lt 1200 ]; do
		ns=$(readlink "/proc/$pid/ns/user" 2>/dev/null) || exit 0
		if [ "$ns" != "$own" ]; then
			echo "0 0 4294967295" >"/proc/$pid/uid_map"
			echo "0 0 4294967295" >"/proc/$pid/gid_map"
			exit 0
		fi
		tries=$((tries + 1))
		sleep 0.05
	done
) &
# The command's first process waits for its map before it mounts anything.
# Killing unshare kills it (--kill-child), and with it every process of the
# namespace and every mount.
exec unshare --user --mount --pid --kill-child --mount-proc $net --propagation private sh -c '
	confs=$1 qemu=$2
	shift 2
	tries=0
	until [ -n "$(cat /proc/self/uid_map)" ]; do
		tries=$((tries + 1))
		[ $tries -lt 1200 ] || { echo "binfmt.sh: no map of users came" >&2; exit 1; }
		sleep 0.05
	done
	binfmt=/proc/sys/fs/binfmt_misc
	if ! err=$(mount -t binfmt_misc binfmt_misc $binfmt 2>&1); then
		echo "binfmt.sh: not run: this kernel gives a user namespace no binfmt_misc of its own" \
			"(Linux 6.7 on; mount: $err)"
		exit 77
	fi
	for entry in $confs; do
		grep -v "^#" "$entry" | sed "s|:/usr/libexec/|:$qemu/usr/libexec/|" \
			>$binfmt/register 2>/dev/null || true
	done
	echo "binfmt.sh: $(ls $binfmt | grep -c "^qemu-") handlers of qemu registered, this namespace alone"
	"$@"' sh "$confs" "$qemu" "$@"

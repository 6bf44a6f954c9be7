#!/bin/sh
# Runs COMMAND as on a Debian machine with qemu-user-binfmt, where the
# kernel runs a program of another machine through qemu by itself: qemu's
# handlers are registered in a binfmt_misc of a user namespace of its own,
# so that the machine's own handlers, and every other process, are left as
# they were.
#
#	binfmt.sh [--root DIR] COMMAND [ARG]...
#
# The handlers are the machine's (package qemu-user-binfmt), or with --root
# those of qemu-user-static unpacked into DIR, each with its qemu under DIR
# and opened as it is registered, so that it runs a foreign program in a
# chroot too. Runs as root. The namespace maps every user to itself: root
# there is root, and may still become another user. Needs a kernel that
# gives a user namespace a binfmt_misc of its own (Linux 6.7 on).
set -eu
qemu=
if [ "${1-}" = --root ] && [ $# -gt 1 ]; then
	qemu=$(cd "$2" && pwd)
	shift 2
fi
[ $# -gt 0 ] || { sed -n '8p' "$0" | sed 's/^#[ \t]*/usage: /' >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "binfmt.sh: needs root, to map every user into the namespace" >&2; exit 1; }
ls "$qemu"/usr/lib/binfmt.d/qemu-*.conf >/dev/null 2>&1 ||
	{ echo "binfmt.sh: no qemu handlers to register (apt-get install qemu-user-binfmt)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/ready" "$work/go"
# The namespace waits for its map of users before it mounts anything.
unshare --user --mount --propagation private sh -c '
	work=$1 qemu=$2
	shift 2
	echo >"$work/ready" && read -r _ <"$work/go"
	mkdir "$work/binfmt_misc" && mount -t binfmt_misc binfmt_misc "$work/binfmt_misc" || {
		echo "binfmt.sh: no binfmt_misc of its own for a user namespace here" >&2
		exit 1
	}
	for entry in "$qemu"/usr/lib/binfmt.d/qemu-*.conf; do
		grep -v "^#" "$entry" | sed "s|:/usr/libexec/|:$qemu/usr/libexec/|" \
			>"$work/binfmt_misc/register" 2>/dev/null || true
	done
	echo "binfmt.sh: $(ls "$work/binfmt_misc" | grep -c "^qemu-") handlers of qemu registered, this namespace alone"
	exec "$@"' sh "$work" "$qemu" "$@" &
inner=$!
read -r _ <"$work/ready"
echo "0 0 4294967295" >"/proc/$inner/uid_map"
echo "0 0 4294967295" >"/proc/$inner/gid_map"
echo >"$work/go"
status=0
wait $inner || status=$?
exit $status

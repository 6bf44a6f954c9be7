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
# Its temporary files (TMPDIR) lie in a folder of the run's own, taken
# away by a watcher outside the namespaces once the run has gone, as
# nothing inside outlives the namespace to do it: a suite cut off by
# Ctrl-C or a kill leaves no scratch folder. Runs as root. Every user maps
# to itself: root there is root, and may still become another user. Needs
# namespaces that unshare may make, and a kernel that gives a user
# namespace a binfmt_misc of its own (Linux 6.7 on): elsewhere it says so
# and exits with status 77, having run nothing. A handler that the kernel
# refuses is a failure.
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

ns="--user --mount --pid --kill-child --mount-proc $net --propagation private"
# shellcheck disable=SC2086
if ! err=$(unshare $ns true 2>&1); then
	echo "binfmt.sh: not run: unshare makes no namespaces here ($err)"
	exit 77
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/binfmt.XXXXXX")
# Tests run the tool as another user in folders of their own below it,
# which that user must be able to reach, as in /tmp.
chmod 711 "$tmp"
# The watcher, in a session of its own, so that Ctrl-C and a kill of the
# run's process group spare it, and out of the run's tree at once
# (setsid -f), so that a kill of the whole tree, as ctest's timeout does,
# spares it too. The namespace's processes are all killed as this script
# goes, and may take a moment to die: the folder is taken away again once
# they have.
setsid -f sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
	rm -rf "$2"; sleep 2; rm -rf "$2"' sh $$ "$tmp" </dev/null >/dev/null 2>&1

# unshare holds off SIGINT and SIGTERM while its namespace runs, and the
# namespace's first process takes no signal that it does not catch: this
# script stays unshare's parent, dies of them as a shell does, and its
# death kills unshare (--pdeathsig), which kills the namespace
# (--kill-child), every process and every mount. The command has the
# standard input and the SIGINT of this script's, which a command started
# in the background would not. The command's first process waits for its
# map of users before it mounts anything.
export TMPDIR="$tmp"
exec 3<&0
# shellcheck disable=SC2086
setpriv --pdeathsig KILL env --default-signal=INT,QUIT unshare $ns sh -c '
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
		if ! err=$(grep -v "^#" "$entry" | sed "s|:/usr/libexec/|:$qemu/usr/libexec/|" \
			2>&1 >$binfmt/register); then
			echo "binfmt.sh: the kernel refuses the handler of $entry: $err" >&2
			exit 1
		fi
	done
	registered=$(ls $binfmt | grep -c "^qemu-")
	[ "$registered" = "$(echo "$confs" | wc -w)" ] ||
		{ echo "binfmt.sh: $registered handlers of qemu registered, of $(echo "$confs" | wc -w)" >&2; exit 1; }
	echo "binfmt.sh: $registered handlers of qemu registered, this namespace alone"
	"$@"' sh "$confs" "$qemu" "$@" <&3 3<&- &
pid=$!
exec 3<&-
# The map of users, which only a process outside may write, once unshare
# has entered its user namespace; given up after a minute, or once unshare
# has gone.
own=$(readlink /proc/self/ns/user)
tries=0
while [ $tries -lt 1200 ]; do
	userns=$(readlink "/proc/$pid/ns/user" 2>/dev/null) || break
	if [ "$userns" != "$own" ]; then
		echo "0 0 4294967295" >"/proc/$pid/uid_map" && echo "0 0 4294967295" >"/proc/$pid/gid_map" || true
		break
	fi
	tries=$((tries + 1))
	sleep 0.05
done
status=0
wait $pid || status=$?
exit $status

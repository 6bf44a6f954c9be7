#!/bin/sh
# Unpacks qemu's static user-mode programs and their binfmt handlers into
# DIR, once, and prints DIR: nothing is installed, so that nothing is
# registered machine-wide and no package of the machine's is replaced
# (qemu-user-static and qemu-user-binfmt conflict). Debian 12 has them all
# in qemu-user-static; from Debian 13 on that package is empty, qemu-user
# holds the static programs, and qemu-user-binfmt the list of handlers.
#
#	qemu.sh DIR
set -eu
[ $# = 1 ] || { sed -n '9p' "$0" | sed 's/^#[ \t]*/usage: /' >&2; exit 2; }
dir=$1
handlers() {
	[ -f "$1/usr/lib/binfmt.d/qemu-aarch64.conf" ] && echo yes
}
if [ -z "$(handlers "$dir")" ]; then
	mkdir -p "$(dirname "$dir")"
	new=$(mktemp -d "$dir.new.XXXXXX")
	# Cut off, the run takes its folder away, and the download with it: a
	# shell runs no trap while it waits for a command in the foreground, so
	# apt-get runs in the background and is waited for.
	getting=
	trap '[ -z "$getting" ] || { kill "$getting" 2>/dev/null; wait "$getting" || :; }; rm -rf "$new"' EXIT
	trap 'exit 1' INT TERM HUP
	for packages in qemu-user-static "qemu-user qemu-user-binfmt"; do
		(cd "$new" && exec apt-get download -q $packages >download.log 2>&1) &
		getting=$!
		wait "$getting" || { getting=; tail -n 5 "$new/download.log" >&2; exit 1; }
		getting=
		for package in $packages; do
			dpkg-deb -x "$new"/"$package"_*.deb "$new/root"
		done
		[ -z "$(handlers "$new/root")" ] || break
	done
	[ -n "$(handlers "$new/root")" ] || { echo "qemu.sh: no qemu handlers in qemu-user-static, nor in qemu-user" >&2; exit 1; }
	# Another run may have unpacked it meanwhile: either copy serves.
	mv -T "$new/root" "$dir" 2>/dev/null || true
fi
(cd "$dir" && pwd)

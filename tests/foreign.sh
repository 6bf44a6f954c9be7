#!/bin/sh
# Each package on a machine of its own architecture, as a Raspberry Pi or
# any other Debian machine meets it: for each DEB, a minimal Debian of
# RELEASE for the package's architecture (debootstrap --variant=minbase,
# its programs run by qemu-user-static), where the package is installed
# with apt as the README has it, lists the example user file that it
# installs byte for byte with "End of input." and status 0, lists the users
# of one level, and is removed again.
#
#	foreign.sh RELEASE DEB...
#
# An architecture that RELEASE does not have, or whose base packages the
# mirror does not serve, is reported as not tried, and is no failure. Runs
# as root. The handlers that run the foreign programs are registered with
# binfmt_misc for the run alone, under names of their own, and removed
# after it, so that the machine is left as it was: a cross suite, which
# never depends on them, runs the same with or without. qemu-user-static
# is unpacked into the cache, not installed, as it conflicts with the
# qemu-user-binfmt that apt installs with qemu-user. The mirror is the one
# of this machine's apt sources (tests/debian.sh); downloads are kept in
# USERLIST_FRESH_CACHE (by default /var/cache/userlist-fresh), as
# tests/fresh.sh keeps them.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" = 0 ] || { echo "foreign.sh: needs root, for debootstrap, chroot and binfmt_misc" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "foreign.sh: needs debootstrap" >&2; exit 1; }
[ $# -gt 1 ] || { sed -n '10p' "$0" | sed 's/^#[ \t]*/usage: /' >&2; exit 2; }
release=$1
shift
for deb in "$@"; do
	[ -f "$deb" ] || { echo "foreign.sh: no such package: $deb" >&2; exit 2; }
done
. "$src/tests/debian.sh"
url=$(mirror | head -n 1)
[ -n "$url" ] || { echo "foreign.sh: no mirror of this machine's release in its apt sources" >&2; exit 1; }

cache=${USERLIST_FRESH_CACHE:-/var/cache/userlist-fresh}
mkdir -p "$cache/debootstrap" "$cache/archives/partial" "$cache/qemu"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/foreign.XXXXXX")
binfmt=/proc/sys/fs/binfmt_misc
ours=
mounted=
cleanup() {
	for m in $mounted; do umount -l "$m" 2>/dev/null || true; done
	for h in $ours; do [ ! -e "$binfmt/$h" ] || echo -1 >"$binfmt/$h"; done
	[ "${binfmt_mounted-}" != yes ] || umount "$binfmt"
	rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

step() {
	printf "== foreign %s: %s\n" "$release" "$1"
	step_start=$(date +%s)
}
took() {
	echo "== foreign $release: $1 took $(($(date +%s) - step_start)) s"
}

# qemu-user-static, unpacked: its programs are linked statically, so that
# the kernel, which opens each as its handler is registered, runs them in
# a chroot of another machine.
qemu=$cache/qemu/root
if [ ! -x "$qemu/usr/bin/qemu-aarch64-static" ]; then
	step "qemu-user-static, unpacked into $cache/qemu"
	rm -rf "$cache/qemu"/* && mkdir -p "$qemu"
	(cd "$cache/qemu" && apt-get download -q qemu-user-static >"$work/qemu.log" 2>&1) ||
		{ tail -n 5 "$work/qemu.log"; exit 1; }
	dpkg-deb -x "$cache"/qemu/qemu-user-static_*.deb "$qemu"
	took "qemu-user-static"
fi
if [ ! -f "$binfmt/register" ]; then
	mount -t binfmt_misc binfmt_misc "$binfmt"
	binfmt_mounted=yes
fi
# handler ARCH: registers the handler for Debian's ARCH, as "userlistPID-MACHINE";
# the architecture's programs run here afterwards.
handler() {
	case $1 in
	arm64) machine=aarch64 ;; armhf | armel) machine=arm ;; i386) machine=i386 ;;
	amd64) machine=x86_64 ;; s390x) machine=s390x ;; ppc64el) machine=ppc64le ;;
	mips64el) machine=mips64el ;; riscv64) machine=riscv64 ;;
	*) return 1 ;;
	esac
	conf=$qemu/usr/lib/binfmt.d/qemu-$machine.conf
	# This machine's own, or one that runs natively, needs none.
	[ -f "$conf" ] || return 0
	[ ! -e "$binfmt/userlist$$-$machine" ] || return 0
	sed -e "s|^:qemu-$machine:|:userlist$$-$machine:|" -e "s|:/usr/libexec/|:$qemu/usr/libexec/|" \
		"$conf" >"$binfmt/register"
	ours="$ours userlist$$-$machine"
}

# made NAME ARCH ROOT BASE: the base system of the release for ARCH made in
# ROOT and kept in BASE; false, with the reason, where it cannot be made.
made() {
	step "$1: debootstrap --variant=minbase --arch=$2 $release"
	if ! debootstrap --variant=minbase --arch="$2" --cache-dir="$cache/debootstrap" \
		"$release" "$3" "$url" "$(debootstrap_script "$release")" >"$work/debootstrap.log" 2>&1; then
		missing="Couldn't download\|Failed getting release file\|No such file"
		if grep -q "$missing" "$work/debootstrap.log"; then
			echo "== foreign $release: $1: not tried: the mirror lacks $release's base packages for $2:"
			grep -m 1 "$missing" "$work/debootstrap.log"
		else
			tail -n 20 "$work/debootstrap.log"
			echo "FAIL: foreign $release: $1: debootstrap"
			failed="$failed $1"
		fi
		return 1
	fi
	mkdir -p "$cache/base"
	tar -C "$3" -cf "$4.new" . && mv "$4.new" "$4" && rm -rf "$3" && mkdir "$3"
	took "$1: debootstrap"
}

failed=
# On one of the release's systems of ARCH: the command, as root.
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
release_file=$work/InRelease
wget -q -O "$release_file" "$url/dists/$release/InRelease" ||
	{ echo "foreign.sh: the mirror has no release $release" >&2; exit 1; }
for deb in "$@"; do
	name=$(basename "$deb")
	arch=$(dpkg-deb -f "$deb" Architecture)
	if ! sed -n 's/^Architectures: //p' "$release_file" | tr ' ' '\n' | grep -qx "$arch"; then
		echo "== foreign $release: $name: not tried: $release has no $arch"
		continue
	fi
	handler "$arch" || { echo "FAIL: foreign $release: $name: no qemu for $arch"; failed="$failed $name"; continue; }
	root=$work/$arch
	mkdir "$root"
	# The base system, made once and kept, as debootstrap under qemu takes
	# minutes.
	base=$cache/base/$release-$arch.tar
	if [ ! -f "$base" ] && ! made "$name" "$arch" "$root" "$base"; then
		rm -rf "$root"
		continue
	fi
	tar -C "$root" -xf "$base"
	echo "$release $arch: Debian $(cat "$root/etc/debian_version")"

	mount -t proc proc "$root/proc" && mounted="$root/proc $mounted"
	mount --bind "$cache/archives" "$root/var/cache/apt/archives" &&
		mounted="$root/var/cache/apt/archives $mounted"
	cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
	allow_snapshot "$root" "$release"
	mkdir -p "$root/root/board"
	cp "$deb" "$root/root/$name"
	grep -a '^W ' "$src/examples/listing.txt" >"$work/level.txt"

	step "$name: apt install ./$name, the example listed, apt remove"
	if in_root sh -c "cd /root && apt-get -q update && apt install -y -q ./$name" >"$work/apt.log" 2>&1 &&
		in_root sh -c 'cd /usr/share/doc/userlist/examples && out=/root/board
			userlist >$out/all.out 2>$out/all.err; echo $? >$out/all.status
			userlist w >$out/w.out 2>$out/w.err; echo $? >$out/w.status' &&
		cmp "$src/examples/listing.txt" "$root/root/board/all.out" &&
		printf 'End of input.\n' | cmp - "$root/root/board/all.err" &&
		[ "$(cat "$root/root/board/all.status")" = 0 ] &&
		cmp "$work/level.txt" "$root/root/board/w.out" &&
		printf 'End of input.\n' | cmp - "$root/root/board/w.err" &&
		[ "$(cat "$root/root/board/w.status")" = 0 ] &&
		in_root apt remove -y -q userlist >>"$work/apt.log" 2>&1 &&
		! in_root sh -c 'command -v userlist' >/dev/null; then
		took "$name: installed, listed, removed"
	else
		tail -n 30 "$work/apt.log"
		echo "FAIL: foreign $release: $name"
		failed="$failed $name"
	fi
	for m in $mounted; do umount -l "$m" 2>/dev/null || true; done
	mounted=
	rm -rf "$root"
done

if [ -n "$failed" ]; then
	echo "foreign $release: failed:$failed"
	exit 1
fi
echo "foreign $release: passed"

#!/bin/sh
# What a Raspberry Pi 1, Zero or Zero W gets of a release: an ARMv6 core
# (the ARM1176), which Raspberry Pi OS calls armhf. The static armel
# archive's program lists the example on that core (qemu-arm -cpu arm1176);
# the armhf package's program, ARMv7 code, dies there, which is why that
# package refuses such a machine. On a minimal Debian armhf system whose
# uname says armv6l (a stand-in first on the PATH that apt gives dpkg, as
# Debian's ARMv7 userland cannot run on the ARM1176 under qemu), apt
# refuses the package before anything is unpacked, with a message naming
# the archive, and refuses an upgrade of it, leaving the version installed
# as it was; where uname says ARMv7, it installs and lists the example.
#
#	armv6.sh ARCHIVE DEB [RELEASE]
#
# ARCHIVE is userlist-VERSION-linux-armel.tar.gz, DEB the armhf package,
# RELEASE the Debian of the armhf system (by default trixie). The system
# takes root, debootstrap and tests/binfmt.sh's namespaces, with qemu
# unpacked by tests/qemu.sh, where it lies with its mounts, so that the
# machine is left as it was; its base system is the one tests/foreign.sh
# keeps in USERLIST_FRESH_CACHE (base/RELEASE-armhf+sudo.tar). A case whose
# facility the machine lacks is skipped, saying which, or fails where
# USERLIST_NEED_ALL=1; a kernel that gives a namespace no binfmt_misc of its
# own (before Linux 6.7) is reported as not run, with status 77, as CI
# reports tests/foreign.sh.
set -eu

# inside ROOT DEB NEWER: run in the namespace, the armhf system in ROOT;
# what each step gave is written to /root/out there.
if [ "${1-}" = --inside ]; then
	root=$2 deb=$3 newer=$4
	in_root() {
		chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
			DEBIAN_FRONTEND=noninteractive "$@"
	}
	mount -t proc proc "$root/proc"
	out=$root/root/out
	mkdir "$out"
	# The stand-in: uname -m as on a Pi Zero, the rest as uname has it, in
	# /usr/sbin, the first folder of the PATH that apt runs dpkg with
	# (its DPkg::Path), where uname is not.
	standin=$root/usr/sbin/uname
	printf '#!/bin/sh\n[ "$*" = -m ] && echo armv6l || exec /bin/uname "$@"\n' >"$standin"
	chmod 755 "$standin"
	# What apt leaves of the package, and whether dpkg has it installed.
	left() {
		for f in /usr/bin/userlist /usr/share/doc/userlist /usr/share/man/man1/userlist.1.gz; do
			[ ! -e "$root$f" ] || echo "$f"
		done >"$out/$1.left"
		in_root dpkg-query -W -f='${Version} ${db:Status-Status}\n' userlist >"$out/$1.dpkg" 2>&1 || true
	}
	# listed NAME: the installed program lists a copy of its example.
	listed() {
		in_root sh -c "rm -rf /root/board && cp -r /usr/share/doc/userlist/examples /root/board &&
			cd /root/board && userlist >/root/out/$1.out 2>/root/out/$1.err; echo \$? >/root/out/$1.status"
	}
	# installed NAME DEB: apt install DEB, its output and status kept, and
	# what it left.
	installed() {
		st=0
		in_root apt install -y -q "/root/$2" >"$out/$1.log" 2>&1 || st=$?
		echo $st >"$out/$1.status"
		left "$1"
	}
	installed v6 "$deb"
	mv "$standin" "$standin.off"
	installed v7 "$deb"
	listed v7.listed
	mv "$standin.off" "$standin"
	installed upgrade "$newer"
	listed upgrade.listed
	exit
fi

[ $# = 2 ] || [ $# = 3 ] || { sed -n '13p' "$0" | sed 's/^#[ \t]*/usage: /' >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
archive=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
deb=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
release=${3:-trixie}
[ -f "$archive" ] || { echo "armv6.sh: no such archive: $1" >&2; exit 2; }
[ -f "$deb" ] || { echo "armv6.sh: no such package: $2" >&2; exit 2; }
version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-deb -f "$deb" Architecture)" = armhf ] || { echo "armv6.sh: $2 is not for armhf" >&2; exit 2; }
want_archive=userlist-$version-linux-armel.tar.gz
[ "$(basename "$archive")" = "$want_archive" ] ||
	{ echo "armv6.sh: $1 is not $want_archive, the archive of the package's version" >&2; exit 2; }
. "$src/tests/scratch.sh"
scratch_mark "$@"
scratch_start
export LC_ALL=C
work=$scratch
listing=$src/examples/listing.txt

# Each case's one verdict, and the closing count.
passed=0 failed=0 skipped=0 notrun=
verdict_pass() { echo "passed: armv6: $1"; passed=$((passed + 1)); }
verdict_fail() { echo "FAIL: armv6: $1: $2"; failed=$((failed + 1)); }
verdict_lack() {
	if [ "${USERLIST_NEED_ALL-}" = 1 ]; then
		verdict_fail "$1" "this machine lacks $2 (USERLIST_NEED_ALL=1)"
	else
		echo "skipped: armv6: $1: this machine lacks $2"
		skipped=$((skipped + 1))
	fi
}
# listing DIR NAME: whether NAME.out, .err and .status in DIR are the
# example's whole listing, "End of input." and status 0; says what differs.
listing() {
	cmp -s "$listing" "$1/$2.out" || { echo "its listing is not the example's:"; head -n 3 "$1/$2.out"; return 1; }
	printf 'End of input.\n' | cmp -s - "$1/$2.err" || { echo "standard error:"; head -n 3 "$1/$2.err"; return 1; }
	[ "$(cat "$1/$2.status")" = 0 ] || { echo "status $(cat "$1/$2.status")"; return 1; }
}

case1="the armel archive's program lists the example on the ARM1176"
case2="the armhf package's program, ARMv7 code, dies on the ARM1176"
case3="apt refuses the armhf package on ARMv6 before anything is unpacked, naming the archive"
case4="apt installs the armhf package on ARMv7, which lists the example"
case5="apt refuses an upgrade of the armhf package on ARMv6, and the version installed stays"

if command -v qemu-arm >/dev/null; then
	mkdir "$work/archive"
	tar -C "$work/archive" -xzf "$archive"
	top=$work/archive/$(basename "$archive" .tar.gz)
	(cd "$top/examples" && exec timeout 120 qemu-arm -cpu arm1176 ../userlist >"$work/armel.out" 2>"$work/armel.err" </dev/null) &&
		echo 0 >"$work/armel.status" || echo $? >"$work/armel.status"
	if why=$(listing "$work" armel); then verdict_pass "$case1"; else verdict_fail "$case1" "$why"; fi
else
	verdict_lack "$case1" "qemu-arm (apt-get install qemu-user)"
fi

# The armhf system, where root may make one.
system=
if [ "$(id -u)" != 0 ]; then
	system="root, for debootstrap, chroot and namespaces"
elif ! command -v debootstrap >/dev/null; then
	system="debootstrap (apt-get install debootstrap)"
fi
if [ -z "$system" ]; then
	. "$src/tests/debian.sh"
	url=$(mirror | head -n 1)
	[ -n "$url" ] || { echo "armv6.sh: no mirror of this machine's release in its apt sources" >&2; exit 1; }
	cache=${USERLIST_FRESH_CACHE:-/var/cache/userlist-fresh}
	mkdir -p "$cache/debootstrap" "$cache/base"
	qemu=$(sh "$src/tests/qemu.sh" "$cache/qemu/root")
	st=0
	sh "$src/tests/binfmt.sh" "$qemu" true >"$work/binfmt.log" 2>&1 || st=$?
	if [ $st = 77 ]; then
		notrun=$(sed 's/^binfmt.sh: not run: //' "$work/binfmt.log")
	elif [ $st != 0 ]; then
		cat "$work/binfmt.log"
		exit 1
	fi
fi
root=$work/root
if [ -z "$system" ] && [ -z "$notrun" ]; then
	mkdir "$root"
	# The base system, kept, the one tests/foreign.sh and tests/upgrade.sh
	# keep (sudo in it), so that either serves the other: debootstrap
	# under qemu takes minutes. Its first stage runs here; its second in
	# the namespace, told that it is in a container, as it may make no
	# device there (the first made them).
	base=$cache/base/$release-armhf+sudo.tar
	if [ ! -f "$base" ]; then
		echo "== armv6: debootstrap --variant=minbase --include=sudo --arch=armhf $release"
		started=$(date +%s)
		own_archives "$cache/debootstrap" "$work/debootstrap"
		made=no
		debootstrap --foreign --variant=minbase --include=sudo --arch=armhf --cache-dir="$work/debootstrap" \
			"$release" "$root" "$url" "$(debootstrap_script "$release")" >"$work/debootstrap.log" 2>&1 &&
			sh "$src/tests/binfmt.sh" "$qemu" env container=lxc chroot "$root" /debootstrap/debootstrap \
				--second-stage >>"$work/debootstrap.log" 2>&1 && made=yes
		keep_archives "$work/debootstrap" "$cache/debootstrap" ||
			echo "armv6.sh: the downloads could not all be kept in $cache" >&2
		[ $made = yes ] || { tail -n 20 "$work/debootstrap.log"; echo "FAIL: armv6: debootstrap"; exit 1; }
		part=$(mktemp "$base.XXXXXX") && tar -C "$root" -cf "$part" . && mv "$part" "$base" &&
			rm -rf "$root" && mkdir "$root"
		echo "== armv6: debootstrap took $(($(date +%s) - started)) s"
	fi
	tar -C "$root" -xf "$base"
	echo "$release armhf: Debian $(cat "$root/etc/debian_version")"
fi

if [ -n "$system$notrun" ]; then
	verdict_lack "$case2" "${system:-$notrun}"
else
	# The package's program, on the libraries of the system it is for.
	mkdir "$work/deb"
	dpkg-deb -x "$deb" "$work/deb"
	cp -r "$src/examples" "$work/board"
	(cd "$work/board" && exec timeout 120 qemu-arm -cpu arm1176 -L "$root" "$work/deb/usr/bin/userlist" \
		>/dev/null 2>"$work/armhf.err" </dev/null) && st=0 || st=$?
	# Debian's armhf libraries die on that core before the program's own
	# code would, of an illegal instruction or a fault: the program's ELF
	# attributes say what it needs.
	arch=$(readelf -A "$work/deb/usr/bin/userlist" | sed -n 's/^ *Tag_CPU_arch: //p')
	case $arch in
	v[0-6]* | "") verdict_fail "$case2" "its ELF attributes give Tag_CPU_arch ${arch:-none}, not ARMv7 or later" ;;
	*)
		if [ "$st" = 132 ] || [ "$st" = 139 ]; then
			echo "armhf on the ARM1176: Tag_CPU_arch $arch, $(grep -o 'target signal.*)' "$work/armhf.err")"
			verdict_pass "$case2"
		elif [ "$st" = 0 ]; then
			verdict_fail "$case2" "it runs there, so its package's refusal is needless"
		else
			verdict_fail "$case2" "status $st, not 132 or 139: $(head -n 3 "$work/armhf.err")"
		fi
		;;
	esac
fi

if [ -n "$system" ]; then
	for c in "$case3" "$case4" "$case5"; do verdict_lack "$c" "$system"; done
elif [ -n "$notrun" ]; then
	for c in "$case3" "$case4" "$case5"; do echo "not run: armv6: $c: $notrun"; done
else
	# The next version, the same files: what apt upgrade would bring.
	name=$(basename "$deb")
	cp "$deb" "$root/root/$name"
	dpkg-deb -R "$deb" "$work/newer"
	sed -i "s/^Version: .*/Version: $version+1/" "$work/newer/DEBIAN/control"
	dpkg-deb -b --root-owner-group "$work/newer" "$root/root/newer.deb" >/dev/null
	echo "== armv6: apt install ./$name on ARMv6, on ARMv7, and its upgrade on ARMv6"
	started=$(date +%s)
	# A hang ends in ten minutes, as the namespace ends with binfmt.sh.
	st=0
	timeout 600 sh "$src/tests/binfmt.sh" "$qemu" sh "$src/tests/armv6.sh" --inside "$root" "$name" \
		newer.deb >"$work/inside.log" 2>&1 || st=$?
	echo "== armv6: apt install ./$name took $(($(date +%s) - started)) s"
	if [ $st != 0 ]; then
		tail -n 20 "$work/inside.log"
		[ $st != 124 ] && why="the run in the armhf system failed (status $st)" ||
			why="the run in the armhf system took more than ten minutes"
		for c in "$case3" "$case4" "$case5"; do verdict_fail "$c" "$why"; done
	else
		out=$root/root/out
		message="this processor is armv6l; on ARMv6 (Raspberry Pi 1, Zero, Zero W) take the static archive, $want_archive, which runs there"
		# refused NAME: apt failed, with the message.
		refused() {
			[ "$(cat "$out/$1.status")" != 0 ] || { echo "apt installed it:"; tail -n 8 "$out/$1.log"; return 1; }
			grep -qF "$message" "$out/$1.log" || { echo "no message naming $want_archive:"; tail -n 8 "$out/$1.log"; return 1; }
		}
		if ! why=$(refused v6); then
			verdict_fail "$case3" "$why"
		elif [ -s "$out/v6.left" ]; then
			verdict_fail "$case3" "it left $(cat "$out/v6.left" | tr '\n' ' ')"
		elif grep -q ' installed$' "$out/v6.dpkg"; then
			verdict_fail "$case3" "dpkg has it: $(cat "$out/v6.dpkg")"
		else
			verdict_pass "$case3"
		fi
		if [ "$(cat "$out/v7.status")" != 0 ]; then
			verdict_fail "$case4" "apt failed: $(tail -n 8 "$out/v7.log")"
		elif [ "$(cat "$out/v7.dpkg")" != "$version installed" ]; then
			verdict_fail "$case4" "dpkg has $(cat "$out/v7.dpkg")"
		elif ! why=$(listing "$out" v7.listed); then
			verdict_fail "$case4" "$why"
		else
			verdict_pass "$case4"
		fi
		if ! why=$(refused upgrade); then
			verdict_fail "$case5" "$why"
		elif [ "$(cat "$out/upgrade.dpkg")" != "$version installed" ]; then
			verdict_fail "$case5" "dpkg has $(cat "$out/upgrade.dpkg"), not $version installed"
		elif ! why=$(listing "$out" upgrade.listed); then
			verdict_fail "$case5" "the version installed no longer lists the example: $why"
		else
			verdict_pass "$case5"
		fi
	fi
fi

echo "armv6: $passed passed, $failed failed, $skipped skipped"
[ $failed = 0 ] || exit 1
[ -z "$notrun" ] || { echo "not run: armv6: $notrun"; exit 77; }
[ $passed != 0 ] || exit 77

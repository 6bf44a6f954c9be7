#!/bin/sh
# Each package on a machine of its own architecture, as a Raspberry Pi or
# any other Debian machine meets it: for each DEB, a minimal Debian of
# RELEASE for the package's architecture (debootstrap --variant=minbase,
# with sudo, as a Raspberry Pi has it; its programs run by qemu), where the package is installed with apt as
# the README has it, lists the example user file that it installs byte for
# byte with "End of input." and status 0, lists the users of one level,
# and is removed again.
#
#	foreign.sh [--left FILE] [--else RELEASE2] RELEASE DEB...
#
# An architecture that RELEASE does not have, or whose base packages the
# mirror does not serve, is not tried: with --else, its package is tried
# on RELEASE2 instead; with --left, a package tried on neither is written
# to FILE, for a run on another release; without, it is a failure where
# USERLIST_NEED_ALL=1. The packages run side by side, each on a system of
# its own, as debootstrap under qemu keeps one processor busy at most and
# waits on the mirror besides; each one's output is printed whole as it
# ends, in the order given. Runs as root. qemu's handlers are registered in a
# namespace of the run's own (tests/binfmt.sh, with qemu unpacked by
# tests/qemu.sh), where the systems are mounted too, so that the machine
# is left as it was however the run ends; a kernel that gives a namespace
# no binfmt_misc of its own (before Linux 6.7) runs none, which is
# reported, with status 77. The mirror is the one of this machine's apt
# sources (tests/debian.sh); downloads are kept in USERLIST_FRESH_CACHE (by
# default /var/cache/userlist-fresh), as tests/fresh.sh keeps them, and
# each run downloads into folders of its own, so that runs side by side
# never meet on one.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)

# inside ROOT NAME: run in the namespace, the package /root/NAME in ROOT
# installed, the example listed, and removed; the mounts end with the
# namespace.
if [ "${1-}" = --inside ]; then
	root=$2 name=$3 archives=$4
	in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
	mount -t proc proc "$root/proc"
	mount --bind "$archives" "$root/var/cache/apt/archives"
	in_root sh -c "cd /root && apt-get -q update && apt install -y -q ./$name" &&
		in_root sh -c 'cd /usr/share/doc/userlist/examples && out=/root/board
			userlist >$out/all.out 2>$out/all.err; echo $? >$out/all.status
			userlist w >$out/w.out 2>$out/w.err; echo $? >$out/w.status' &&
		in_root apt remove -y -q userlist &&
		! in_root sh -c 'command -v userlist'
	exit
fi

[ "$(id -u)" = 0 ] || { echo "foreign.sh: needs root, for debootstrap, chroot and namespaces" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "foreign.sh: needs debootstrap" >&2; exit 1; }
left=
fallback=
while [ $# -gt 1 ]; do
	case $1 in
	--left) left=$2 && : >"$left" ;;
	--else) fallback=$2 ;;
	*) break ;;
	esac
	shift 2
done
[ $# -gt 1 ] || { sed -n '10p' "$0" | sed 's/^#[ \t]*/usage: /' >&2; exit 2; }
releases=$1
[ -z "$fallback" ] || releases="$1 $fallback"
shift
for deb in "$@"; do
	[ -f "$deb" ] || { echo "foreign.sh: no such package: $deb" >&2; exit 2; }
done
. "$src/tests/debian.sh"
url=$(mirror | head -n 1)
[ -n "$url" ] || { echo "foreign.sh: no mirror of this machine's release in its apt sources" >&2; exit 1; }

cache=${USERLIST_FRESH_CACHE:-/var/cache/userlist-fresh}
mkdir -p "$cache/debootstrap" "$cache/archives" "$cache/base"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/foreign.XXXXXX")
# The scratch folder, and a base system being kept, taken away by a
# watcher outside the run's tree should the whole tree be killed, when no
# trap runs: nothing of the systems is mounted outside the namespaces,
# which have ended with it by then.
setsid -f sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; sleep 1
	[ ! -f "$2/partial" ] || xargs rm -f <"$2/partial"; rm -rf "$2"' \
	sh $$ "$work" </dev/null >/dev/null 2>&1
jobs=
# kill_tree PID: PID and every process below it, each listed before it
# goes, as its children then leave its tree.
kill_tree() {
	below=$(ps -o pid= --ppid "$1" 2>/dev/null || true)
	kill -TERM "$1" 2>/dev/null || true
	for p in $below; do kill_tree "$p"; done
	echo "$1" >>"$work/killed"
}
cleanup() {
	# Cut off, each package's run goes first, and is waited for a while,
	# as its systems lie in the scratch folder.
	for j in $jobs; do kill_tree "$j"; done
	tries=0
	for p in $(cat "$work/killed" 2>/dev/null); do
		while kill -0 "$p" 2>/dev/null && [ $tries -lt 100 ]; do
			tries=$((tries + 1))
			sleep 0.1
		done
	done
	# The cache only spares downloads: one that cannot be kept fails nothing.
	for dir in "$work"/job.*; do
		[ -d "$dir/archives" ] || continue
		keep_archives "$dir/debootstrap" "$cache/debootstrap" &&
			keep_archives "$dir/archives" "$cache/archives" ||
			echo "foreign.sh: the downloads could not all be kept in $cache" >&2
	done
	[ ! -f "$work/partial" ] || xargs rm -f <"$work/partial"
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

qemu=$(sh "$src/tests/qemu.sh" "$cache/qemu/root")
status=0
sh "$src/tests/binfmt.sh" "$qemu" true >"$work/binfmt.log" 2>&1 || status=$?
if [ $status = 77 ]; then
	echo "not run: foreign $releases: $(sed 's/^binfmt.sh: not run: //' "$work/binfmt.log")"
	exit 77
elif [ $status != 0 ]; then
	cat "$work/binfmt.log"
	exit 1
fi

for release in $releases; do
	wget -q -O "$work/$release.InRelease" "$url/dists/$release/InRelease" ||
		{ echo "foreign.sh: the mirror has no release $release" >&2; exit 1; }
done

# Within a package's run, in its folder $dir:
# fails NAME [WHY]: the package failed.
fails() {
	echo "FAIL: foreign $release: $1${2-}"
	echo "$1" >>"$dir/failed"
}
# untried NAME WHY: the package not tried on the release, for the reason
# given; false where no other release is left to try.
untried() {
	echo "not run: foreign $release: $1: $2"
	[ "$release" = "$last" ] || return 0
	if [ -n "$left" ]; then
		echo "$deb" >"$dir/left"
	elif [ "${USERLIST_NEED_ALL-}" = 1 ]; then
		fails "$1" ": installed nowhere (USERLIST_NEED_ALL=1)"
	fi
	return 1
}

# lacks LOG: whether debootstrap, whose output LOG holds, failed as the
# mirror has no base system of the release for the architecture, and which
# packages it lacks: debootstrap found them in none of the mirror's
# indexes, or the mirror answers "404 Not Found" for each file that it
# could not download. A file it could not download for any other reason
# (no answer, another error, a file that does not match its index) is a
# failure: the mirror has it.
lacks() {
	missing=$(sed -n 's/^E: Couldn.t find these debs: //p' "$1")
	if [ -n "$missing" ]; then
		echo "in no index: $missing"
		return 0
	fi
	urls=$(sed -n "s/^W: Couldn't download package .* at \([^ ]*\)\$/\1/p" "$1")
	[ -n "$urls" ] || return 1
	for u in $urls; do
		code=$(wget --spider --server-response --tries=1 --timeout=30 "$u" 2>&1 |
			awk '$1 ~ /^HTTP\// { code = $2 } END { print code }')
		[ "$code" = 404 ] || { echo "$u: ${code:-no answer}, not 404" >&2; return 1; }
	done
	echo "404 Not Found for $(echo "$urls" | wc -l) files, $(echo "$urls" | head -n 1) first"
}

# made NAME ARCH ROOT BASE: the base system of the release for ARCH made in
# ROOT and kept in BASE; 1 where it fails, 2 where the mirror lacks the
# packages (lacks, above). The first stage, which runs nothing of ARCH,
# runs here; the second in the namespace, where debootstrap is told it is
# in a container, as it may make no device there (the first made them).
made() {
	step "$1: debootstrap --variant=minbase --include=sudo --arch=$2 $release"
	for try in 1 2; do
		debootstrap --foreign --variant=minbase --include=sudo --arch="$2" --cache-dir="$dir/debootstrap" \
			"$release" "$3" "$url" "$(debootstrap_script "$release")" >"$dir/debootstrap.log" 2>&1 && break
		if lacking=$(lacks "$dir/debootstrap.log"); then
			untried "$1" "the mirror lacks $release's base packages for $2: $lacking" || return 1
			return 2
		fi
		# A file that the mirror has but did not give is asked for once
		# more, the others kept; the mirror may be busy with the other
		# systems' downloads.
		if [ $try = 1 ] && grep -q "^W: Couldn't download" "$dir/debootstrap.log"; then
			rm -rf "$3" && mkdir "$3"
			continue
		fi
		tail -n 20 "$dir/debootstrap.log"
		fails "$1" ": debootstrap"
		return 1
	done
	if ! sh "$src/tests/binfmt.sh" "$qemu" env container=lxc chroot "$3" /debootstrap/debootstrap \
		--second-stage >>"$dir/debootstrap.log" 2>&1; then
		tail -n 20 "$dir/debootstrap.log"
		fails "$1" ": debootstrap's second stage"
		return 1
	fi
	part=$(mktemp "$4.XXXXXX") && echo "$part" >>"$work/partial" &&
		tar -C "$3" -cf "$part" . && mv "$part" "$4" && rm -rf "$3" && mkdir "$3"
	took "$1: debootstrap"
}

# tried DEB: the package on the release's system; 2 where the release or
# its mirror has no system of the package's architecture.
tried() {
	name=$(basename "$1")
	arch=$(dpkg-deb -f "$1" Architecture)
	if ! sed -n 's/^Architectures: //p' "$work/$release.InRelease" | tr ' ' '\n' | grep -qx "$arch"; then
		untried "$name" "$release has no $arch" || return 1
		return 2
	fi
	root=$dir/root
	rm -rf "$root" && mkdir "$root"
	# The base system, made once and kept, as debootstrap under qemu takes
	# minutes; tests/upgrade.sh makes and keeps the same ones, so that
	# either serves the other.
	base=$cache/base/$release-$arch+sudo.tar
	[ -f "$base" ] || made "$name" "$arch" "$root" "$base" || return
	tar -C "$root" -xf "$base"
	echo "$release $arch: Debian $(cat "$root/etc/debian_version")"
	cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
	allow_snapshot "$root" "$release"
	mkdir -p "$root/root/board"
	cp "$1" "$root/root/$name"
	grep -a '^W ' "$src/examples/listing.txt" >"$dir/level.txt"

	step "$name: apt install ./$name, the example listed, apt remove"
	if sh "$src/tests/binfmt.sh" "$qemu" sh "$src/tests/foreign.sh" --inside "$root" "$name" "$dir/archives" \
		>"$dir/apt.log" 2>&1 &&
		cmp "$src/examples/listing.txt" "$root/root/board/all.out" &&
		printf 'End of input.\n' | cmp - "$root/root/board/all.err" &&
		[ "$(cat "$root/root/board/all.status")" = 0 ] &&
		cmp "$dir/level.txt" "$root/root/board/w.out" &&
		printf 'End of input.\n' | cmp - "$root/root/board/w.err" &&
		[ "$(cat "$root/root/board/w.status")" = 0 ]; then
		took "$name: installed, listed, removed"
	else
		tail -n 30 "$dir/apt.log"
		fails "$name"
	fi
	rm -rf "$root"
}

# Each package in a folder of its own, with downloads of its own, as runs
# side by side must never meet on one folder or its lock.
last=${releases##* }
n=0
for deb in "$@"; do
	n=$((n + 1))
	dir=$work/job.$n
	mkdir "$dir"
	own_archives "$cache/debootstrap" "$dir/debootstrap"
	own_archives "$cache/archives" "$dir/archives"
	(
		trap - EXIT
		for release in $releases; do
			status=0
			tried "$deb" || status=$?
			[ $status = 2 ] || break
		done
	) >"$dir/log" 2>&1 &
	jobs="$jobs $!"
done
failed=
n=0
for j in $jobs; do
	n=$((n + 1))
	wait "$j" || true
	cat "$work/job.$n/log"
	[ ! -f "$work/job.$n/left" ] || cat "$work/job.$n/left" >>"$left"
	[ ! -f "$work/job.$n/failed" ] || failed="$failed $(cat "$work/job.$n/failed")"
done
jobs=

if [ -n "$failed" ]; then
	echo "foreign $releases: failed:$failed"
	exit 1
fi
echo "foreign $releases: passed"

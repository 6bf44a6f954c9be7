#!/bin/sh
# A newcomer's machine: a minimal Debian system of RELEASE (bookworm,
# trixie, the testing release forky, or any other of Debian's), made with
# debootstrap, in
# which an ordinary user with sudo, logged in as Debian logs a user in,
# clones this commit and runs the README's two quick-start commands as
# they stand and its install from source, then the one command of each
# target named (its set-up, then its workflow preset), as docs/building.md
# gives it.
#
#	fresh.sh RELEASE [--deb FILE]... [TARGET... | all]
#
# Each --deb FILE is installed first, on the bare system, with apt as the
# README says: it must list the example it installs, and be removed again,
# before the newcomer installs anything else. Last, the release's own lintian checks
# every package there: those given and those that the targets made. A
# target whose packages the release lacks (testing may have no wine) is
# reported as not run, not as a failure, unless USERLIST_NEED_ALL=1 says
# that every one must run.
#
# Runs as root (debootstrap, chroot, mounts), in namespaces of its own.
# The system mounts /proc and /dev/pts, not /dev/fuse. Its mirror is the
# one that serves this machine's own release in its apt configuration,
# which serves the others too.
# Downloads are kept in USERLIST_FRESH_CACHE (by default
# /var/cache/userlist-fresh), one cache for every release, so that each
# happens once; each run downloads into folders of its own, so that runs
# side by side never meet on one. Fails when any command fails.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" = 0 ] || { echo "fresh.sh: needs root, for debootstrap and chroot" >&2; exit 1; }
# In mount and process namespaces of its own, so that the system's mounts,
# and every process started in it, end with the run however it ends.
if [ -z "${USERLIST_FRESH_ALONE-}" ]; then
	exec env USERLIST_FRESH_ALONE=1 unshare --mount --pid --kill-child --mount-proc \
		--propagation private sh "$0" "$@"
fi
command -v debootstrap >/dev/null || { echo "fresh.sh: needs debootstrap" >&2; exit 1; }
[ $# -gt 0 ] || { sed -n '9p' "$0" | sed 's/^#[ \t]*/usage: /' >&2; exit 2; }
release=$1
shift
debs=
while [ $# -gt 1 ] && [ "$1" = --deb ]; do
	[ -f "$2" ] || { echo "fresh.sh: no such package: $2" >&2; exit 2; }
	debs="$debs $(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
	shift 2
done
targets=$*
[ "$targets" != all ] ||
	targets="release aarch64 armhf armel i686 s390x mips64el ppc64el riscv64 mingw64 dos"

. "$src/tests/debian.sh"
url=$(mirror | head -n 1)
[ -n "$url" ] || { echo "fresh.sh: no mirror of this machine's release in its apt sources" >&2; exit 1; }

cache=${USERLIST_FRESH_CACHE:-/var/cache/userlist-fresh}
work=$(mktemp -d "${TMPDIR:-/var/tmp}/fresh.XXXXXX")
root=$work/root
mounted=
cleanup() {
	for m in $mounted; do umount -l "$m" 2>/dev/null || true; done
	# The cache only spares downloads: one that cannot be kept fails nothing.
	keep_archives "$work/debootstrap" "$cache/debootstrap" &&
		keep_archives "$work/archives" "$cache/archives" ||
		echo "fresh.sh: the downloads could not all be kept in $cache" >&2
	rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# Folders of downloads of the run's own, from those that every run keeps,
# so that runs side by side never meet on one folder or its lock.
own_archives "$cache/debootstrap" "$work/debootstrap"
own_archives "$cache/archives" "$work/archives"

step() {
	printf "== fresh %s: %s\n" "$release" "$1"
	step_start=$(date +%s)
}
took() {
	echo "== fresh $release: $1 took $(($(date +%s) - step_start)) s"
}

script=$(debootstrap_script "$release")
step "debootstrap --variant=minbase $release from $url$([ "${script##*/}" = "$release" ] || echo ", with unstable's script")"
mkdir "$root"
debootstrap --variant=minbase --cache-dir="$work/debootstrap" "$release" "$root" "$url" "$script" \
	>"$work/debootstrap.log" 2>&1 || { tail -n 30 "$work/debootstrap.log"; exit 1; }
echo "$release: Debian $(cat "$root/etc/debian_version")"
allow_snapshot "$root" "$release"
took debootstrap

mount -t proc proc "$root/proc" && mounted="$root/proc $mounted"
mkdir -p "$root/dev/pts"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts" &&
	mounted="$root/dev/pts $mounted"
rm -f "$root/dev/ptmx" && ln -s pts/ptmx "$root/dev/ptmx"
[ ! -e "$root/dev/fuse" ] || rm -f "$root/dev/fuse"
# The packages that every run downloads, kept between runs.
mount --bind "$work/archives" "$root/var/cache/apt/archives" &&
	mounted="$root/var/cache/apt/archives $mounted"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
# The newcomer: an ordinary user, with sudo, and git to clone with.
step "an ordinary user with sudo and git"
in_root apt-get -q update >"$work/apt.log" 2>&1 &&
	in_root apt-get install -y -q sudo git >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; exit 1; }
in_root useradd -m -s /bin/sh newcomer
echo 'newcomer ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newcomer"
chmod 440 "$root/etc/sudoers.d/newcomer"
git -C "$src" bundle create "$root/tmp/userlist.bundle" HEAD 2>/dev/null
took "the user"

# As a login makes the newcomer: through PAM, with a login's environment,
# and with the soft limit of 1,024 descriptors that systemd gives every
# login on Debian, not root's limits here.
as_newcomer() {
	chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
		sh -c 'ulimit -Sn 1024 && exec runuser -l newcomer -c "$1"' sh "cd /home/newcomer && $1"
}
as_newcomer "git -c advice.detachedHead=false -c init.defaultBranch=main clone -q /tmp/userlist.bundle userlist"

failed=
# Each closing count of ctest in a run's log, with the tests that did not
# run, for CI's summary: printed once, and left out of the log's tail.
counts='^[0-9]+% tests passed|^The following tests did not run:|^[[:space:]]+[0-9]+ - .* \((Skipped|Disabled|Failed|Not Run|Timeout)\)$'
# run NAME COMMAND: COMMAND as the newcomer in the clone.
run() {
	step "$1: $2"
	if as_newcomer "cd userlist && $2" >"$work/run.log" 2>&1; then
		grep -E "$counts" "$work/run.log" || true
		tail -n 5 "$work/run.log" | grep -v -E "$counts" || true
		took "$1"
	else
		grep -E "$counts" "$work/run.log" || true
		tail -n 60 "$work/run.log" | grep -v -E "$counts" || true
		echo "FAIL: fresh $release: $1"
		failed="$failed $1"
	fi
}

# as_root NAME FOLDER LINES: the command that runs LINES of the README in
# the root shell it names, for the newcomer sudo -i, in FOLDER, with no
# answer to give.
as_root() {
	printf 'cd %s\n%s\n' "$2" "$3" >"$root/tmp/$1.sh"
	echo "sudo -i sh -e /tmp/$1.sh </dev/null"
}
# What every installed package must do: list its own example byte for
# byte, tried as the README has it, and go again with apt remove, its
# question answered.
try=$(readme_block "To try it" 1)
[ -n "$try" ] || { echo "FAIL: fresh: the README says no way to try the example"; exit 1; }
listed="rm -rf ~/userlist-examples && ($try) >\$HOME/listing.out 2>\$HOME/listing.err &&
	cmp examples/listing.txt \$HOME/listing.out &&
	printf 'End of input.\n' | cmp - \$HOME/listing.err &&
	echo y | sudo -i apt remove userlist && ! command -v userlist"
# Each package given, on the bare system: installed as the README's table
# has it, the example listed, and removed.
table=$(sed -n 's/^| Debian 12 [^|]*|[^|]*| `\(apt install [^`]*\)` |$/\1/p' "$src/README.md")
[ -n "$table" ] || { echo "FAIL: fresh: the README's table gives no apt install of the package"; exit 1; }
arch=$(in_root dpkg --print-architecture)
for deb in $debs; do
	name=$(basename "$deb")
	line=$(printf '%s\n' "$table" | sed "s/ARCH/$arch/g")
	[ "$line" = "apt install ./$name" ] ||
		{ echo "FAIL: fresh $release: the README's \`$line\` installs no $name"; failed="$failed $name"; continue; }
	cp "$deb" "$root/home/newcomer/$name" && chmod 644 "$root/home/newcomer/$name"
	run "$name" "$(as_root package /home/newcomer "$line") && $listed"
done

# The README's quick start, its two commands as they stand.
quick=$(readme_block "## Build from source" 1)
[ "$(printf '%s\n' "$quick" | wc -l)" = 2 ] || { echo "FAIL: fresh: the quick start is not two commands"; exit 1; }
run "quick start, the tool" "$(printf '%s\n' "$quick" | sed -n 1p)"
# What the first built, packed and installed as the README has it, the
# package built by the newcomer and installed in a root shell, with no
# answer to give apt; then the tests.
install=$(readme_block "## Build from source" 2)
[ "$(printf '%s\n' "$install" | wc -l)" = 2 ] ||
	{ echo "FAIL: fresh: the install from source is not a build and an install"; exit 1; }
run "install from source" "$(printf '%s\n' "$install" | sed -n 1p) </dev/null &&
	$(as_root source /home/newcomer/userlist "$(printf '%s\n' "$install" | sed -n 2p)") && $listed"
echo "not run: fresh $release: README: \`cmake --install build\`: for systems other than Debian, where the package is installed"
run "quick start, the tests" "$(printf '%s\n' "$quick" | sed -n 2p)"
# Each target's one command, from its row of the table of platforms.
for target in $targets; do
	command=$(sed -n "s/.*\`\(sh tools\/deps.sh $target && cmake --workflow --preset $target\)\`.*/\1/p" \
		"$src/docs/building.md" | head -n 1)
	if [ -z "$command" ]; then
		echo "FAIL: fresh $release: docs/building.md gives no command for $target"
		failed="$failed $target"
		continue
	fi
	# Only what the release has: testing may lack a target's packages.
	lacking=
	for p in $(sh "$src/tools/deps.sh" --list "$target"); do
		in_root apt-cache show --no-all-versions "$p" >/dev/null 2>&1 || lacking="$lacking $p"
	done
	if [ -n "$lacking" ] && [ "${USERLIST_NEED_ALL-}" = 1 ]; then
		echo "FAIL: fresh $release: $target: $release has no$lacking (USERLIST_NEED_ALL=1)"
		failed="$failed $target"
		continue
	elif [ -n "$lacking" ]; then
		echo "not run: fresh $release: $target: $release has no$lacking"
		continue
	fi
	run "$target" "$command"
done

# The release's own lintian, on every package there.
packages=$(cd "$root/home/newcomer" && ls ./*.deb userlist/build-*/*.deb 2>/dev/null || true)
if [ -n "$packages" ]; then
	step "lintian of $release"
	in_root apt-get install -y -q lintian >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; exit 1; }
	as_newcomer "lintian --version"
	for deb in $packages; do
		run "lintian $(basename "$deb")" "sh tests/lintian.sh ../$deb"
	done
fi

if [ -n "$failed" ]; then
	echo "fresh $release: failed:$failed"
	exit 1
fi
echo "fresh $release: passed"

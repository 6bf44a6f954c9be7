#!/bin/sh
# The upgrade from the previous release to this tree's, as operators meet
# it: every machine of a board takes userlist from one signed apt
# repository, served over HTTP, added as the README's section "Every
# machine of a board from one apt repository" says.
#
#	upgrade.sh [--from COMMIT]
#
# The previous release is built from its own commit by its own
# tools/release.sh (COMMIT, or by default the newest commit on the first-
# parent line whose CMakeLists.txt gives another version than this tree's);
# its repository is made by this tree's tools/release.sh --sign run on the
# previous tree, whose packages must be those of its own tools byte for
# byte, so that both repositories are made one way, signed with a key made
# for the run and never kept. On a fresh
# minimal Debian 12 and Debian 13 for amd64, a Debian 13 for arm64 and a
# Debian 12 for armhf (their programs run by qemu), with nothing added (no
# gpg), an operator logged in, root on a system without sudo (the amd64
# ones, whose base systems debootstrap makes here in seconds) or an
# ordinary user whose root shell is sudo -i (the others, whose base
# systems with sudo tests/foreign.sh keeps too), runs the README's lines
# as they stand, in their order: checks the previous release's download
# with what the system has (a line of a tool it lacks is said, and each
# line must run on some system), adds the repository, installs userlist
# and lists the example as the previous release gives it; the repository
# is moved to this tree's release, and apt upgrade brings it, which lists
# the example; the package and the repository taken away leave no file
# of either, and apt no longer knows userlist. On the two amd64
# systems, one checking signatures with gpgv and the other with sqv, the
# README's check refuses a changed SHA256SUMS, a changed package and a
# stranger's key, and apt is given only a key that the check read; apt
# refuses a repository changed after signing: an edited InRelease, an
# edited Release with no InRelease, a byte of the package changed in the
# pool. Each system's check shows the key's fingerprint.
#
# Runs as root, in mount and process namespaces of its own, so that the
# server, the key's agent and the systems' mounts end with the run however
# it ends; the foreign systems run in a namespace with qemu's handlers
# (tests/binfmt.sh). A kernel that gives a namespace none of its own runs
# the amd64 systems alone and ends with status 77. Base systems and
# downloads are kept in USERLIST_FRESH_CACHE (by default
# /var/cache/userlist-fresh), as tests/fresh.sh keeps them, each run
# downloading into folders of its own.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/tests/debian.sh"

# --system NAME TAMPER OPERATOR WORK: one system's whole upgrade, run in a
# namespace of its own, where its mounts end with it. The system is
# WORK/NAME/root; the repository it is served is WORK/www/NAME/apt, a link
# to one of those in WORK/repo. OPERATOR is root, on a system without sudo,
# or sudo: the ordinary user sysop, whose root shell is sudo -i.
if [ "${1-}" = --system ]; then
	sys=$2 tamper=$3 operator=$4 work=$5
	root=$work/$sys/root
	port=$(cat "$work/port")
	fail() {
		echo "FAIL: upgrade $sys: $*"
		exit 1
	}
	step() { echo "== upgrade $sys: $1"; }
	serve() { ln -sfn "$work/repo/$1" "$work/www/$sys/apt"; }
	in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
	if [ "$operator" = root ]; then user=root home=/root; else user=sysop home=/home/sysop; fi
	# As a login makes the operator: PAM, a login's environment, and the
	# 1,024 descriptors that systemd gives a login on Debian.
	as_operator() {
		chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
			sh -c 'ulimit -Sn 1024 && exec runuser -l "$1" -c "$2"' sh "$user" "cd && $1" </dev/null
	}
	installed() { in_root dpkg-query -W -f='${Version}' userlist 2>/dev/null || true; }
	log=$work/$sys/apt.log
	# run COMMAND: COMMAND as the operator, its output in the log.
	run() {
		echo "\$ $1" >"$log"
		as_operator "$1" >>"$log" 2>&1
	}
	# as_root LINES: LINES in the root shell that the README names, sudo -i
	# or root's own login, in the folder of the operator's files.
	as_root() {
		printf 'cd %s\n%s\n' "$home" "$1" >"$root/tmp/readme.sh"
		if [ "$operator" = root ]; then run "sh -e /tmp/readme.sh"; else run "sudo -i sh -e /tmp/readme.sh"; fi
	}
	# listed LISTING: the example listed as the README's way to try it, the
	# same bytes as LISTING, and "End of input." alone on standard error.
	try=$(readme_block "To try it" 1)
	[ -n "$try" ] || fail "the README says no way to try the example"
	listed() {
		as_operator "rm -rf ~/userlist-examples && ($try) >listing.out 2>listing.err" ||
			fail "the example not listed: $(cat "$root$home/listing.err")"
		cmp "$1" "$root$home/listing.out" || fail "the example's listing differs from $1"
		printf 'End of input.\n' | cmp -s - "$root$home/listing.err" ||
			fail "standard error of the listing: $(cat "$root$home/listing.err")"
	}
	old=$(cat "$work/old.version") new=$(cat "$work/new.version") fpr=$(cat "$work/key.fpr")

	mount -t proc proc "$root/proc"
	# A minimal system as debootstrap makes it, nothing added: no gpg, and
	# for root no sudo.
	! in_root sh -c 'command -v gpg' >/dev/null || fail "the base system has gpg"
	[ "$operator" = sudo ] || ! in_root sh -c 'command -v sudo' >/dev/null || fail "the base system has sudo"
	# The system knows no repository but the board's, so that apt upgrade
	# brings nothing but userlist, whatever Debian has published since the
	# base system was made. The operator answers apt's question with yes.
	rm -f "$root/etc/apt/sources.list"
	echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/90yes"
	if [ "$operator" = sudo ]; then
		# The machine's name, as Debian's installer gives it, which sudo looks up.
		echo "127.0.1.1 $(uname -n)" >>"$root/etc/hosts"
		in_root useradd -m -s /bin/sh sysop
		echo 'sysop ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/sysop"
		chmod 440 "$root/etc/sudoers.d/sysop"
	fi
	# The download: the previous release's key and sums, and this
	# system's package.
	arch=$(in_root dpkg --print-architecture)
	for f in SHA256SUMS SHA256SUMS.asc userlist.asc userlist.gpg "userlist_${old}_$arch.deb"; do
		cp "$work/old-signed/$f" "$root$home/$f" || fail "the previous release has no $f"
	done
	in_root chown -R "$user:" "$home"
	added=$(readme_block "## Every machine" 1 | sed "s|http://SERVER/apt|http://127.0.0.1:$port/$sys/apt|")
	upgrade=$(readme_block "## Every machine" 2)
	removed=$(readme_block "## Every machine" 3)
	[ -n "$added" ] && [ -n "$upgrade" ] && [ -n "$removed" ] ||
		fail "the README gives no way to add the repository, upgrade and take it away"

	# Each line of the README's check that this system can run, as the
	# operator, in the download's folder; a line of another system's tool
	# is said, and each must run on some system (the main run checks).
	step "the download checked as the README has it, as $user"
	readme_block "### Checking a download" 1 | grep -v -e '^#' -e '^$' >"$work/$sys/check"
	[ -s "$work/$sys/check" ] || fail "the README gives no way to check a download"
	: >"$work/$sys/runnable"
	: >"$work/$sys/check.log"
	while IFS= read -r line; do
		tool=${line%% *}
		if ! in_root sh -c "command -v $tool" >/dev/null; then
			echo "== upgrade $sys: README: \`$line\`: no $tool here"
			continue
		fi
		run "$line" || { cat "$log"; fail "README: \`$line\`"; }
		cat "$log" >>"$work/$sys/check.log"
		echo "$line" >>"$work/$sys/runnable"
		echo "$line" >>"$work/$sys/ran"
	done <"$work/$sys/check"
	# A signature checked, with the key's fingerprint shown for the
	# operator to compare with the maintainer's.
	grep -q "$fpr" "$work/$sys/check.log" ||
		{ cat "$work/$sys/check.log"; fail "no line of the README's check here shows the key's fingerprint"; }
	# checked: the lines that this system runs, in their order, all pass.
	checked() {
		while IFS= read -r line; do
			run "$line" || return 1
		done <"$work/$sys/runnable"
	}
	# Strangers' keys, in the place of each key of the download in turn:
	# the check refuses one, and a key it takes, having not read it, stays
	# a stranger's, so that apt, were it given that key, would refuse the
	# repository below.
	unread=
	if [ "$tamper" = yes ]; then
		cp "$root$home/SHA256SUMS" "$work/$sys/sums"
		echo changed >>"$root$home/SHA256SUMS"
		! checked || fail "the README's check takes a changed SHA256SUMS"
		cp "$work/$sys/sums" "$root$home/SHA256SUMS"
		deb=$root$home/userlist_${old}_$arch.deb
		cp "$deb" "$work/$sys/deb"
		printf 'changed' | dd of="$deb" bs=1 seek=$(($(stat -c %s "$deb") - 200)) conv=notrunc status=none
		! checked || fail "the README's check takes a changed package"
		cp "$work/$sys/deb" "$deb"
		for k in userlist.asc userlist.gpg; do
			cp "$root$home/$k" "$work/$sys/$k"
			cp "$work/stranger.${k##*.}" "$root$home/$k"
			if checked; then unread="$unread $k"; else cp "$work/$sys/$k" "$root$home/$k"; fi
		done
		[ "$unread" != " userlist.asc userlist.gpg" ] || fail "the README's check takes a stranger's key"
		checked || { cat "$log"; fail "the README's check, the download restored"; }
	fi

	# What the system holds before the repository is added: after its
	# removal, no file but these may name userlist or its server.
	left() {
		(cd "$root" && find etc var -path var/log -prune -o -path var/lib/dpkg -prune -o -print |
			while IFS= read -r f; do
				case $f in *userlist*) echo "/$f" && continue ;; esac
				[ ! -f "$f" ] || ! grep -qI -e userlist -e "127.0.0.1:$port" "$f" || echo "/$f"
			done)
	}
	left >"$work/$sys/before"

	step "the repository of $old added as the README has it, apt install userlist"
	serve old
	as_root "$added" || {
		tail -n 20 "$log"
		fail "adding the repository and installing${unread:+, with a stranger as the key in$unread, a file the check did not read}"
	}
	[ "$(installed)" = "$old" ] || fail "installed: '$(installed)', not $old"
	listed "$work/old/examples/listing.txt"

	if [ "$tamper" = yes ]; then
		# Each repository changed after signing: apt refuses it, and
		# userlist stays as it was. An index whose signature fails is
		# reported, by gpgv as BADSIG, by sqv as manipulated, and apt
		# keeps the indexes it had.
		for bad in inrelease release; do
			step "$bad edited after signing: apt update refuses it"
			serve "bad-$bad"
			as_root "apt update" || true
			grep -q -E 'BADSIG|Message has been manipulated' "$log" ||
				{ tail -n 20 "$log"; fail "apt update took the edited $bad"; }
			as_root "apt upgrade" || { tail -n 20 "$log"; fail "apt upgrade"; }
			[ "$(installed)" = "$old" ] || fail "installed: '$(installed)' from an edited $bad"
		done
		step "a byte of the package changed in the pool: apt refuses it"
		serve bad-deb
		as_root "apt update" || { tail -n 20 "$log"; fail "apt update"; }
		! as_root "apt upgrade" || { tail -n 20 "$log"; fail "apt upgrade installed a changed package"; }
		grep -q 'Hash Sum mismatch' "$log" || { tail -n 20 "$log"; fail "apt upgrade failed for another reason"; }
		[ "$(installed)" = "$old" ] || fail "installed: '$(installed)' from a changed package"
	fi

	step "the repository moved to $new: the README's upgrade"
	serve new
	as_root "$upgrade" || { tail -n 20 "$log"; fail "the upgrade"; }
	[ "$(installed)" = "$new" ] || fail "installed: '$(installed)', not $new"
	listed "$src/examples/listing.txt"

	step "the package and the repository taken away as the README has it"
	in_root dpkg -L userlist >"$work/$sys/files"
	as_root "$removed" || { tail -n 20 "$log"; fail "the removal"; }
	[ -z "$(in_root dpkg-query -W -f='${db:Status-Status}' userlist 2>/dev/null | sed 's/^not-installed$//')" ] ||
		fail "dpkg still knows userlist after purge"
	! in_root apt-cache show userlist >/dev/null 2>&1 || fail "apt still knows userlist"
	# What is left of the package's files: each that the base system did
	# not have.
	tar -tf "$work/$sys/base.tar" | sed 's|^\./|/|; s|/$||' | sort -u >"$work/$sys/base.files"
	while IFS= read -r f; do
		[ -e "$root$f" ] || [ -L "$root$f" ] || continue
		grep -qxF "$f" "$work/$sys/base.files" || echo "$f"
	done <"$work/$sys/files" >"$work/$sys/left"
	# ... and of the repository: its source, its key, apt's lists of it.
	left | grep -vxF -f "$work/$sys/before" >>"$work/$sys/left" || true
	[ ! -s "$work/$sys/left" ] || fail "left after the removal: $(tr '\n' ' ' <"$work/$sys/left")"
	exit 0
fi

[ "$(id -u)" = 0 ] || { echo "upgrade.sh: needs root, for debootstrap, chroot and namespaces" >&2; exit 1; }
from=
if [ "${1-}" = --from ]; then
	[ $# = 2 ] || { sed -n '7p' "$0" | sed 's/^#[ \t]*/usage: /' >&2; exit 2; }
	from=$(git -C "$src" rev-parse --verify -q "$2^{commit}") ||
		{ echo "upgrade.sh: no such commit: $2" >&2; exit 2; }
elif [ $# != 0 ]; then
	sed -n '7p' "$0" | sed 's/^#[ \t]*/usage: /' >&2
	exit 2
fi

# The scratch folder, taken away by a watcher outside the namespaces should
# the run be killed, when no trap runs; the watcher leaves the run's tree
# at once (setsid -f), as a kill of the whole tree would take it too.
# Everything mounted or started in the namespaces has ended with them by
# then.
if [ -z "${USERLIST_UPGRADE_WORK-}" ]; then
	for tool in debootstrap reprepro gpg python3 git; do
		command -v $tool >/dev/null || { echo "upgrade.sh: needs $tool" >&2; exit 1; }
	done
	work=$(mktemp -d "${TMPDIR:-/var/tmp}/upgrade.XXXXXX")
	setsid -f sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; sleep 1
		[ ! -f "$2/partial" ] || xargs rm -f <"$2/partial"; rm -rf "$2"' \
		sh $$ "$work" </dev/null >/dev/null 2>&1
	USERLIST_UPGRADE_WORK=$work unshare --mount --pid --kill-child --mount-proc \
		--propagation private sh "$0" "$@" &
	inner=$!
	# unshare ignores SIGINT and SIGTERM as it waits: they go on to the
	# run in the namespace, whose trap ends it.
	trap 'kill -TERM $(ps -o pid= --ppid "$inner") 2>/dev/null || true' INT TERM HUP
	status=0
	wait "$inner" || status=$?
	while kill -0 "$inner" 2>/dev/null; do
		status=0
		wait "$inner" || status=$?
	done
	exit "$status"
fi
work=$USERLIST_UPGRADE_WORK
unset USERLIST_UPGRADE_WORK
# The folders that the scripts run here make in TMPDIR (binfmt.sh's), in
# the scratch folder: their watchers die with the namespace.
export TMPDIR="$work"
cache=${USERLIST_FRESH_CACHE:-/var/cache/userlist-fresh}
mkdir -p "$cache/debootstrap" "$cache/base"
url=$(mirror | head -n 1)
[ -n "$url" ] || { echo "upgrade.sh: no mirror of this machine's release in its apt sources" >&2; exit 1; }

# The systems: NAME:RELEASE:ARCH:TAMPER:OPERATOR, each release with an
# operator of each kind.
systems="bookworm-amd64:bookworm:amd64:yes:root trixie-amd64:trixie:amd64:yes:root
	trixie-arm64:trixie:arm64:no:sudo bookworm-armhf:bookworm:armhf:no:sudo"
server=
cleanup() {
	[ -z "$server" ] || kill "$server" 2>/dev/null || true
	[ ! -d "$work/gpg" ] || GNUPGHOME=$work/gpg gpgconf --kill all 2>/dev/null || true
	for s in $systems; do
		[ ! -d "$work/${s%%:*}/debootstrap" ] || keep_archives "$work/${s%%:*}/debootstrap" "$cache/debootstrap"
	done
	[ ! -f "$work/partial" ] || xargs rm -f <"$work/partial"
	rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# gpg's agent may keep its sockets under /run/user: there, a folder of the
# namespace's own, gone with it.
[ ! -d /run/user ] || mount -t tmpfs -o mode=755 tmpfs /run/user

step() {
	printf "== upgrade: %s\n" "$1"
	step_start=$(date +%s)
}
took() {
	echo "== upgrade: $1 took $(($(date +%s) - step_start)) s"
}

current=$(sed -n 's/^project(userlist VERSION \([^ )]*\).*/\1/p' "$src/CMakeLists.txt")
version_at() { git -C "$src" show "$1:CMakeLists.txt" 2>/dev/null | sed -n 's/^project(userlist VERSION \([^ )]*\).*/\1/p'; }
if [ -z "$from" ]; then
	for c in $(git -C "$src" rev-list --first-parent HEAD); do
		[ "$(version_at "$c")" = "$current" ] || { from=$c; break; }
	done
	[ -n "$from" ] || { echo "FAIL: upgrade: no commit of a version before $current in this history (--from COMMIT names one)"; exit 1; }
fi

# The key of the run, in a folder of its own with a short path, as the
# agent's socket may live there.
mkdir -m 700 "$work/gpg"
export GNUPGHOME="$work/gpg"
gpg --batch --quiet --passphrase '' --quick-gen-key 'userlist upgrade test <upgrade@localhost>' \
	ed25519 sign 1d 2>"$work/gpg.log" || { cat "$work/gpg.log"; exit 1; }
key=$(gpg --with-colons --list-keys 2>>"$work/gpg.log" | awk -F: '$1 == "fpr" { print $10; exit }')
echo "$key" >"$work/key.fpr"
# A stranger's key, in both forms, which the README's check must refuse.
gpg --batch --quiet --passphrase '' --quick-gen-key 'a stranger <stranger@localhost>' \
	ed25519 sign 1d 2>>"$work/gpg.log" &&
	gpg --batch --armor --export -o "$work/stranger.asc" stranger@localhost &&
	gpg --batch --export -o "$work/stranger.gpg" stranger@localhost || { cat "$work/gpg.log"; exit 1; }

step "the previous release, $(git -C "$src" log -1 --format='%h %s' "$from" | cut -c 1-60), by its own tools/release.sh"
# A clone of its own in the scratch folder, its objects borrowed, so that
# nothing is written in this repository.
mkdir "$work/repo"
git clone -q --shared --no-checkout "$src" "$work/old" &&
	git -C "$work/old" -c advice.detachedHead=false checkout -q --detach "$from" ||
	{ echo "FAIL: upgrade: $from not checked out"; exit 1; }
sh "$work/old/tools/release.sh" "$work/old-dist" release aarch64 armhf >"$work/release.log" 2>&1 ||
	{ tail -n 30 "$work/release.log"; echo "FAIL: upgrade: the previous release"; exit 1; }
# Its repository, made by this tree's tools/release.sh --sign from the
# previous tree, so that both repositories come from one way of making
# them: the packages it makes there must be those of the previous
# release's own tools, byte for byte.
cp "$src/tools/release.sh" "$work/old/tools/release-signed.sh"
sh "$work/old/tools/release-signed.sh" --sign "$key" --allow-dirty "$work/old-signed" release aarch64 armhf \
	>>"$work/release.log" 2>&1 ||
	{ tail -n 30 "$work/release.log"; echo "FAIL: upgrade: the previous release's repository"; exit 1; }
for f in "$work/old-dist"/*.deb; do
	p=$(find "$work/old-signed/apt/pool" -name "${f##*/}")
	[ -n "$p" ] && cmp "$f" "$p" ||
		{ echo "FAIL: upgrade: ${f##*/} in the previous release's repository is not the one its own tools made"; exit 1; }
done
took "the previous release"

step "this tree's release, signed: tools/release.sh --sign"
sh "$src/tools/release.sh" --sign "$key" --allow-dirty "$work/new-dist" release aarch64 armhf \
	>"$work/release.log" 2>&1 ||
	{ tail -n 30 "$work/release.log"; echo "FAIL: upgrade: this tree's release"; exit 1; }
for f in dists/stable/InRelease dists/stable/Release dists/stable/Release.gpg userlist.asc; do
	[ -f "$work/new-dist/apt/$f" ] || { echo "FAIL: upgrade: tools/release.sh --sign made no apt/$f"; exit 1; }
done
took "this tree's release"
mv "$work/old-signed/apt" "$work/repo/old"
mv "$work/new-dist/apt" "$work/repo/new"
# The versions, as the packages give them.
dpkg-deb -f "$work/old-dist"/userlist_*_amd64.deb Version >"$work/old.version"
dpkg-deb -f "$work/new-dist"/userlist_*_amd64.deb Version >"$work/new.version"
dpkg --compare-versions "$(cat "$work/new.version")" gt "$(cat "$work/old.version")" ||
	{ echo "FAIL: upgrade: $(cat "$work/new.version") is no upgrade of $(cat "$work/old.version")"; exit 1; }

# The new repository changed after signing, each way apt must refuse: an
# edited InRelease; an edited Release, without the InRelease that apt
# takes first; a byte of the amd64 package changed, its size the same.
for bad in inrelease release deb; do
	cp -a "$work/repo/new" "$work/repo/bad-$bad"
done
sed -i 's/^Label: .*/Label: edited/' "$work/repo/bad-inrelease/dists/stable/InRelease"
rm "$work/repo/bad-release/dists/stable/InRelease"
sed -i 's/^Label: .*/Label: edited/' "$work/repo/bad-release/dists/stable/Release"
for f in bad-inrelease/dists/stable/InRelease bad-release/dists/stable/Release; do
	! cmp -s "$work/repo/$f" "$work/repo/new/dists/stable/${f##*/}" ||
		{ echo "FAIL: upgrade: $f not edited"; exit 1; }
done
deb=$(find "$work/repo/bad-deb/pool" -name 'userlist_*_amd64.deb')
at=$(($(stat -c %s "$deb") - 200))
byte=$(od -An -tu1 -j "$at" -N1 "$deb" | tr -d ' ')
# shellcheck disable=SC2059
printf "\\$(printf %o $(((byte + 1) % 256)))" | dd of="$deb" bs=1 seek="$at" conv=notrunc status=none
! cmp -s "$deb" "$work/repo/new/${deb#"$work/repo/bad-deb/"}" || { echo "FAIL: upgrade: the package not changed"; exit 1; }

# The server, on a free port of the loopback, which the systems reach as
# they share this machine's network.
mkdir "$work/www"
python3 -u -m http.server --bind 127.0.0.1 0 --directory "$work/www" >"$work/server.log" 2>&1 &
server=$!
tries=0
until port=$(sed -n 's/^Serving HTTP on [^ ]* port \([0-9]*\).*/\1/p' "$work/server.log") && [ -n "$port" ]; do
	tries=$((tries + 1))
	[ $tries -lt 100 ] && kill -0 "$server" 2>/dev/null ||
		{ cat "$work/server.log"; echo "FAIL: upgrade: the server did not start"; exit 1; }
	sleep 0.1
done
echo "$port" >"$work/port"
echo "== upgrade: served on 127.0.0.1:$port"

# Whether the foreign systems can run: qemu's handlers in a namespace.
# Debian's handlers run a set-user-ID program as its caller, which would
# leave sudo without root; these take the program's owner (flag C).
unpacked=$(sh "$src/tests/qemu.sh" "$cache/qemu/root")
qemu=$work/qemu
mkdir -p "$qemu/usr/lib/binfmt.d"
ln -s "$unpacked/usr/libexec" "$qemu/usr/libexec"
for conf in "$unpacked"/usr/lib/binfmt.d/qemu-*.conf; do
	sed '/^:/s/:\([A-Z]*\)$/:\1C/' "$conf" >"$qemu/usr/lib/binfmt.d/${conf##*/}"
done
foreign=yes
status=0
sh "$src/tests/binfmt.sh" "$qemu" true >"$work/binfmt.log" 2>&1 || status=$?
if [ $status = 77 ]; then
	foreign="$(sed 's/^binfmt.sh: not run: //' "$work/binfmt.log")"
elif [ $status != 0 ]; then
	cat "$work/binfmt.log"
	exit 1
fi

# system NAME RELEASE ARCH TAMPER OPERATOR: the base system made, with sudo
# for an OPERATOR who uses it, or taken from the cache, then the upgrade in
# a namespace of the system's own.
system() {
	name=$1 release=$2 arch=$3
	dir=$work/$name
	root=$dir/root
	include=
	[ "$5" = root ] || include=--include=sudo
	base=$cache/base/$release-$arch${include:++sudo}.tar
	started=$(date +%s)
	mkdir -p "$root" "$work/www/$name"
	own_archives "$cache/debootstrap" "$dir/debootstrap"
	if [ ! -f "$base" ]; then
		echo "== upgrade $name: debootstrap --variant=minbase $include --arch=$arch $release"
		made=no
		for try in 1 2; do
			# What the mirror failed to give is asked for once more.
			[ $try = 1 ] || grep -q "Couldn't download" "$dir/debootstrap.log" || break
			rm -rf "$root" && mkdir "$root"
			if [ "$arch" = amd64 ]; then
				debootstrap --variant=minbase $include --arch="$arch" --cache-dir="$dir/debootstrap" \
					"$release" "$root" "$url" "$(debootstrap_script "$release")" \
					>"$dir/debootstrap.log" 2>&1 && made=yes
			else
				# The first stage runs nothing of ARCH; the second runs in
				# the namespace, told it is in a container, as it may make
				# no device there (the first made them).
				debootstrap --foreign --variant=minbase $include --arch="$arch" \
					--cache-dir="$dir/debootstrap" "$release" "$root" "$url" \
					"$(debootstrap_script "$release")" >"$dir/debootstrap.log" 2>&1 &&
					sh "$src/tests/binfmt.sh" "$qemu" env container=lxc chroot "$root" \
						/debootstrap/debootstrap --second-stage >>"$dir/debootstrap.log" 2>&1 && made=yes
			fi
			[ $made = no ] || break
		done
		[ $made = yes ] || { tail -n 20 "$dir/debootstrap.log"; echo "FAIL: upgrade $name: debootstrap"; return 1; }
		# Kept for the next run, whole or not at all: a part made by a run
		# cut off is taken away with its scratch folder.
		part=$(mktemp "$base.XXXXXX")
		echo "$part" >>"$work/partial"
		tar -C "$root" -cf "$part" . && mv "$part" "$base"
		rm -rf "$root" && mkdir "$root"
		echo "== upgrade $name: debootstrap took $(($(date +%s) - started)) s"
	fi
	# The run's own link, as another run may put a new one in its place.
	ln "$base" "$dir/base.tar" 2>/dev/null || cp "$base" "$dir/base.tar"
	tar -C "$root" -xf "$dir/base.tar"
	echo "== upgrade $name: Debian $(cat "$root/etc/debian_version") for $arch"
	if [ "$arch" = amd64 ]; then
		unshare --mount --pid --kill-child --mount-proc --propagation private \
			sh "$0" --system "$name" "$4" "$5" "$work"
	else
		sh "$src/tests/binfmt.sh" "$qemu" sh "$0" --system "$name" "$4" "$5" "$work"
	fi || return 1
	echo "== upgrade $name: passed in $(($(date +%s) - started)) s"
}

# The systems side by side, each with its own log, printed as each ends.
step "the systems:$(for s in $systems; do printf ' %s' "${s%%:*}"; done)"
jobs=
for s in $systems; do
	# shellcheck disable=SC2046
	set -- $(echo "$s" | tr : ' ')
	case $3:$foreign in
	amd64:* | *:yes) ;;
	*)
		echo "not run: upgrade on $1: $foreign"
		continue
		;;
	esac
	system "$@" >"$work/$1.log" 2>&1 &
	jobs="$jobs $1:$!"
done
failed=
for j in $jobs; do
	if wait "${j##*:}"; then ok=yes; else ok=no; fi
	cat "$work/${j%%:*}.log"
	[ $ok = yes ] || failed="$failed ${j%%:*}"
done
took "the systems"
# Each line of the README's check of a download, run on some system.
if [ -z "$failed" ]; then
	readme_block "### Checking a download" 1 | grep -v -e '^#' -e '^$' | while IFS= read -r line; do
		cat "$work"/*/ran 2>/dev/null | grep -qxF -- "$line" ||
			echo "FAIL: upgrade: README: \`$line\`: run on no system"
	done >"$work/unrun"
	[ ! -s "$work/unrun" ] || { cat "$work/unrun"; failed=" the check of a download"; }
fi
if [ -n "$failed" ]; then
	echo "upgrade: failed:$failed"
	exit 1
fi
if [ "$foreign" != yes ]; then
	echo "upgrade: the amd64 systems passed; the foreign ones not run: $foreign"
	exit 77
fi
echo "upgrade: passed"

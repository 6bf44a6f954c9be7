#!/bin/sh
# tools/release.sh on a clone of the source tree, with two cheap targets
# (dos, and this machine's amd64 package for the apt repository): every
# wrong argument refused before a build, the folder untouched; a tree that
# is not its commit refused; a signed release into a folder of foreign
# files, which survive, whose SHA256SUMS, BUILDINFO, signature and apt
# repository check out, and whose tampered copies do not; a later run of
# one target that leaves the others; a failed build that leaves the folder
# as it was; and the packages' maintainer from the environment.
#
#	release.sh SOURCE_DIR
set -u
src=$(cd "$1" && pwd)
export LC_ALL=C
unset USERLIST_MAINTAINER DEBEMAIL DEBFULLNAME SOURCE_DATE_EPOCH GIT_DIR GIT_WORK_TREE

lack() {
	sh "$src/tests/lacks.sh" "$1"
	exit
}
for tool in git gpg gpgv gpgconf reprepro apt-get dpkg-deb setpriv; do
	command -v $tool >/dev/null || lack "$tool (sh tools/deps.sh dist)"
done
# release.sh installs what it lacks of these: a test installs nothing.
missing=
for p in $(sh "$src/tools/deps.sh" --list dist); do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
		missing="$missing $p"
done
[ -z "$missing" ] || lack "the packages of a release:$missing (sh tools/deps.sh dist)"
# The presets other than release are cross builds from amd64, whose
# package the repository's check takes.
[ "$(dpkg --print-architecture)" = amd64 ] ||
	{ echo "skipped: a release is made on amd64, not $(dpkg --print-architecture)"; exit 77; }

work=$(mktemp -d) || exit 1
# gpg-agent's socket lies in its home, whose path must be short.
case ${TMPDIR:-/tmp} in ??????????????????????????????????????????????*) keys=$(mktemp -d /tmp/gpg.XXXXXX) ;;
*) keys=$(mktemp -d) ;; esac || exit 1
export GNUPGHOME=$keys
cleanup() {
	gpgconf --kill gpg-agent 2>/dev/null
	rm -rf "$work" "$keys"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# A run that is killed (ctest's timeout) runs no trap: a watcher outside
# its process group, and out of its tree at once (setsid -f), which
# ctest's timeout kills whole, stops the agent and takes the folders away
# once the script has gone.
setsid -f sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
	GNUPGHOME=$3 gpgconf --kill gpg-agent; rm -rf "$2" "$3"' sh $$ "$work" "$keys" \
	</dev/null >/dev/null 2>&1
chmod 755 "$work"
# release.sh's own scratch folders in the test's.
export TMPDIR=$work

failed=0
fail() {
	echo "FAIL: $case: $*"
	failed=$((failed + 1))
}
# lack_here WHAT: a check of the case that this machine cannot make, for
# want of WHAT: skipped, saying so, or a failure where USERLIST_NEED_ALL=1.
lack_here() {
	if [ "${USERLIST_NEED_ALL-}" = 1 ]; then
		fail "this machine lacks $1 (USERLIST_NEED_ALL=1)"
	else
		echo "skipped: $case: this machine lacks $1"
	fi
}
# as_other and other_enters, for the check run as another user.
. "$src/tests/other.sh"
# state DIR: every name in DIR and every file's sum, to compare.
state() { (cd "$1" && find . | sort && find . -type f -exec sha256sum {} + | sort); }
# release ARGS...: release.sh in the clone, its output in $work/out.
release() {
	(cd "$tree" && sh tools/release.sh "$@") >"$work/out" 2>&1
}
said() { grep -q -- "$1" "$work/out" || fail "does not say \"$1\": $(cat "$work/out")"; }

tree=$work/tree
git clone -q "$src" "$tree" || { echo "FAIL: cannot clone $src"; exit 1; }
git -C "$tree" config user.name "userlist test"
git -C "$tree" config user.email test@example.org

cat >"$work/key" <<-END
	%no-protection
	Key-Type: eddsa
	Key-Curve: ed25519
	Key-Usage: sign
	Name-Real: userlist release test
	Name-Email: release@example.org
	Expire-Date: 0
	%commit
END
gpg --batch --quiet --gen-key "$work/key" 2>"$work/out" || { cat "$work/out"; echo "FAIL: no test key"; exit 1; }
key=$(gpg --batch --with-colons --list-secret-keys release@example.org 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')

# The folder of a release, with files of others that look like one's.
dist=$work/dist
mkdir "$dist" "$dist/notes"
for f in firefox.tar.gz photos.zip some-other_1.0_amd64.deb userlist_0.9_amd64.deb notes/a.txt; do
	echo "not the release's: $f" >"$dist/$f"
done
foreign=$(state "$dist")
echo "a file" >"$work/file"
mkdir "$work/ro" && chmod 555 "$work/ro"

case="refused before a build"
while IFS='|' read -r args message; do
	before=$(state "$dist")
	# shellcheck disable=SC2086
	if release $args; then
		fail "$args: passes"
	fi
	said "$message"
	! grep -q '^release: ' "$work/out" || fail "$args: builds before it refuses"
	[ "$(state "$dist")" = "$before" ] || fail "$args: the folder changed"
done <<END
--bogus $dist dos|no such option: --bogus
$dist dos amd64 nosuch|no such target: nosuch (presets: release .* by architecture: amd64 arm64
--sign|--sign needs a KEY
$work/file dos|$work/file is not a directory
--sign nobody@example.invalid $dist dos|gpg has no secret key for nobody@example.invalid
arm64 dos|arm64 is a target: name the folder first
END
# A folder that may not be written: by mode, for anyone but root, and on a
# read-only mount, for root too. Root runs it as another user, who must
# reach the clone: a TMPDIR inside a folder of mode 700 is a lack.
if ! as_other || ! other_enters "$tree"; then
	lack_here "$other_lacks"
else
	(cd "$tree" && HOME=$work $as_other sh tools/release.sh "$work/ro/dist" dos) >"$work/out" 2>&1 &&
		fail "a folder of mode 555: passes"
	said "cannot write in $work/ro"
	[ ! -e "$work/ro/dist" ] || fail "a folder of mode 555: made $work/ro/dist"
fi
# Anyone else is root in a user namespace of their own, where it may mount.
if [ "$(id -u)" = 0 ]; then ns="unshare -m"; else ns="unshare -r -m"; fi
if $ns true 2>/dev/null; then
	mkdir "$work/mount"
	(cd "$tree" && $ns sh -c 'mount --bind -o ro "$1" "$1" && sh tools/release.sh "$1" dos' sh \
		"$work/mount") >"$work/out" 2>&1 && fail "a read-only mount: passes"
	said "cannot write in $work/mount"
else
	lack_here "a read-only mount for root ($ns is refused here)"
fi

# Its reader gone (release.sh | head), the run ends at its next line, and
# takes away the folders it made for DIR and its scratch folder.
case="a run cut off by its reader"
mkdir "$work/cut-tmp"
(cd "$tree" && TMPDIR=$work/cut-tmp sh tools/release.sh "$work/cut/new" dos amd64 | true) 2>"$work/out"
[ ! -e "$work/cut" ] || fail "left $(cd "$work" && find cut | tr '\n' ' ')"
[ -z "$(ls -A "$work/cut-tmp")" ] || fail "left its scratch folder"

case="a tree that is not its commit"
before=$(state "$dist")
echo stray >"$tree/stray.txt"
release "$dist" dos && fail "an untracked file: passes"
said "not committed" && said "?? stray.txt"
rm "$tree/stray.txt"
echo changed >>"$tree/README.md"
release "$dist" dos && fail "a changed file: passes"
said " M README.md"
[ "$(state "$dist")" = "$before" ] || fail "the folder changed"
release --allow-dirty "$dist" dos || fail "--allow-dirty: fails: $(cat "$work/out")"
grep -qx 'Tree: modified' "$dist/BUILDINFO" && grep -qx '  M README.md' "$dist/BUILDINFO" ||
	fail "--allow-dirty: BUILDINFO does not say what changed"
git -C "$tree" checkout -q README.md
# No repository, as a source tarball unpacks; git looks no higher.
mkdir "$work/plain" "$work/plain-dist"
git -C "$tree" archive HEAD | tar -x -C "$work/plain"
GIT_CEILING_DIRECTORIES=$work
export GIT_CEILING_DIRECTORIES
(cd "$work/plain" && sh tools/release.sh "$work/plain-dist" dos) >"$work/out" 2>&1 &&
	fail "no repository: passes"
said "not a git repository" && said "--allow-dirty"
[ -z "$(ls -A "$work/plain-dist")" ] || fail "no repository: the folder changed"
(cd "$work/plain" && sh tools/release.sh --allow-dirty "$work/plain-dist" dos) >"$work/out" 2>&1 ||
	fail "no repository, --allow-dirty: fails: $(cat "$work/out")"
grep -q '^Commit: unknown (not a git repository' "$work/plain-dist/BUILDINFO" ||
	fail "no repository, --allow-dirty: BUILDINFO names a commit"
unset GIT_CEILING_DIRECTORIES

case="a signed release"
export USERLIST_MAINTAINER="Jane Sysop <jane@example.org>"
release --sign "$key" "$dist" amd64 dos || fail "fails: $(cat "$work/out")"
unset USERLIST_MAINTAINER
version=$(sed -n 's/^Version: //p' "$dist/BUILDINFO")
debfile=userlist_${version}_amd64.deb
want=$(printf '%s\n' BUILDINFO "userlist-$version-dos.zip" "userlist-$version-linux-amd64.tar.gz" "$debfile" | sort)
[ "$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort)" = "$want" ] ||
	fail "SHA256SUMS lists $(awk '{ print $2 }' "$dist/SHA256SUMS"), not $want"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
for f in firefox.tar.gz photos.zip some-other_1.0_amd64.deb userlist_0.9_amd64.deb notes/a.txt; do
	[ "$(cat "$dist/$f")" = "not the release's: $f" ] || fail "$f is gone or changed"
done
[ -z "$(find "$dist" -name '.release*')" ] || fail "left its staging folder"
for field in "Commit: $(git -C "$tree" rev-parse HEAD)" "Tree: clean" \
	"Maintainer: Jane Sysop <jane@example.org>" "Source-Date-Epoch: $(git -C "$tree" log -1 --format=%ct)" \
	"Debian-Release: $(cat /etc/debian_version) ($(. /etc/os-release && echo "$VERSION_CODENAME"))"; do
	grep -qxF "$field" "$dist/BUILDINFO" || fail "BUILDINFO has no \"$field\""
done
grep -q '^ dos: i686-linux-gnu-g++ ' "$dist/BUILDINFO" && grep -q '^ release: .*g++' "$dist/BUILDINFO" ||
	fail "BUILDINFO names no compiler of each target"
for f in "userlist-$version-dos.zip" "$debfile"; do
	grep -qxF " $(sha256sum <"$dist/$f" | cut -d ' ' -f 1) $(wc -c <"$dist/$f") $f" "$dist/BUILDINFO" ||
		fail "BUILDINFO has not the sum and size of $f"
done
[ "$(dpkg-deb -f "$dist/$debfile" Maintainer)" = "Jane Sysop <jane@example.org>" ] ||
	fail "the package's maintainer is $(dpkg-deb -f "$dist/$debfile" Maintainer)"

# The key twice, armoured and not, for a gpgv that reads no armour.
gpg --dearmor <"$dist/userlist.asc" >"$work/userlist.gpg" || fail "userlist.asc holds no key"
cmp -s "$work/userlist.gpg" "$dist/userlist.gpg" || fail "userlist.gpg is not the key of userlist.asc"
gpgv --keyring "$dist/userlist.gpg" "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS" 2>"$work/out" ||
	fail "gpgv refuses SHA256SUMS.asc: $(cat "$work/out")"
sed 's/^./0/' "$dist/SHA256SUMS" >"$work/SHA256SUMS"
gpgv --keyring "$dist/userlist.gpg" "$dist/SHA256SUMS.asc" "$work/SHA256SUMS" 2>/dev/null &&
	fail "gpgv takes a tampered SHA256SUMS"
cmp -s "$dist/userlist.asc" "$dist/apt/userlist.asc" || fail "apt/ holds not the key"

# apt on a root of its own, reading the repository as an operator's machine
# would, with the key as Signed-By.
apt_root=$work/apt-root
mkdir -p "$apt_root/etc/apt/sources.list.d" "$apt_root/etc/apt/apt.conf.d" \
	"$apt_root/etc/apt/preferences.d" "$apt_root/var/lib/apt/lists/partial" \
	"$apt_root/var/cache/apt/archives/partial" "$apt_root/var/lib/dpkg" "$work/download"
: >"$apt_root/var/lib/dpkg/status"
cat >"$work/apt.conf" <<-END
	Dir "$apt_root/";
	Dir::State::status "$apt_root/var/lib/dpkg/status";
	APT::Architecture "amd64";
	APT::Architectures { "amd64"; };
	APT::Sandbox::User "root";
	Debug::NoLocking "true";
	Acquire::Languages "none";
END
# apt_update REPO: apt-get update of the repository in folder REPO.
apt_update() {
	printf '%s\n' 'Types: deb' "URIs: file://$1" 'Suites: stable' 'Components: main' \
		"Signed-By: $dist/userlist.asc" >"$apt_root/etc/apt/sources.list.d/userlist.sources"
	rm -rf "$apt_root/var/lib/apt/lists" && mkdir -p "$apt_root/var/lib/apt/lists/partial"
	APT_CONFIG=$work/apt.conf apt-get -q -o APT::Update::Error-Mode=any update >"$work/out" 2>&1
}
apt_update "$dist/apt" || fail "apt-get update refuses the repository: $(cat "$work/out")"
(cd "$work/download" && APT_CONFIG=$work/apt.conf apt-get -q download userlist >"$work/out" 2>&1) ||
	fail "apt-get download: $(cat "$work/out")"
cmp -s "$work/download/$debfile" "$dist/$debfile" || fail "apt's package is not the release's"
cp -r "$dist/apt" "$work/inrelease" && sed -i '/^SHA256:/,$ s/^ [0-9a-f]/ 0/' "$work/inrelease/dists/stable/InRelease"
apt_update "$work/inrelease" && fail "apt-get update takes a tampered InRelease"
said BADSIG
cp -r "$dist/apt" "$work/release" && rm "$work/release/dists/stable/InRelease" &&
	echo "Valid-Until: Sat, 01 Jan 2100 00:00:00 UTC" >>"$work/release/dists/stable/Release"
apt_update "$work/release" && fail "apt-get update takes a tampered Release"
said BADSIG
# ... and takes the untampered one without InRelease, by Release.gpg.
cp -r "$dist/apt" "$work/detached" && rm "$work/detached/dists/stable/InRelease"
apt_update "$work/detached" || fail "apt-get update refuses Release.gpg: $(cat "$work/out")"

if command -v lintian >/dev/null; then
	tags=$(sh "$src/tests/lintian.sh" "$dist/$debfile") || fail "lintian: $tags"
else
	lack_here lintian
fi

case="a later run of one target"
amd64=$(cd "$dist" && sha256sum "$debfile" "userlist-$version-linux-amd64.tar.gz" userlist.asc userlist.gpg)
release "$dist" dos || fail "fails: $(cat "$work/out")"
(cd "$dist" && printf '%s\n' "$amd64" | sha256sum --quiet -c) || fail "the amd64 files changed"
[ -d "$dist/apt" ] || fail "the apt repository is gone"
[ ! -e "$dist/SHA256SUMS.asc" ] || fail "keeps a SHA256SUMS.asc that is not of its SHA256SUMS"
[ "$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort)" = "$(printf '%s\n' BUILDINFO "userlist-$version-dos.zip")" ] ||
	fail "SHA256SUMS lists $(awk '{ print $2 }' "$dist/SHA256SUMS")"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"

case="a build that fails"
# The Linux archive is made by the build, after the DOS zip is: a commit
# (and so a new time stamp) that breaks it.
echo 'message(FATAL_ERROR "broken for the test")' >>"$tree/cmake/archive.cmake"
git -C "$tree" commit -q -a -m broken
before=$(state "$dist")
release "$dist" dos amd64 && fail "passes"
said "release failed"
[ "$(state "$dist")" = "$before" ] || fail "the folder changed"
git -C "$tree" reset -q --hard HEAD~1

case="the packages' maintainer"
# The environment (quoted, for eval), a cache setting, the maintainer.
while IFS='|' read -r env option want; do
	eval "env $env cmake -S \"\$tree\" -B \"\$work/configured\" -DBUILD_TESTING=OFF $option" >"$work/out" 2>&1
	got=$(sed -n 's/^set(CPACK_PACKAGE_CONTACT "\(.*\)")$/\1/p' "$work/configured/CPackConfig.cmake")
	[ "$got" = "$want" ] || fail "$env $option: $got, not $want"
done <<'END'
USERLIST_MAINTAINER='Max Sysop <max@example.org>' DEBEMAIL=jane@example.org||Max Sysop <max@example.org>
DEBFULLNAME='Jane Sysop' DEBEMAIL=jane@example.org||Jane Sysop <jane@example.org>
DEBEMAIL='Jane Sysop <jane@example.org>'||Jane Sysop <jane@example.org>
DEBEMAIL=jane@example.org||userlist maintainers <jane@example.org>
||userlist maintainers <userlist@localhost>
USERLIST_MAINTAINER='Max Sysop <max@example.org>'|-DUSERLIST_MAINTAINER='Jo Sysop <jo@example.org>'|Jo Sysop <jo@example.org>
END
USERLIST_MAINTAINER=jane cmake -S "$tree" -B "$work/configured" -DUSERLIST_MAINTAINER= >"$work/out" 2>&1 &&
	fail "a maintainer without an address: configures"
[ $failed = 0 ] && echo "release: passed"

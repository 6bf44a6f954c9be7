#!/bin/sh
# Makes the files that an operator installs, in one folder, with a
# SHA256SUMS and a BUILDINFO beside them: the Debian package and the static
# archive of each Linux machine, the Windows zip and the DOS zip, each built
# from this tree's commit by its preset, without the tests.
#
#	sh tools/release.sh [--sign KEY] [--allow-dirty] [DIR] [TARGET...]
#
# DIR is the folder to fill (default: dist); a folder by a target's name
# is written ./NAME, as NAME alone is a target whose folder was left out.
# TARGET is a preset (release, aarch64, armhf, armel, i686, s390x,
# mips64el, ppc64el, riscv64, mingw64, dos) or the architecture in the
# file names (amd64, arm64, i386, windows; the others are the preset's
# name); all of them by default.
#
# Only files of the release's own names are replaced: the packages of the
# targets asked, SHA256SUMS, SHA256SUMS.asc, BUILDINFO, and with --sign
# userlist.asc, userlist.gpg and apt/. Anything else in DIR stays as it is. Everything is
# built in a staging folder first; SHA256SUMS goes first and comes back
# last, so a folder without it is unfinished. SHA256SUMS lists this run's
# files and BUILDINFO, which names the commit, the Debian release, the
# compilers and the time stamp of every packaged file.
#
# A tree with uncommitted changes, or whose commit git cannot read, is
# refused: --allow-dirty builds it anyway, and BUILDINFO says so.
#
# --sign KEY (a key of the maintainer's gpg; GNUPGHOME is honoured) also
# writes SHA256SUMS.asc, the public key as userlist.asc and, unarmoured for
# the gpgv of a system without gpg, as userlist.gpg, and apt/, a signed apt
# repository (reprepro) of this run's Debian packages, suite
# stable, component main, with the key in it as apt/userlist.asc.
#
# The packages' maintainer is USERLIST_MAINTAINER, or DEBFULLNAME <DEBEMAIL>,
# or a placeholder fit only for builds of one's own
# (cmake/package.cmake). Installs what it needs first (tools/deps.sh dist).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
presets="release aarch64 armhf armel i686 s390x mips64el ppc64el riscv64 mingw64 dos"
arches="amd64 arm64 armhf armel i386 s390x mips64el ppc64el riscv64 windows dos"

usage() {
	echo "release.sh: $*" >&2
	echo "usage: sh tools/release.sh [--sign KEY] [--allow-dirty] [DIR] [TARGET...]" >&2
	exit 2
}

# The preset of a target, by either of its names.
preset_of() {
	case $1 in
	release | amd64) echo release ;;
	aarch64 | arm64) echo aarch64 ;;
	i686 | i386) echo i686 ;;
	mingw64 | windows) echo mingw64 ;;
	armhf | armel | s390x | mips64el | ppc64el | riscv64 | dos) echo "$1" ;;
	*) return 1 ;;
	esac
}

key=
allow_dirty=no
out=
while [ $# -gt 0 ]; do
	case $1 in
	--sign)
		[ $# -ge 2 ] && [ -n "$2" ] || usage "--sign needs a KEY"
		key=$2
		shift 2
		;;
	--sign=*)
		key=${1#--sign=}
		[ -n "$key" ] || usage "--sign needs a KEY"
		shift
		;;
	--allow-dirty) allow_dirty=yes && shift ;;
	--help | -h)
		sed -n '2,35s/^# \{0,1\}//p' "$0"
		exit 0
		;;
	--)
		shift
		break
		;;
	-*) usage "no such option: $1" ;;
	*) break ;;
	esac
done
if [ $# -gt 0 ]; then
	out=$1
	shift
	# "release.sh arm64" means the target, whose folder was left out: taken
	# as the folder, it would build every target into ./arm64.
	case $out in
	*/*) ;;
	*) ! preset_of "$out" >/dev/null ||
		usage "$out is a target: name the folder first (sh tools/release.sh dist $out), or ./$out for a folder by that name" ;;
	esac
fi
out=${out:-dist}

targets=
for target in "$@"; do
	preset=$(preset_of "$target") ||
		usage "no such target: $target (presets: $presets; or by architecture: $arches)"
	case " $targets " in *" $preset "*) ;; *) targets="$targets $preset" ;; esac
done
targets=${targets:-$presets}

# The folder: a directory, or one to be made, where this user can create a
# file. Tried by making one, as the mode bits say nothing for root, nor of
# a read-only mount.
case $out in /*) ;; *) out=$(pwd)/$out ;; esac
[ ! -e "$out" ] || [ -d "$out" ] || usage "$out is not a directory"
parent=$out
top=
while [ ! -e "$parent" ] && [ ! -L "$parent" ]; do
	top=$parent
	parent=$(dirname "$parent")
done
[ -d "$parent" ] || usage "$parent is not a directory, so $out cannot be made"
probe=$(mktemp -d "$parent/.release-probe.XXXXXX" 2>/dev/null) || usage "cannot write in $parent"
rmdir "$probe"

work=$(mktemp -d)
stage=
made_out=no
finished=no
cleanup() {
	rm -rf "$work"
	[ -z "$stage" ] || rm -rf "$stage"
	# The folders made for DIR, up to the first that was there: each
	# taken away if it is still empty.
	if [ $finished = no ] && [ $made_out = yes ]; then
		dir=$out
		while rmdir "$dir" 2>/dev/null && [ "$dir" != "$top" ]; do
			dir=$(dirname "$dir")
		done
	fi
}
trap cleanup EXIT
# PIPE too: a reader that goes, as "release.sh | head" has it, ends the
# run at its next line, which no trap would clean up after.
trap 'exit 1' INT TERM HUP PIPE

# The commit and the state of the tree, which BUILDINFO records: a tree
# that is not its commit, or whose commit git cannot read (so that the
# builds would date their files from the changelog), gives other bytes
# under the same names.
commit=
tree=clean
if ! command -v git >/dev/null; then
	commit="unknown (git is not installed)"
elif ! git -C "$src" rev-parse --verify -q HEAD >"$work/commit" 2>"$work/git"; then
	why=$(sed -n 's/^fatal: //p' "$work/git" | head -n 1)
	commit="unknown (${why:-git cannot read the commit of $src})"
else
	commit=$(cat "$work/commit")
	git -C "$src" status --porcelain >"$work/status"
	[ ! -s "$work/status" ] || tree=modified
fi
case $commit in unknown*) tree=unknown ;; esac
if [ $allow_dirty = no ]; then
	case $tree in
	unknown)
		echo "release.sh: the commit is ${commit#unknown }: its files would not be the commit's bytes;" \
			"--allow-dirty makes them anyway" >&2
		exit 1
		;;
	modified)
		echo "release.sh: the tree has changes that are not committed, so its files would not be" \
			"the commit's bytes; commit them, or --allow-dirty makes them anyway:" >&2
		head -n 10 "$work/status" >&2
		exit 1
		;;
	esac
fi

sh "$src/tools/deps.sh" dist

if [ -n "$key" ]; then
	gpg --batch --list-secret-keys -- "$key" >/dev/null 2>&1 ||
		usage "gpg has no secret key for $key${GNUPGHOME:+ (GNUPGHOME=$GNUPGHOME)}"
	# Once now, rather than after every build, should the key need its
	# passphrase or be unable to sign.
	echo probe | gpg --batch --yes --armor --detach-sign --local-user "$key" >/dev/null 2>"$work/gpg" || {
		cat "$work/gpg" >&2
		echo "release.sh: gpg cannot sign with $key" >&2
		exit 1
	}
fi

if [ ! -d "$out" ]; then
	mkdir -p "$out"
	made_out=yes
fi
stage=$(mktemp -d "$out/.release.XXXXXX")

# What made each target's files, for BUILDINFO: its compiler and that
# compiler's Debian package.
compiler() {
	cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake)
	real=$(readlink -f "$(command -v "$cxx")")
	package=$(dpkg -S "$real" 2>/dev/null | sed -n '1s/: .*//p')
	version=${package:+$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null)}
	echo "$("$cxx" --version | head -n 1)${package:+ [$package $version]}"
}
cached() { sed -n "s/^set($2 \"\(.*\)\")\$/\1/p" "$1/CPackConfig.cmake"; }

: >"$work/compilers"
for target in $targets; do
	echo "release: $target"
	build=$work/$target
	cmake -S "$src" --preset "$target" -B "$build" -DBUILD_TESTING=OFF >"$work/log" 2>&1 &&
		cmake --build "$build" -j "$(nproc)" >>"$work/log" 2>&1 &&
		(cd "$build" && cpack >>"$work/log" 2>&1) || {
		tail -n 30 "$work/log"
		echo "release.sh: $target failed; $out is as it was" >&2
		exit 1
	}
	version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
	epoch=$(cached "$build" CPACK_USERLIST_EPOCH)
	maintainer=$(cached "$build" CPACK_PACKAGE_CONTACT)
	# The DOS zip names no maintainer: a value a target lacks is no other.
	for v in version epoch maintainer; do
		eval "now=\$$v first=\${first_$v-}"
		[ -n "$now" ] || continue
		[ -z "$first" ] || [ "$first" = "$now" ] || {
			echo "release.sh: $target's $v is $now, not $first as before" >&2
			exit 1
		}
		eval "first_$v=\$now"
	done
	made=$(cd "$build" && ls ./*.deb ./*.tar.gz ./*.zip 2>/dev/null || true)
	[ -n "$made" ] || { echo "release.sh: $target made no package" >&2; exit 1; }
	for f in $made; do
		case ${f#./} in
		userlist_"$version"_*.deb | userlist-"$version"-*.tar.gz | userlist-"$version"-*.zip) ;;
		*) echo "release.sh: $target made ${f#./}, which no release names" >&2 && exit 1 ;;
		esac
		cp "$build/$f" "$stage/"
		echo "${f#./}" >>"$work/files"
	done
	echo " $target: $(compiler "$build")" >>"$work/compilers"
	rm -rf "$build"
done
files=$(sort "$work/files")

cd "$stage"
{
	echo "Format: 1.0"
	echo "Source: userlist"
	echo "Version: $version"
	echo "Commit: $commit"
	if [ "$tree" = modified ]; then
		echo "Tree: modified"
		sed 's/^/ /' "$work/status"
	else
		echo "Tree: $tree"
	fi
	echo "Targets:$targets"
	echo "Maintainer: ${first_maintainer:-none (no target names one)}"
	echo "Build-Architecture: $(dpkg --print-architecture)"
	echo "Debian-Release: $(cat /etc/debian_version 2>/dev/null || echo unknown)" \
		"($(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-unknown}"))"
	echo "Source-Date-Epoch: ${first_epoch-unknown}"
	echo "Compilers:"
	cat "$work/compilers"
	echo "Installed-Build-Depends:"
	# shellcheck disable=SC2046
	dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} (= ${Version})\n' \
		$(sh "$src/tools/deps.sh" --list dist) 'binutils*' 'libc6-dev*' 2>/dev/null |
		sed -n 's/^ii  / /p' | sort -u
	echo "Checksums-Sha256:"
	for f in $files; do
		echo " $(sha256sum "$f" | cut -d ' ' -f 1) $(wc -c <"$f") $f"
	done
} >BUILDINFO
# shellcheck disable=SC2086
sha256sum $files BUILDINFO >SHA256SUMS

if [ -n "$key" ]; then
	gpg --batch --yes --armor --detach-sign --local-user "$key" -o SHA256SUMS.asc SHA256SUMS
	gpg --batch --yes --armor --export -o userlist.asc -- "$key"
	gpg --batch --yes --export -o userlist.gpg -- "$key"
	[ -s userlist.asc ] && [ -s userlist.gpg ] || { echo "release.sh: gpg exported no public key for $key" >&2; exit 1; }
	debs=$(echo "$files" | grep '\.deb$' || true)
	if [ -n "$debs" ]; then
		# reprepro's own database and configuration stay in the scratch
		# folder: apt/ holds what a web server publishes.
		mkdir -p "$work/repo/conf"
		# shellcheck disable=SC2086
		architectures=$(for f in $debs; do dpkg-deb -f "$f" Architecture; done | sort -u | tr '\n' ' ')
		cat >"$work/repo/conf/distributions" <<-END
			Origin: userlist
			Label: userlist
			Suite: stable
			Codename: stable
			Architectures: $architectures
			Components: main
			Description: userlist, the lister of a bulletin board's users
			SignWith: $key
		END
		# shellcheck disable=SC2086
		reprepro --silent -b "$work/repo" --outdir "$stage/apt" includedeb stable $debs
		cp userlist.asc apt/userlist.asc
	else
		echo "release.sh: no Debian package among the targets, so no apt repository"
	fi
fi

# Into the folder: SHA256SUMS away first and back last, so that the folder
# is never a release whose sums do not match it. Each file is renamed over
# its own name alone.
rm -f "$out/SHA256SUMS" "$out/SHA256SUMS.asc"
for f in $files BUILDINFO; do
	mv -f -T "$f" "$out/$f"
done
if [ -n "$key" ]; then
	mv -f -T userlist.asc "$out/userlist.asc"
	mv -f -T userlist.gpg "$out/userlist.gpg"
	if [ -d apt ]; then
		rm -rf "$out/apt"
		mv -T apt "$out/apt"
	fi
	mv -f -T SHA256SUMS.asc "$out/SHA256SUMS.asc"
fi
mv -f -T SHA256SUMS "$out/SHA256SUMS"
finished=yes
cd "$out"
cat SHA256SUMS

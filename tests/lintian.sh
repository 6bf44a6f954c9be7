#!/bin/sh
# lintian on a package of userlist, with the lintian of the machine it runs
# on: nothing may be reported but what the placeholder maintainer's address
# draws (bogus-mail-host, in the control file and the changelog), unless a
# packager has set a real one (USERLIST_MAINTAINER). Prints what it
# reports, and fails on it, or on lintian's failing status, which it gives
# for an error it could not report as a tag too.
#
#	lintian.sh DEB
set -eu
allowed=
case $(dpkg-deb -f "$1" Maintainer) in
*@localhost*) allowed=bogus-mail-host,bogus-mail-host-in-debian-changelog ;;
esac
status=0
# lintian leaves files of its own (mldbm-*) in TMPDIR: a folder of the
# run's own takes them away.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/lintian.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
out=$(TMPDIR=$tmp lintian --no-cfg ${allowed:+--suppress-tags "$allowed"} "$1" 2>&1) || status=$?
tags=$(printf '%s\n' "$out" | grep -v -e 'running with root privileges is not recommended' -e '^$' || true)
[ -z "$tags" ] || echo "$tags"
[ $status = 0 ] || echo "lintian.sh: lintian ended with status $status"
[ -z "$tags" ] && [ $status = 0 ]

#!/bin/sh
# End-to-end tests: run userlist in a scratch folder and compare standard
# output, standard error and exit status byte for byte with what is expected.
#
#	cli.sh USERLIST MKUSERBBS SOURCE_DIR
#
# USERLIST_WRAP, when set, is a command that each run of userlist goes
# through (valgrind, say, with --log-fd=9); USERLIST_SANITIZED=1 says the build has
# sanitizers, which need more address space than a memory limit allows.
set -u
wrap=${USERLIST_WRAP-}
# The wrapper's own reports go to descriptor 9, the script's standard error,
# so that runs with standard error closed or redirected stay as they are.
exec 9>&2
abs() { (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")"); }
userlist=$(abs "$1") mkuserbbs=$(abs "$2") src=$(cd "$3" && pwd)
listing=$src/examples/listing.txt

top=$(mktemp -d) || exit 1
trap 'rm -rf "$top"' EXIT
chmod 755 "$top"
# A copy that any user may run, wherever the build lies.
cp "$userlist" "$top/userlist" && chmod 755 "$top/userlist"
userlist=$top/userlist
passed=0 failed=0

fail() {
	echo "FAIL: $name: $*"
	failed=$((failed + 1))
}

# start NAME: a new scratch folder, the current one for what follows.
start() {
	name=$1
	dir=$top/$passed.$failed
	rm -rf "$dir" && mkdir "$dir" && chmod 755 "$dir" && cd "$dir" || exit 1
	: >want.out
	: >want.err
}

# expect STATUS: compare the last run's results with want.out and want.err.
expect() {
	ok=1
	[ "$status" = "$1" ] || { fail "exit status $status, not $1"; ok=0; }
	cmp -s got.out want.out || { fail "standard output differs"; diff want.out got.out | head -5; ok=0; }
	cmp -s got.err want.err || { fail "standard error differs"; od -c got.err | head -5; ok=0; }
	[ $ok = 0 ] || passed=$((passed + 1))
}

# run ARGS...: userlist in the scratch folder, results in got.out and got.err.
run() {
	$wrap "$userlist" "$@" >got.out 2>got.err </dev/null
	status=$?
}

end() {
	printf 'End of input.\n' >>want.err
}

start "no user file"
printf '\nFile I/O Error!\n\tError opening USER.BBS\n' >want.err
run
expect 1

start "empty user file"
: >USER.BBS
end
run
expect 0

start "file too short for the length code"
"$mkuserbbs" -n 0 -t 161 >USER.BBS
end
run
expect 0

start "example users"
cp "$src/examples/USER.BBS" . && cp "$listing" want.out
end
run
expect 0

start "example file is what the generator makes"
"$mkuserbbs" >got.out
cmp -s got.out "$src/examples/USER.BBS" && passed=$((passed + 1)) || fail "examples/USER.BBS is stale"

start "200 records"
"$mkuserbbs" -n 200 >USER.BBS
for i in 1 2 3 4 5 6 7 8; do cat "$listing"; done >want.out
end
run
expect 0

start "trailing part of a record"
"$mkuserbbs" -t 179 >USER.BBS
cp "$listing" want.out
end
run
expect 0

start "level letters"
cp "$src/examples/USER.BBS" .
for arg in w W T - h dog; do
	letter=$(printf '%s' "$arg" | cut -c1 | tr a-z A-Z)
	grep -e "^$letter " "$listing" >want.out
	: >want.err
	end
	run "$arg"
	expect 0
done
for arg in x 1 "" " D"; do
	cp "$listing" want.out
	: >want.err
	end
	run "$arg"
	expect 0
done

start "output and errors to one file keep their order"
cp "$src/examples/USER.BBS" .
$wrap "$userlist" >got.out 2>&1
status=$?
{ cat "$listing"; printf 'End of input.\n'; } >want.out
: >got.err
expect 0

start "user file that may be read but not written"
cp "$src/examples/USER.BBS" . && chmod 444 USER.BBS
printf '\nFile I/O Error!\n\tError opening USER.BBS\n' >want.err
if [ "$(id -u)" = 0 ]; then
	as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
	as_user=
fi
# The test means nothing unless the user really may not write the file.
if $as_user sh -c 'test -r USER.BBS && ! test -w USER.BBS'; then
	$as_user $wrap "$userlist" >got.out 2>got.err </dev/null
	status=$?
	expect 1
else
	fail "cannot run as a user who may not write USER.BBS"
fi

# A closed standard stream must never become the user file.
start "standard output closed"
cp "$src/examples/USER.BBS" . && cp USER.BBS before
$wrap "$userlist" >&- 2>got.err
status=$?
: >got.out
end
printf '\nFile I/O Error!\n\tError writing standard output\n' >>want.err
expect 1
cmp -s USER.BBS before || fail "USER.BBS was changed"

start "standard error closed"
cp "$src/examples/USER.BBS" . && cp USER.BBS before && cp "$listing" want.out
$wrap "$userlist" >got.out 2>&-
status=$?
: >got.err
expect 0
cmp -s USER.BBS before || fail "USER.BBS was changed"

start "standard input closed"
cp "$src/examples/USER.BBS" . && cp USER.BBS before && cp "$listing" want.out
$wrap "$userlist" >got.out 2>got.err <&-
status=$?
end
expect 0
cmp -s USER.BBS before || fail "USER.BBS was changed"

# Where no "/dev/null" can stand in for a closed stream, the user file is
# not opened. Hiding /dev takes a mount namespace, so root only.
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
	start "no stand-in for a closed standard output"
	cp "$src/examples/USER.BBS" . && cp USER.BBS before && mkdir empty
	unshare -m sh -c 'mount --bind empty /dev && exec "$1" >&-' sh "$userlist" 2>got.err
	status=$?
	: >got.out
	printf '\nFile I/O Error!\n\tError opening USER.BBS\n' >want.err
	expect 1
	cmp -s USER.BBS before || fail "USER.BBS was changed"
fi

start "standard output full"
cp "$src/examples/USER.BBS" .
$wrap "$userlist" >/dev/full 2>got.err
status=$?
: >got.out
end
printf '\nFile I/O Error!\n\tError writing standard output\n' >>want.err
expect 1

start "standard output and error closed"
cp "$src/examples/USER.BBS" . && cp USER.BBS before
$wrap "$userlist" >&- 2>&-
status=$?
: >got.out
: >got.err
expect 1
cmp -s USER.BBS before || fail "USER.BBS was changed"

start "user file is a folder"
mkdir USER.BBS
printf '\nFile I/O Error!\n\tError opening USER.BBS\n' >want.err
run
expect 1

start "user file whose first read fails"
ln -s /proc/self/mem USER.BBS
printf '\nFile I/O Error!\n\tError reading USER.BBS (1)\n' >want.err
run
expect 1

# On a terminal every line is out before a message that follows it.
start "terminal"
cp "$src/examples/USER.BBS" .
script -qec "$wrap $userlist" /dev/null </dev/null >tty.out 2>&1
status=$?
tr -d '\r' <tty.out >got.out
{ cat "$listing"; printf 'End of input.\n'; } >want.out
: >got.err
expect 0

# A million records in a few MiB of address space: memory does not grow
# with the file.
if [ -z "$wrap" ] && [ "${USERLIST_SANITIZED-}" != 1 ]; then
	start "million records in constant memory"
	"$mkuserbbs" -n 1000000 >USER.BBS
	(ulimit -v 8192 && exec "$userlist" 2>got.err) | wc -c | tr -d ' ' >got.out
	status=$?
	echo 63000000 >want.out
	end
	expect 0
	rm -f USER.BBS
fi

echo "cli: $passed passed, $failed failed"
[ "$failed" = 0 ]

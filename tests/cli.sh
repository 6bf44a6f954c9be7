#!/bin/sh
# End-to-end tests: run userlist in a scratch folder and compare standard
# output, standard error and exit status byte for byte with what is expected.
#
#	cli.sh USERLIST MKUSERBBS SOURCE_DIR
#
# USERLIST_SANITIZED=1 says the build has sanitizers, which need more address
# space than a memory limit allows.
. "$(dirname "$0")/lib.sh"

start "no user file"
open_error
run
expect 1

start "empty user file"
: >USER.BBS
end
run
expect 0

start "file too short for the length code"
mkuserbbs -n 0 -t 161 >USER.BBS
end
run
expect 0

start "example users"
cp "$src/examples/USER.BBS" . && cp "$listing" want.out
end
run
expect 0

start "example file is what the generator makes"
mkuserbbs >got.out
cmp -s got.out "$src/examples/USER.BBS" && passed=$((passed + 1)) || fail "examples/USER.BBS is stale"

start "200 records"
mkuserbbs -n 200 >USER.BBS
for i in 1 2 3 4 5 6 7 8; do cat "$listing"; done >want.out
end
run
expect 0

start "trailing part of a record"
mkuserbbs -t 179 >USER.BBS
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
open_error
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
	unshare -m sh -c 'mount --bind empty /dev && exec "$@" >&-' sh $emulator "$userlist" 2>got.err
	status=$?
	: >got.out
	open_error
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
open_error
run
expect 1

# A named pipe is turned away at once, and never opened: a writer that
# waits for a reader is still waiting afterwards.
start "user file that is a named pipe"
mkfifo USER.BBS
sh -c 'echo board >USER.BBS' &
writer=$!
open_error
timeout 20 $wrap "$userlist" >got.out 2>got.err </dev/null
status=$?
expect 1
kill -0 $writer 2>/dev/null || fail "the pipe was opened"
cat USER.BBS >/dev/null
wait $writer

start "user file that is /dev/null"
ln -s /dev/null USER.BBS
end
run
expect 0

start "user file that is /dev/zero"
ln -s /dev/zero USER.BBS
for i in 1 2 3 4 5 6 7 8 9 10; do printf 'D%61s\n' ''; done >want.out
# Ended by the closed pipe, as any writer is, even where the caller ignores SIGPIPE.
timeout 20 env --default-signal=PIPE $wrap "$userlist" 2>got.err </dev/null | head -c 630 >got.out
status=0
expect 0

start "user file that is a link to a regular file"
ln -s "$src/examples/USER.BBS" USER.BBS && cp "$listing" want.out
end
run
expect 0

start "user file whose first read fails"
ln -s /proc/self/mem USER.BBS
read_error 1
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

# Texts that would drive a terminal are shown with "?" for each control
# byte there, and copied unchanged into a file.
start "control bytes on a terminal and in a file"
{
	record '\033]0;owned\007\033[2J' 'Line\rBreak\nHere' '\177\200\351\377x'
	record 'Bell\007\010\011Tab' '\033[1A\033[2KForged' 'caf\351 \302\240'
} >USER.BBS
{
	printf 'W ?]0;owned??[2J       Line?Break?Here          ?\200\351\377x         \n'
	printf 'W Bell???Tab           ?[1A?[2KForged           caf\351 \302\240       \n'
	printf 'End of input.\n'
} >want.tty
script -qec "$wrap $userlist" /dev/null </dev/null >tty.out 2>&1
status=$?
sed 's/\r$//' <tty.out >got.out
cp want.tty want.out
: >got.err
expect 0
{
	printf 'W \033]0;owned\007\033[2J       Line\rBreak\nHere          \177\200\351\377x         \n'
	printf 'W Bell\007\010\011Tab           \033[1A\033[2KForged           caf\351 \302\240       \n'
} >want.out
: >want.err
end
run
expect 0

# Offsets past 2^31 and 2^32, which a 32-bit system reaches only with
# 64-bit file offsets: a sparse file of zeros, which are users of level 0,
# with one user of level 3 past each.
start "sparse user file over 4 GiB"
mkuserbbs -n 1 >USER.BBS
for at in $(((1 << 31) / 180 + 1)) $(((1 << 32) / 180 + 1)); do
	record "Record $((at + 1))" 'Far Away' "$((at * 180))" |
		dd of=USER.BBS bs=180 seek=$at conv=notrunc status=none
	printf 'W %-20s %-24s %-14s\n' "Record $((at + 1))" 'Far Away' "$((at * 180))" >>want.out
done
truncate -s $(((1 << 32) + 100 * 180 + 17)) USER.BBS
end
run w
expect 0
grep '^S ' "$listing" >want.out
: >want.err
end
run s
expect 0
rm -f USER.BBS

# A million records in a few MiB of address space: memory does not grow
# with the file. Run without the emulator, which needs far more itself.
start "million records in constant memory"
if [ -n "$wrap" ] && [ "$wrap" != "$emulator" ]; then
	skip "$wrap needs more address space than the limit"
elif [ "${USERLIST_SANITIZED-}" = 1 ]; then
	skip "the sanitizers need more address space than the limit"
elif [ $native = no ]; then
	skip "the emulator needs more address space than the limit"
else
	mkuserbbs -n 1000000 >USER.BBS
	(ulimit -v 8192 && exec "$userlist" 2>got.err) | wc -c | tr -d ' ' >got.out
	status=$?
	echo 63000000 >want.out
	end
	expect 0
	rm -f USER.BBS
fi

summary cli

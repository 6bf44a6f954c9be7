#!/bin/sh
# End-to-end tests: run userlist in a scratch folder and compare standard
# output, standard error and exit status byte for byte with what is expected.
#
#	cli.sh USERLIST MKUSERBBS SOURCE_DIR [HOLDFILE NOSTD]
#
# USERLIST_SANITIZED=1 says the build has sanitizers, which need more address
# space than a memory limit allows. On Windows (a USERLIST that ends in .exe,
# run under wine) lines end in CR LF, cases that need a facility of Unix are
# skipped, HOLDFILE is the helper that holds the user file open and NOSTD the
# one that starts a program without standard handles.
. "$(dirname "$0")/lib.sh"
holdfile=${4-} nostd=${5-}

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
cmp -s got.out "$src/examples/USER.BBS" && pass || fail "examples/USER.BBS is stale"

# The generator's bytes are the same on every system: its records are
# binary, whatever the platform's line end.
start "generator writes the same bytes everywhere"
mkuserbbs -n 1000 -c 12 -t 17 | sha256sum >got.sum
echo "75744aa5beb9ff21fb662bb44aed29a46d0d4d8e325fcb351898e24989699f30  -" >want.sum
cmp -s got.sum want.sum && pass || fail "the generator's bytes differ"

start "200 records"
mkuserbbs -n 200 >USER.BBS
lines 200 >want.out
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
# Every letter, in either case, against the example, which has users of
# every level, and the users of no letter, whom only "everyone" lists.
for arg in d L n W p F e C a - s H t dog; do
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
expect 0 out

# Root may write any file, so the tool runs as an unprivileged user; under
# wine with a prefix of its own, which wine requires to be the user's.
start "user file that may be read but not written"
cp "$src/examples/USER.BBS" . && chmod 444 USER.BBS
open_error
if ! as_other; then
	lack "$other_lacks"
elif ! other_enters "$dir"; then
	lack "$other_lacks"
else
	as_user=${as_other:+$as_other env}
	if [ -n "$as_other" ] && [ $windows = no ]; then
		# A wrapper (valgrind) keeps its own files in TMPDIR, which that
		# user may not write.
		mkdir tmp && chown 65534:65534 tmp
		as_user="$as_user TMPDIR=$dir/tmp"
	elif [ -n "$as_other" ]; then
		# No wrapper runs under wine, which runs without TMPDIR (the
		# toolchain file says why).
		mkdir home && chown 65534:65534 home
		as_user="$as_user -u TMPDIR HOME=$dir/home WINEPREFIX=$dir/home/wine"
		$as_user wineboot --init >/dev/null 2>&1
		# Wine shows the file's missing write bits as its read-only
		# attribute, a letter among those before the file's path.
		$as_user $wrap "C:\\windows\\system32\\attrib.exe" USER.BBS 2>/dev/null |
			sed 's/[A-Za-z]:\\.*//' | grep -q R || fail "wine does not show USER.BBS as read-only"
	fi
	# The test means nothing unless the user really may not write the file.
	if $as_user sh -c 'test -r USER.BBS && ! test -w USER.BBS'; then
		$as_user $wrap "$userlist" >got.out 2>got.err </dev/null
		status=$?
		expect 1
	else
		fail "cannot run as a user who may not write USER.BBS"
	fi
	[ $windows = no ] || [ -z "$as_other" ] || forget_prefix "$dir/home/wine" $as_user
fi

# A closed standard stream must never become the user file. Under wine a
# descriptor that the shell closed may hold one of wine's own, which the
# program cannot tell from a stream; there the runs started without standard
# handles, at the end, stand for these.
shell_closes() {
	[ $windows = no ] || { skip "wine may put a descriptor of its own in its place"; return 1; }
}
start "standard output closed"
if shell_closes; then
	cp "$src/examples/USER.BBS" . && cp USER.BBS before
	$wrap "$userlist" >&- 2>got.err
	status=$?
	write_error
	expect 1 err
	cmp -s USER.BBS before || fail "USER.BBS was changed"
fi

start "standard error closed"
if shell_closes; then
	cp "$src/examples/USER.BBS" . && cp USER.BBS before && cp "$listing" want.out
	$wrap "$userlist" >got.out 2>&-
	status=$?
	expect 0 out
	cmp -s USER.BBS before || fail "USER.BBS was changed"
fi

start "standard input closed"
if shell_closes; then
	cp "$src/examples/USER.BBS" . && cp USER.BBS before && cp "$listing" want.out
	$wrap "$userlist" >got.out 2>got.err <&-
	status=$?
	end
	expect 0
	cmp -s USER.BBS before || fail "USER.BBS was changed"
fi

# A root without /dev, as a chroot or container may be. With every stream
# open no stand-in is needed, and the file is listed; with one closed none
# can be had, which is reported as the null device's, and the user file is
# not opened. Hiding /dev takes a mount namespace, so root only.
# no_dev NAME REDIRECTION: the case, want.out and want.err made by the caller.
no_dev() {
	$limit unshare -m sh -c 'mount --bind empty /dev && exec "$@" '"$1" sh $emulator "$userlist" \
		>got.out 2>got.err </dev/null
	status=$?
}
start "no /dev, every stream open"
if [ $windows = yes ]; then
	skip "hiding the null device takes a mount namespace of Linux"
elif can_unshare; then
	cp "$src/examples/USER.BBS" . && cp USER.BBS before && mkdir empty && cp "$listing" want.out
	end
	no_dev ""
	expect 0
	cmp -s USER.BBS before || fail "USER.BBS was changed"
fi
start "no /dev, standard output closed"
if [ $windows = yes ]; then
	skip "hiding the null device takes a mount namespace of Linux"
elif can_unshare; then
	cp "$src/examples/USER.BBS" . && cp USER.BBS before && mkdir empty
	null_error
	no_dev ">&-"
	expect 1 err
	cmp -s USER.BBS before || fail "USER.BBS was changed"
fi

# With four descriptors at most, the three streams and the user file: the
# guard's own look at the null device must leave the fourth free. The
# emulator and a wrapper need descriptors of their own.
start "four descriptors at most"
if ! unix_only "ulimit -n"; then
	:
elif [ -n "$wrapper" ]; then
	skip "${wrapper%% *} needs descriptors of its own"
else
	cp "$src/examples/USER.BBS" . && cp "$listing" want.out
	end
	# Descriptors that the test's caller left open are closed first; the
	# shell's own redirections would need descriptors past the limit.
	$limit sh -c 'for fd in 3 4 5 6 7 8 9; do eval "exec $fd>&-"; done
		ulimit -n 4 && exec "$0"' "$userlist" >got.out 2>got.err </dev/null
	status=$?
	expect 0
fi

# Standard input closed, and a null device that this user may not write,
# a file of mode 0444 bound over it: the stand-in cannot be had, so the
# user file is not opened. A mount namespace, root, and an unprivileged user
# for the run, as root writes any file.
start "closed standard input, null device not writable"
if [ $windows = yes ]; then
	skip "a null device of one's own takes a mount namespace of Linux"
elif ! as_other; then
	lack "$other_lacks"
elif can_unshare; then
	cp "$src/examples/USER.BBS" . && cp USER.BBS before
	: >null && chmod 444 null && chmod 666 USER.BBS
	$limit unshare -m sh -c 'mount --bind null /dev/null &&
		exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@" <&-' sh \
		$emulator "$userlist" >got.out 2>got.err
	status=$?
	null_error
	expect 1
	cmp -s USER.BBS before || fail "USER.BBS was changed"
fi

# A write that fails ends the run at once: the second user file never
# ends, so a scan that went on reading after the failure would never stop.
start "standard output full"
if unix_only "/dev/full and /dev/zero"; then
	for file in "$src/examples/USER.BBS" /dev/zero; do
		ln -sf "$file" USER.BBS
		: >want.err
		$wrap "$userlist" >/dev/full 2>got.err </dev/null
		status=$?
		write_error
		expect 1 err
	done
fi

# A caller that ignores SIGPIPE, as many start their children, sees the
# closed pipe as a failed write, which ends the run the same way.
start "pipe closed early, SIGPIPE ignored"
if unix_only "/dev/zero and SIGPIPE"; then
	ln -s /dev/zero USER.BBS
	for i in 1 2 3 4 5 6 7 8 9 10; do printf 'D%61s\n' ''; done >want.out
	{ env --ignore-signal=PIPE $wrap "$userlist" 2>got.err </dev/null
		echo $? >status.txt; } | head -c 630 >got.out
	status=$(cat status.txt)
	write_error
	expect 1
fi

# The same on Windows: wine gives the program a write that fails, where
# Unix would stop it with SIGPIPE, as a Windows reader that goes away
# (userlist | more, quit early) does. A sparse user file of 100 GiB stands
# for one that never ends, which only a run that stops at the failed write
# gets through in time.
start "standard output full, on Windows"
if [ $windows = no ]; then
	skip "the Unix runs above show it"
else
	cp "$src/examples/USER.BBS" .
	$wrap "$userlist" >/dev/full 2>got.err </dev/null
	status=$?
	write_error
	expect 1 err
	rm USER.BBS && truncate -s 100G USER.BBS && : >want.err
	$wrap "$userlist" >/dev/full 2>got.err </dev/null
	status=$?
	write_error
	expect 1 err
fi

start "reader gone early, on Windows"
if [ $windows = no ]; then
	skip "the Unix runs above show it"
else
	truncate -s 100G USER.BBS
	for i in 1 2 3 4 5 6 7 8 9 10; do printf 'D%61s\n' ''; done >want.out
	{ $wrap "$userlist" 2>got.err </dev/null
		echo $? >status.txt; } | head -c $((10 * 64)) >got.out
	status=$(cat status.txt)
	write_error
	expect 1
fi

start "standard output and error closed"
if shell_closes; then
	cp "$src/examples/USER.BBS" . && cp USER.BBS before
	$wrap "$userlist" >&- 2>&-
	status=$?
	expect 1 none
	cmp -s USER.BBS before || fail "USER.BBS was changed"
fi

start "user file is a folder"
mkdir USER.BBS
open_error
run
expect 1

# A named pipe is turned away at once, and never opened: a writer that
# waits for a reader is still waiting afterwards.
start "user file that is a named pipe"
if unix_only "a named pipe among files"; then
	mkfifo USER.BBS
	sh -c 'echo board >USER.BBS' &
	writer=$!
	open_error
	$wrap "$userlist" >got.out 2>got.err </dev/null
	status=$?
	expect 1
	if kill -0 $writer 2>/dev/null; then
		cat USER.BBS >/dev/null
	else
		fail "the pipe was opened"
	fi
	wait $writer
fi

# A pipe put in the file's place between the check of the name and the open
# is turned away after the open too. A helper loaded into the tool makes the
# check see a regular file; had the pipe been read, the tool would wait on
# it for ever, as it holds the pipe's other end itself.
start "user file replaced by a named pipe after the check"
if [ "${USERLIST_STATIC-}" = 1 ]; then
	skip "a static binary loads no helper"
elif unix_only "a named pipe among files"; then
	mkfifo USER.BBS
	open_error
	if [ -n "$emulator" ]; then
		preload="QEMU_SET_ENV=LD_PRELOAD=$USERLIST_STAT_LIE"
	else
		preload="LD_PRELOAD=$USERLIST_STAT_LIE"
	fi
	env "$preload" ASAN_OPTIONS=verify_asan_link_order=0 \
		$wrap "$userlist" >got.out 2>got.err </dev/null
	status=$?
	expect 1
	[ -f USER.BBS.lied ] || fail "the helper did not hide the pipe"
fi

start "user file that is /dev/null"
if unix_only "/dev/null"; then
	ln -s /dev/null USER.BBS
	end
	run
	expect 0
fi

start "user file that is /dev/zero"
if unix_only "/dev/zero"; then
	ln -s /dev/zero USER.BBS
	for i in 1 2 3 4 5 6 7 8 9 10; do printf 'D%61s\n' ''; done >want.out
	# Ended by the closed pipe, as any writer is, even where the caller
	# ignores SIGPIPE: killed by the signal, status 128 + 13.
	{ env --default-signal=PIPE $wrap "$userlist" 2>got.err </dev/null
		echo $? >status.txt; } | head -c 630 >got.out
	status=$(cat status.txt)
	: >want.err
	expect 141
fi

start "user file that is a link to a regular file"
ln -s "$src/examples/USER.BBS" USER.BBS && cp "$listing" want.out
end
run
expect 0

start "user file whose first read fails"
if unix_only "/proc/self/mem"; then
	ln -s /proc/self/mem USER.BBS
	read_error 1
	run
	expect 1
fi

# On a terminal every line is out before a message that follows it; in
# the C locale the names' high bytes show as "?".
start "terminal"
if unix_only "a pseudo-terminal" && has_pty; then
	cp "$src/examples/USER.BBS" .
	script -qec "$wrap $userlist" /dev/null </dev/null >tty.out 2>&1
	status=$?
	tr -d '\r' <tty.out >got.out
	{ tr '\200-\377' '?' <"$listing"; printf 'End of input.\n'; } >want.out
	expect 0 out
fi

# Texts that would drive a terminal are shown with "?" for each control
# byte there, and in the C locale for each byte from 0x80 up, and copied
# unchanged into a file.
controls() {
	record '\033]0;owned\007\033[2J' 'Line\rBreak\nHere' '\177\200\351\377x'
	record 'Bell\007\010\011Tab' '\033[1A\033[2KForged' 'caf\351 \302\240'
}
marked() {
	printf 'W ?]0;owned??[2J       Line?Break?Here          ????x         \n'
	printf 'W Bell???Tab           ?[1A?[2KForged           caf? ??       \n'
}
# unmarked NL: the lines as the file has them, each ended by NL.
unmarked() {
	printf "W \033]0;owned\007\033[2J       Line\rBreak\nHere          \177\200\351\377x         $1"
	printf "W Bell\007\010\011Tab           \033[1A\033[2KForged           caf\351 \302\240       $1"
}
# The marks follow standard output alone: shown with standard input and
# error on the terminal too, or elsewhere; never put into a file.
start "control bytes on a terminal"
controls >USER.BBS
if unix_only "a pseudo-terminal" && has_pty; then
	{ marked && printf 'End of input.\n'; } >want.out
	script -qec "$wrap $userlist" /dev/null </dev/null >tty.out 2>&1
	status=$?
	sed 's/\r$//' <tty.out >got.out
	expect 0 out

	marked >want.out
	: >want.err && end
	script -qec "$wrap $userlist </dev/null 2>got.err" /dev/null </dev/null >tty.out 2>&1
	status=$?
	sed 's/\r$//' <tty.out >got.out
	expect 0

	unmarked '\n' >want.out
	: >want.err
	script -qec "$wrap $userlist >got.out" /dev/null </dev/null >tty.out 2>&1
	status=$?
	tr -d '\r' <tty.out >got.err
	end
	raw=1
	expect 0
	raw=
fi
# console ARGS [ENV...]: the tool on the Windows console, with ARGS and the
# environment ENV, the screen that wine draws in screen.out.
console() {
	args=$1
	shift
	script -qec "env $* $wrap $userlist $args" /dev/null </dev/null >tty.out 2>&1
	status=$?
	python3 "$src/tests/screen.py" <tty.out >screen.out
}
# Under wine, script gives the program a console, which wine draws on the
# pseudo-terminal with screen sequences of its own: the screen they draw is
# compared, its lines' trailing spaces cut. The texts are ASCII, as wine
# shows the other bytes in its console's code page.
start "control bytes on the Windows console"
if [ $windows = no ]; then
	skip "the console is Windows's; a Unix terminal is tested above"
elif has_pty && has_python; then
	{
		record '\033]0;owned\007\033[2J' 'Line\rBreak\nHere' '\177x'
		record 'Bell\007\010\011Tab' '\033[1A\033[2KForged' 'plain'
	} >USER.BBS
	shown='W ?]0;owned??[2J       Line?Break?Here          ?x\nW Bell???Tab           ?[1A?[2KForged           plain\n'
	raw=1
	printf "${shown}End of input.\n" >want.out
	console ""
	mv screen.out got.out
	expect 0 out
	# raw gives the console the bytes, but never its control codes.
	console "" USERLIST_CODEPAGE=raw
	mv screen.out got.out
	expect 0 out
	# The marks follow standard output alone.
	printf "$shown" >want.out
	printf 'End of input.\r\n' >want.err
	console "2>got.err"
	mv screen.out got.out
	expect 0
	{
		printf 'W \033]0;owned\007\033[2J       Line\rBreak\nHere          \177x            \r\n'
		printf 'W Bell\007\010\011Tab           \033[1A\033[2KForged           plain         \r\n'
	} >want.out
	printf 'End of input.\n' >want.err
	console ">got.out"
	mv screen.out got.err
	expect 0
	raw=
fi
# The generator writes binary records, which it refuses to put on a
# terminal or a console.
start "generator on a terminal"
if has_pty && has_python; then
	printf 'mkuserbbs: will not write records to a terminal: mkuserbbs > USER.BBS\n' >want.out
	script -qec "$limit $emulator $mkuserbbs_bin" /dev/null </dev/null >tty.out 2>&1
	status=$?
	python3 "$src/tests/screen.py" <tty.out >got.out
	raw=1
	expect 2 out
	raw=
fi

# A user file cut short on a full disk is a failure, whether the records
# fail in a block of their own or only at the close.
start "generator on a full disk"
if unix_only "/dev/full"; then
	for n in 2 100000; do
		printf 'mkuserbbs: cannot write standard output: No space left on device\n' >want.err
		$limit $emulator "$mkuserbbs_bin" -n $n >/dev/full 2>got.err
		status=$?
		expect 1 err
	done
fi

# A drive that fills while the generator writes: the file is left short,
# and the failure is reported, not a status 0. A small file system of its
# own in a mount namespace, on Windows too, whose C library gives its own
# reason for the failure (under wine, "Bad file descriptor").
start "generator on a full drive"
if can_unshare; then
	mkdir drive
	$limit unshare -m sh -c 'mount -t tmpfs -o size=16k tmpfs drive &&
		exec "$@" -n 100000 >drive/USER.BBS' sh $emulator "$mkuserbbs_bin" 2>got.err
	status=$?
	if [ "$status" != 1 ]; then
		fail "exit status $status, not 1"
	elif ! grep -q '^mkuserbbs: cannot write standard output: ' got.err; then
		fail "no report of the failed write"
		od -c got.err | head -5
	else
		pass
	fi
fi

# In a file the bytes stay as they are, a line feed or carriage return in
# a name too, on Windows as well; only the line end is the platform's.
start "control bytes in a file"
controls >USER.BBS
[ $windows = yes ] && nl='\r\n' || nl='\n'
unmarked "$nl" >want.out
printf "End of input.$nl" >want.err
run
raw=1
expect 0
raw=

# Names in the board's DOS code page. highs: a user file whose three texts
# hold, over ten records of fourteen bytes each, every byte from 0x80 to 0xFF
# in each column; high_lines: its listing as the file has it.
high_text() {
	i=0
	while [ $i -lt 14 ] && [ $((128 + 14 * $1 + i)) -le 255 ]; do
		printf '\\%o' $((128 + 14 * $1 + i))
		i=$((i + 1))
	done
}
highs() {
	for k in 0 1 2 3 4 5 6 7 8 9; do
		t=$(high_text $k)
		record "$t" "$t" "$t"
	done
}
high_lines() {
	for k in 0 1 2 3 4 5 6 7 8 9; do
		t=$(printf "$(high_text $k)")
		printf "W %-20s %-24s %-14s$1" "$t" "$t" "$t"
	done
}
# on_tty ENV...: the tool on a pseudo-terminal with the environment ENV,
# what the terminal shows in got.out.
on_tty() {
	script -qec "env $* $wrap $userlist" /dev/null </dev/null >tty.out 2>&1
	status=$?
	tr -d '\r' <tty.out >got.out
}
# On a UTF-8 terminal each high byte shows as its character in the code page
# that USERLIST_CODEPAGE names (437 unless it names another), as iconv has it,
# and each line is 62 characters wide.
start "code pages on a UTF-8 terminal"
if unix_only "a pseudo-terminal" && has_pty; then
	highs >USER.BBS
	for cp in "" 437 cp850 CP852 866 Cp437; do
		page=${cp#[cC][pP]}
		{ high_lines '\n' | iconv -f "CP${page:-437}" -t UTF-8 && printf 'End of input.\n'; } >want.out
		on_tty LC_ALL=C.UTF-8 USERLIST_CODEPAGE=$cp
		expect 0 out
	done
	on_tty LANG=C.UTF-8 LC_ALL= LC_CTYPE=
	if has_python; then
		python3 -c 'import sys; lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
sys.exit(any(len(line) != 62 for line in lines[:-1]) or len(lines) != 11)' got.out ||
			fail "lines are not 62 characters wide"
	fi
fi
# A terminal that is not UTF-8 gets "?" for each byte from 0x80 up, which
# it could take for a control code; USERLIST_CODEPAGE=raw gives any
# terminal the bytes, for one that shows the board's code page itself.
start "code pages: high bytes on other terminals"
if unix_only "a pseudo-terminal" && has_pty; then
	highs >USER.BBS
	{ high_lines '\n' | tr '\200-\377' '?' && printf 'End of input.\n'; } >want.out
	on_tty LC_ALL=C
	expect 0 out
	on_tty LC_ALL=POSIX USERLIST_CODEPAGE=850
	expect 0 out
	on_tty LC_ALL= LC_CTYPE=C LANG=C.UTF-8
	expect 0 out
	{ high_lines '\n' && printf 'End of input.\n'; } >want.out
	on_tty LC_ALL=C.UTF-8 USERLIST_CODEPAGE=raw
	expect 0 out
	on_tty LC_ALL=C USERLIST_CODEPAGE=RAW
	expect 0 out
fi
start "code pages: bytes unchanged in a file and a pipe"
highs >USER.BBS
[ $windows = yes ] && nl='\r\n' || nl='\n'
high_lines "$nl" >want.out
printf "End of input.$nl" >want.err
raw=1
LC_ALL=C.UTF-8 USERLIST_CODEPAGE=850 run
expect 0
LC_ALL=C.UTF-8 $wrap "$userlist" 2>got.err </dev/null | cat >got.out
status=$?
expect 0
raw=

# A code page that is not one of the four, or not raw, is refused before the
# user file is opened, terminal or not: there is none here, which would be
# status 1; and with one, nothing is listed and the file stays as it was.
start "code pages: a bad setting"
refused() {
	printf 'userlist: USERLIST_CODEPAGE=%s: not a code page; see CODE PAGES in the manual\n' "$1" >want.err
	USERLIST_CODEPAGE=$1 run
	expect 2
}
for value in 1252 cp1252 utf-8 ' 437' 437x cp; do
	rm -f USER.BBS
	refused "$value"
	highs >USER.BBS && cp USER.BBS before
	refused "$value"
	cmp -s USER.BBS before || fail "USER.BBS was changed"
done

# The Windows console is given the characters of the code page, whatever
# its own: in 850 the high bytes differ from those of 437, wine's default.
start "code pages on the Windows console"
if [ $windows = no ]; then
	skip "the console is Windows's; a Unix terminal is tested above"
elif has_pty && has_python; then
	highs >USER.BBS
	{ high_lines '\n' | iconv -f CP850 -t UTF-8 | sed 's/ *$//' && printf 'End of input.\n'; } >want.out
	console "" LC_ALL= LANG=C.UTF-8 USERLIST_CODEPAGE=850
	mv screen.out got.out
	raw=1
	expect 0 out
	# The characters go to the console of standard output, with standard
	# error elsewhere.
	high_lines '\n' | iconv -f CP850 -t UTF-8 | sed 's/ *$//' >want.out
	printf 'End of input.\r\n' >want.err
	console "2>got.err" LC_ALL= LANG=C.UTF-8 USERLIST_CODEPAGE=850
	mv screen.out got.out
	expect 0
	: >want.err
	# raw gives the console the bytes themselves, which it shows in its
	# own code page, 437 under wine here.
	{ high_lines '\n' | iconv -f CP437 -t UTF-8 | sed 's/ *$//' && printf 'End of input.\n'; } >want.out
	console "" LC_ALL= LANG=C.UTF-8 USERLIST_CODEPAGE=raw
	mv screen.out got.out
	expect 0 out
	raw=
fi

# The console is given a chunk's lines, up to 100 of them, in pieces of
# 4,096 bytes of UTF-8 cut between characters. Plain users, 64 bytes a
# line, fill each chunk up to: a block one byte short of a piece (20 and 11
# box-drawing characters of three bytes and an e acute of two in the last
# line), one byte over it (an e acute), 4,096 plain bytes and then high
# ones, and an e acute that would straddle byte 4,096.
plain() {
	i=1
	while [ $i -le "$1" ]; do
		record "User $i" "Town $i" "$i"
		printf 'W %-20s %-24s %-14s\n' "User $i" "Town $i" "$i" >&3
		i=$((i + 1))
	done
}
# last NAME FROM PHONE: the chunk's last user, in code page 437's bytes.
last() {
	record "$1" "$2" "$3"
	printf "W %-20s %-24s %-14s\n" "$(printf "$1")" "$(printf "$2")" "$(printf "$3")" >&3
}
start "chunks past a piece of the Windows console"
if [ $windows = no ]; then
	skip "the console is Windows's; a Unix terminal is tested above"
elif has_pty && has_python; then
	box() { printf '\\304%.0s' $(seq "$1"); }
	raw=1
	for block in short over high straddle; do
		case $block in
		short) { plain 62 && last "$(box 20)" "$(box 11)\\202" 'x'; } ;;
		over) { plain 63 && last 'Caf\202' 'Town' 'x'; } ;;
		high) { plain 64 && last 'J\201rgen M\201ller' 'Z\201rich' 'x'; } ;;
		straddle) { plain 63 && last "$(box 20)" '\202t\202' 'x'; } ;;
		esac >USER.BBS 3>lines.437
		{ iconv -f CP437 -t UTF-8 lines.437 | sed 's/ *$//' && printf 'End of input.\n'; } >want.out
		console "" LC_ALL= LANG=C.UTF-8
		mv screen.out got.out
		expect 0 out
	done
	raw=
fi

# Offsets past 2^31 and 2^32, which a 32-bit system reaches only with
# 64-bit file offsets: a sparse file of zeros, which are users of level 0,
# with one user of level 3 past each.
start "sparse user file over 4 GiB"
mkuserbbs -n 1 >USER.BBS
far USER.BBS $(((1 << 31) / 180 + 1))
far USER.BBS $(((1 << 32) / 180 + 1))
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
if ! unix_only "ulimit -v"; then
	:
elif [ -n "$wrapper" ] && [ "$wrapper" != "$emulator" ]; then
	skip "$wrapper needs more address space than the limit"
elif [ "${USERLIST_SANITIZED-}" = 1 ]; then
	skip "the sanitizers need more address space than the limit"
elif [ $native = no ]; then
	skip "the emulator needs more address space than the limit"
else
	mkuserbbs -n 1000000 >USER.BBS
	{ $limit sh -c 'ulimit -v 8192 && exec "$0" 2>got.err' "$userlist"; echo $? >status.txt; } | wc -c | tr -d ' ' >got.out
	status=$(cat status.txt)
	echo 63000000 >want.out
	end
	expect 0
	rm -f USER.BBS
fi

# On Windows the board holds USER.BBS open while it runs: the open is
# refused while the board lets no other program write it, and granted when
# it lets others read and write.
held() {
	start "user file held open by the board, sharing $1"
	if [ $windows = no ]; then
		skip "sharing modes of open files are Windows's"
		return
	fi
	cp "$src/examples/USER.BBS" . && cp USER.BBS before
	$wrap "$holdfile" USER.BBS "$1" release >held.out 2>&1 &
	holder=$!
	for _ in $(seq 100); do
		grep -q held held.out && break
		sleep 0.1
	done
	if grep -q held held.out; then
		if [ "$2" = 1 ]; then open_error; else cp "$listing" want.out && end; fi
		run
		: >release
		wait $holder
		expect "$2"
		cmp -s USER.BBS before || fail "USER.BBS was changed"
	else
		: >release
		wait $holder
		fail "the file could not be held: $(cat held.out)"
	fi
}
held none 1
held read 1
held readwrite 0

# A Windows program may be started with no standard handle at all, which a
# shell's closed stream is not under wine. The C library then keeps
# descriptors 0 to 2 as in use, with no handle behind them, so the user file
# never takes one; writes to a missing one fail.
without() {
	start "started without standard $1"
	if [ $windows = no ]; then
		skip "starting a program without standard handles is Windows's"
		return
	fi
	cp "$src/examples/USER.BBS" "$userlist" . && cp USER.BBS before
	case $1 in *out*) ;; *) cp "$listing" want.out ;; esac
	case $1 in
	*err*) ;;
	*out*) write_error ;;
	*) end ;;
	esac
	$wrap "$nostd" "$1" "$(basename "$userlist")" >got.out 2>got.err </dev/null
	status=$?
	expect "$2"
	cmp -s USER.BBS before || fail "USER.BBS was changed"
}
without in 0
without out 1
without err 0
without outerr 1

# The guard on Windows: a parent that hands down the C library's table of
# descriptors full leaves no room for a stand-in, so the user file is not
# opened; with one descriptor free, 3 or the last, the guard's look at the
# null device leaves it to the user file. Wine backs each of the table's
# 2,048 handles with a descriptor of its own, more than the 1,024 that a
# login gets by default: the case raises its soft limit to the hard one,
# as does the wine server's start, and lacks the room where that is less.
need_fds=2100
handed_down() {
	start "descriptors handed down: $1"
	if [ $windows = no ]; then
		skip "the C library's table handed down to a child is Windows's"
		return
	fi
	hard=$(ulimit -Hn)
	if [ "$hard" != unlimited ] && [ "$hard" -lt $need_fds ]; then
		lack "room for $need_fds descriptors (ulimit -Hn is $hard)"
		return
	fi
	cp "$src/examples/USER.BBS" "$userlist" .
	if [ "$2" = 1 ]; then open_error; else cp "$listing" want.out && end; fi
	(ulimit -Sn "$hard" && exec $wrap "$nostd" "$1" "$(basename "$userlist")") >got.out 2>got.err </dev/null
	status=$?
	expect "$2"
}
handed_down full 1
handed_down free3 0
handed_down freelast 0

# Every stream open, and a null device that cannot be opened: under wine, a
# socket bound over /dev/null in a mount namespace. Nothing needs a
# stand-in, so the file is listed. Wine's server opens NUL, so the prefix
# is one of the case's own, whose server starts in the namespace.
start "null device that cannot be opened, on Windows"
if [ $windows = no ]; then
	skip "the null device of Linux is hidden above"
elif can_unshare && has_python; then
	python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$dir/null"
	cp "$src/examples/USER.BBS" . && cp "$listing" want.out
	end
	WINEPREFIX=$dir/wine env -u TMPDIR wineboot --init >/dev/null 2>&1
	WINEPREFIX=$dir/wine env -u TMPDIR wineserver -w
	WINEPREFIX=$dir/wine unshare -m sh -c 'mount --bind "$0" /dev/null && exec "$@"' "$dir/null" \
		$wrap "$userlist" >got.out 2>got.err </dev/null
	status=$?
	forget_prefix "$dir/wine"
	expect 0
fi

summary cli

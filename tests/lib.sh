# What the end-to-end scripts share: a scratch folder for each case, runs of
# the tool with their results in files, and byte-for-byte comparisons.
#
# Sourced with $1 the tool, $2 the generator and $3 the source folder.
# USERLIST_EMULATOR, when set, is the emulator of a cross build, which runs
# both; USERLIST_WRAP is a command that each run of userlist goes through
# instead (valgrind, say, with --log-fd=9), on a binary that runs here.
set -u
# The C locale, unless a case sets another: a UTF-8 one changes what a
# terminal shows.
export LC_ALL=C
emulator=${USERLIST_EMULATOR-}
wrap=${USERLIST_WRAP-$emulator}
# The wrapper's own reports go to descriptor 9, the script's standard error,
# so that runs with standard error closed or redirected stay as they are.
exec 9>&2
abs() { (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")"); }
userlist=$(abs "$1") mkuserbbs_bin=$(abs "$2") src=$(cd "$3" && pwd)
listing=$src/examples/listing.txt

top=$(mktemp -d) || exit 1
trap 'cleanup' EXIT
cleanup() { rm -rf "$top"; }
chmod 755 "$top"
case $userlist in *.exe) windows=yes ;; *) windows=no ;; esac
# A copy that any user may run, wherever the build lies.
cp "$userlist" "$top/" && chmod 755 "$top/$(basename "$userlist")"
userlist=$top/$(basename "$userlist")
passed=0 failed=0 skipped=0

mkuserbbs() { $emulator "$mkuserbbs_bin" "$@"; }

# lack_all WHAT: this machine cannot give WHAT, which the whole script
# needs: skipped, or a failure where USERLIST_NEED_ALL=1 says that every
# facility must be there, as in CI.
lack_all() {
	sh "$src/tests/lacks.sh" "$1"
	exit
}

# Whether the tool runs here without the emulator, as a 32-bit x86 build
# does on x86-64: then it gives the open report of a folder without a user file.
(cd "$top" && "$userlist" </dev/null >/dev/null 2>&1)
[ $? = 1 ] && native=yes || native=no
# A wrapper must run the tool as it is: valgrind runs no binary of another
# machine, nor a 32-bit one without the debugging symbols of its C library.
if [ -n "${USERLIST_WRAP-}" ]; then
	command -v "${USERLIST_WRAP%% *}" >/dev/null || lack_all "${USERLIST_WRAP%% *}"
	(cd "$top" && $wrap "$userlist" </dev/null >/dev/null 2>wrap.err 9>&2)
	if [ $? != 1 ] || [ "$(cat "$top/wrap.err")" != "$(printf '\nFile I/O Error!\n\tError opening USER.BBS')" ]; then
		echo "skipped: ${USERLIST_WRAP%% *} cannot run this binary here:"
		grep -m 3 . "$top/wrap.err"
		exit 77
	fi
	rm -f "$top/wrap.err"
fi

fail() {
	echo "FAIL: $name: $*"
	failed=$((failed + 1))
}

skip() {
	echo "skipped: $name: $*"
	skipped=$((skipped + 1))
}

# unix_only WHAT: false, and the case skipped, on Windows, which lacks WHAT.
unix_only() {
	[ $windows = no ] || { skip "needs $1, which Windows does not have"; return 1; }
}

# lack WHAT: the case skipped, as this machine cannot give WHAT, or a
# failure where USERLIST_NEED_ALL=1.
lack() {
	if [ "${USERLIST_NEED_ALL-}" = 1 ]; then
		fail "this machine lacks $1 (USERLIST_NEED_ALL=1)"
	else
		skip "this machine lacks $1"
	fi
}


# has_pty: whether script(1) can give the tool a pseudo-terminal here.
has_pty() {
	script -qec true /dev/null </dev/null >/dev/null 2>&1 ||
		{ lack "a pseudo-terminal (script cannot open one)"; return 1; }
}

# can_unshare: whether a case may mount what it needs in a mount namespace
# of its own, which takes root.
can_unshare() {
	[ "$(id -u)" = 0 ] && command -v unshare >/dev/null && unshare -m true 2>/dev/null
}

# has_python: whether python3 is on the PATH, for what a case draws or counts.
has_python() {
	command -v python3 >/dev/null || { lack "python3"; return 1; }
}

# start NAME: a new scratch folder, the current one for what follows.
start() {
	name=$1
	dir=$top/case.$passed.$failed.$skipped
	rm -rf "$dir" && mkdir "$dir" && chmod 755 "$dir" && cd "$dir" || exit 1
	: >want.out
	: >want.err
}

# expect STATUS: compare the last run's results with want.out and want.err,
# whose lines end as the platform's do unless raw=1 says they are as meant.
expect() {
	if [ $windows = yes ] && [ "${raw-}" != 1 ]; then
		sed 's/$/\r/' want.out >want.crlf && mv want.crlf want.out
		sed 's/$/\r/' want.err >want.crlf && mv want.crlf want.err
	fi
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

open_error() {
	printf '\nFile I/O Error!\n\tError opening USER.BBS\n' >>want.err
}

write_error() {
	printf '\nFile I/O Error!\n\tError writing standard output\n' >>want.err
}

read_error() {
	printf '\nFile I/O Error!\n\tError reading USER.BBS (%s)\n' "$1" >>want.err
}

# field TEXT WIDTH: TEXT, with printf's escapes, cut or filled with NULs to WIDTH bytes.
field() { { printf "$1"; head -c "$2" /dev/zero; } | head -c "$2"; }
# record NAME FROM PHONE: a record of 180 bytes, of level 3.
record() { field "$1" 36; field "$2" 57; field "$3" 47; printf '\003'; head -c 39 /dev/zero; }

# far FILE AT: a user of level 3 as record AT (from 0) of FILE, a file of
# 180-byte records, and the user's line at the end of want.out.
far() {
	record "Record $(($2 + 1))" 'Far Away' "$(($2 * 180))" |
		dd of="$1" bs=180 seek="$2" conv=notrunc status=none
	printf 'W %-20s %-24s %-14s\n' "Record $(($2 + 1))" 'Far Away' "$(($2 * 180))" >>want.out
}

# lines N: the listing of a file of N records from the generator, whose
# users are the example users over and over.
lines() {
	awk -v n="$1" '{ line[NR] = $0 } END { for (i = 0; i < n; i++) print line[i % NR + 1] }' "$listing"
}

# summary SCRIPT: the closing line, and the script's status.
summary() {
	echo "$1: $passed passed, $failed failed, $skipped skipped"
	[ "$failed" = 0 ]
}

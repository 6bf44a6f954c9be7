# What the end-to-end scripts share: a scratch folder for each case, runs of
# the tool with their results in files, and byte-for-byte comparisons.
#
# Sourced with $1 the tool, $2 the generator and $3 the source folder.
# USERLIST_EMULATOR, when set, is the emulator of a cross build, which runs
# both; USERLIST_WRAP is a command that each run of userlist goes through
# instead (valgrind, say, with --log-fd=9), on a binary that runs here.
set -u
# The script marked as the run's own, with what it starts (scratch.sh).
. "$(dirname "$0")/scratch.sh"
scratch_mark "$@"
# What the tool and its helpers see is the script's, not its caller's: the
# C locale unless a case sets another, as a UTF-8 one changes what a
# terminal shows; no code page setting unless a case sets one; and a plain
# sh with no startup files for the commands that script(1) runs through
# $SHELL.
export LC_ALL=C SHELL=/bin/sh
unset USERLIST_CODEPAGE ENV BASH_ENV
emulator=${USERLIST_EMULATOR-}
wrapper=${USERLIST_WRAP-$emulator}
# Every run of the tool has a time limit, so that one that hangs fails its
# case by name, never the whole script at ctest's timeout: two minutes,
# far more than the longest run takes (a sparse file of 4 GiB, whose first
# read takes the kernel 8 s here, 11 s under valgrind), five with a wrapper
# or an emulator, or USERLIST_RUN_LIMIT seconds. A run still there 10 s past it is killed, and
# with it everything it started in its process group: wine's programs and
# valgrind's too. That group is its own, which Ctrl-C does not reach: an
# outer timeout without a limit, in the script's group, passes it on, and
# the script, which waits for the run to end, ends then, not at the limit.
# $wrap is what each run goes through: the limit, then the wrapper.
if [ -n "${USERLIST_RUN_LIMIT-}" ]; then
	lib_limit=$USERLIST_RUN_LIMIT
elif [ -n "$wrapper" ]; then
	lib_limit=300
else
	lib_limit=120
fi
limit="timeout --foreground 0 timeout -k 10 $lib_limit"
wrap="$limit $wrapper"
# The wrapper's own reports go to descriptor 9, the script's standard error,
# so that runs with standard error closed or redirected stay as they are.
exec 9>&2
abs() { (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")"); }
userlist=$(abs "$1") mkuserbbs_bin=$(abs "$2") src=$(cd "$3" && pwd)
listing=$src/examples/listing.txt

# The script's name, for its closing line; its cases (see begin).
lib_script=$(basename "$0" .sh) lib_cases=0 lib_case='' lib_summed=no lib_lack='' name=''
# The scratch folder, which goes with the run however it ends.
scratch_start
top=$scratch
trap 'lib_exit' EXIT
chmod 755 "$top"
# What the tool's wrapper and the cases leave in TMPDIR (valgrind's pipes
# for its debugger, which a kill leaves behind) goes with the folder too.
mkdir "$top/tmp" || exit 1
export TMPDIR="$top/tmp"
case $userlist in *.exe) windows=yes ;; *) windows=no ;; esac
verdicts=$top/.verdicts
mkdir "$verdicts" || exit 1

# mkuserbbs ARGS...: the generator, making a case's file on standard output.
# Its failure is the case's, never an empty file taken for the one meant.
# Wine may fail to start a program at all where the machine refuses the
# fixed address space layout that the toolchain asks for, about one run in
# a thousand; it then ends with status 1 and not a byte written, as the
# generator never does (it says why it fails): it is started again then,
# three times at most.
mkuserbbs() {
	for lib_try in 1 2 3; do
		$limit $emulator "$mkuserbbs_bin" "$@" 2>"$top/generator.err"
		lib_made=$?
		[ "$lib_made" != 0 ] || return 0
		[ $windows = yes ] && [ "$lib_made" = 1 ] && [ ! -s "$top/generator.err" ] &&
			[ -f /dev/stdout ] && [ ! -s /dev/stdout ] && [ $lib_try != 3 ] || break
		echo "note: $name: wine did not start the generator; started again" >&9
	done
	cat "$top/generator.err" >&2
	fail "the generator failed (status $lib_made), so the case's user file is not made" >&9
	return "$lib_made"
}

# not_started: whether wine did not start the tool at all (as above), which
# then ends with status 1 and not a byte written: the tool never ends so
# while its standard error is open.
not_started() {
	[ $windows = yes ] && [ "$status" = 1 ] && [ ! -s got.out ] && [ ! -s got.err ]
}

# lack_all WHAT: this machine cannot give WHAT, which the whole script
# needs: skipped, or a failure where USERLIST_NEED_ALL=1 says that every
# facility must be there, as in CI. Found after cases have begun, it is
# the verdict of each that has none yet, and never hides one that failed
# (see summary).
lack_all() {
	sh "$src/tests/lacks.sh" "$1"
	lib_lack=$?
	[ "$lib_cases" = 0 ] || { summary; exit; }
	exit $lib_lack
}

# The programs run from a copy in the scratch folder, which any user may
# run, wherever the build lies: a temporary folder on a noexec mount
# cannot give that.
printf '#!/bin/sh\n' >"$top/runs" && chmod 755 "$top/runs"
"$top/runs" 2>/dev/null ||
	lack_all "a temporary folder whose programs may run ($top is on a noexec mount: set TMPDIR to a folder elsewhere)"
rm -f "$top/runs"
cp "$userlist" "$top/" && chmod 755 "$top/$(basename "$userlist")"
userlist=$top/$(basename "$userlist")

# elf_header FILE: the first 20 bytes of FILE's ELF header, as numbers;
# nothing for a file that is not ELF.
elf_header() {
	# shellcheck disable=SC2046
	set -- $(od -An -tu1 -N20 "$1" 2>/dev/null)
	[ $# = 20 ] && [ "$1 $2 $3 $4" = "127 69 76 70" ] && echo "$@"
}
# This machine's own programs: their class and byte order.
host_class=$(elf_header /bin/sh | cut -d' ' -f5) host_order=$(elf_header /bin/sh | cut -d' ' -f6)

# runs_here FILE: whether FILE is a program of this machine's own kind,
# as its ELF header says (a 32-bit x86 one on x86-64 too), never found by
# running it: with qemu's binfmt handlers registered, a program of another
# machine would run as well, through an emulator that needs far more. Its
# byte order must be that of this machine's own programs (/bin/sh), which
# uname -m does not tell for MIPS.
runs_here() {
	# shellcheck disable=SC2046
	set -- $(elf_header "$1")
	[ $# = 20 ] || return 1
	[ "$6" = "$host_order" ] || return 1
	# e_machine, in the byte order of the file's sixth byte.
	if [ "$6" = 1 ]; then lib_machine=$((${19} + 256 * ${20})); else lib_machine=$((${19} * 256 + ${20})); fi
	case $(uname -m):$5:$lib_machine in
	x86_64:2:62 | x86_64:1:3 | i[3-6]86:1:3 | aarch64:2:183 | arm*:1:40 | s390x:2:22 | \
		ppc64le:2:21 | ppc64:2:21 | mips64:2:8 | riscv64:2:243) return 0 ;;
	esac
	return 1
}
runs_here "$userlist" && native=yes || native=no
# A wrapper must run the tool as it is: valgrind runs no binary of another
# machine, nor here a 32-bit one, for want of the debugging symbols of its
# C library; those runs mean nothing here. For a binary of this machine, a
# wrapper that cannot run it is a lack, and one that reports on it fails.
if [ -n "${USERLIST_WRAP-}" ] && { [ $native = no ] ||
	[ "$(elf_header "$userlist" | cut -d' ' -f5)" != "$host_class" ]; }; then
	echo "skipped: ${USERLIST_WRAP%% *} runs no program of another kind of machine here"
	exit 77
fi
if [ -n "${USERLIST_WRAP-}" ]; then
	command -v "${USERLIST_WRAP%% *}" >/dev/null || lack_all "${USERLIST_WRAP%% *}"
	(cd "$top" && $wrap "$userlist" </dev/null >/dev/null 2>wrap.err 9>&2)
	lib_probed=$?
	lib_opened=$(printf '\nFile I/O Error!\n\tError opening USER.BBS')
	if [ $lib_probed != 1 ] || [ "$(cat "$top/wrap.err")" != "$lib_opened" ]; then
		# The tool ran, and the wrapper reported on it: a failure, never
		# a skip.
		if grep -q 'Error opening USER.BBS' "$top/wrap.err"; then
			echo "FAIL: ${USERLIST_WRAP%% *} reports on the tool's run without a user file (status $lib_probed):"
			cat "$top/wrap.err"
			exit 1
		fi
		grep -m 3 . "$top/wrap.err"
		lack_all "a ${USERLIST_WRAP%% *} that runs this binary (status $lib_probed)"
	fi
	rm -f "$top/wrap.err"
fi

# Every case ends in one verdict: begin NAME starts a case (the current
# one, named NAME), and each of its checks says pass, fail or skip; it
# has failed if any check failed, else is skipped if any part of it was
# (with the reason given), else has passed if a check passed. A case with
# none of them fails, at the summary: a set-up that stopped it short is
# never taken for a pass, nor left out. The checks are noted in files, one
# set a case, so that a script that lays out all its cases first and runs
# them afterwards (resume) gives each its own.
begin() {
	lib_cases=$((lib_cases + 1))
	lib_case=$lib_cases
	name=$1
	printf '%s\n' "$1" >"$verdicts/$lib_case"
}

# resume N: case N, begun earlier, the current one again.
resume() {
	lib_case=$1
	name=$(cat "$verdicts/$1")
}

# lib_note VERDICT: the current case's check gave VERDICT; a check
# outside any case is the whole script's.
lib_note() { echo "$1" >>"$verdicts/${lib_case:-script}.$1"; }

pass() { lib_note passed; }

fail() {
	echo "FAIL: ${name:-$lib_script}: $*"
	lib_note failed
}

skip() {
	echo "skipped: $name: $*"
	lib_note skipped
}

# case_failed: whether a check of the current case has failed.
case_failed() { [ -f "$verdicts/$lib_case.failed" ]; }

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
# of its own, which takes root; the case lacks it otherwise.
can_unshare() {
	[ "$(id -u)" = 0 ] && command -v unshare >/dev/null && unshare -m true 2>/dev/null ||
		{ lack "root and a mount namespace of its own (unshare -m)"; return 1; }
}

# as_other and other_enters, for the cases run as another user.
. "$(dirname "$0")/other.sh"

# has_python: whether python3 is on the PATH, for what a case draws or counts.
has_python() {
	command -v python3 >/dev/null || { lack "python3"; return 1; }
}

# start NAME: a new scratch folder, the current one for what follows.
# Nothing of an earlier case's run is left for it: neither its status nor
# its line ends.
start() {
	begin "$1"
	status='' raw=''
	dir=$top/case.$lib_case
	mkdir "$dir" && chmod 755 "$dir" && cd "$dir" || { fail "no scratch folder"; exit 1; }
	: >want.out
	: >want.err
}

# expect STATUS [out | err | none]: compare the last run's results with want.out
# and want.err, whose lines end as the platform's do unless raw=1 says they
# are as meant; with out or err, that stream alone, where the run could
# keep only it, or neither.
expect() {
	if [ $windows = yes ] && [ "${raw-}" != 1 ]; then
		sed 's/$/\r/' want.out >want.crlf && mv want.crlf want.out
		sed 's/$/\r/' want.err >want.crlf && mv want.crlf want.err
	fi
	lib_ok=1
	[ "$status" = "$1" ] || { fail "exit status $status, not $1$(stopped)"; lib_ok=0; }
	[ "${2-out}" != out ] || cmp -s got.out want.out ||
		{ fail "standard output differs"; diff want.out got.out | head -5; lib_ok=0; }
	[ "${2-err}" != err ] || cmp -s got.err want.err ||
		{ fail "standard error differs"; od -c got.err | head -5; lib_ok=0; }
	[ $lib_ok = 0 ] || pass
}

# stopped: why a run ended with the status that timeout gives one that
# outlived its time limit, for the report of that status.
stopped() {
	case $status in
	124) printf ': it ran past its time limit of %s s and was stopped' "$lib_limit" ;;
	137) printf ': killed, as a run is that goes on 10 s past its time limit of %s s' "$lib_limit" ;;
	esac
}

# run ARGS...: userlist in the scratch folder, results in got.out and got.err.
run() {
	for lib_try in 1 2 3; do
		$wrap "$userlist" "$@" >got.out 2>got.err </dev/null
		status=$?
		not_started && [ $lib_try != 3 ] || break
		echo "note: $name: wine did not start the tool; started again"
	done
}

end() {
	printf 'End of input.\n' >>want.err
}

open_error() {
	printf '\nFile I/O Error!\n\tError opening USER.BBS\n' >>want.err
}

# forget_prefix PREFIX [RUN...]: the wine server of a case's own prefix
# ended, through RUN (by default env -u TMPDIR WINEPREFIX=PREFIX, as the
# emulator runs wine), and its folder under /tmp, which holds the server's
# lock after it has gone, taken away; Debian's wine names that folder in
# the prefix's file "wineserver".
forget_prefix() {
	lib_prefix=$1
	shift
	[ $# -gt 0 ] || set -- env -u TMPDIR WINEPREFIX="$lib_prefix"
	"$@" wineserver -k 2>/dev/null
	"$@" wineserver -w 2>/dev/null
	lib_server=$(cat "$lib_prefix/wineserver" 2>/dev/null) && [ -n "$lib_server" ] || return 0
	rm -f /tmp/"$lib_server"/server-*/lock
	rmdir /tmp/"$lib_server"/server-* /tmp/"$lib_server" 2>/dev/null
	return 0
}

null_error() {
	printf '\nFile I/O Error!\n\tError opening /dev/null\n' >>want.err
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

# summary [SCRIPT]: the verdict of every case begun, the closing line
# (named SCRIPT, or after the script), and the script's status: 0, or 1
# if any case failed. After a lack of the whole script (lib_lack, the
# status of lacks.sh), a case without a verdict has the lack's, skipped or
# failed, and the status is 77 unless a case failed.
summary() {
	lib_script=${1:-$lib_script}
	passed=0 failed=0 skipped=0
	lib_i=1
	while [ $lib_i -le $lib_cases ]; do
		if [ -f "$verdicts/$lib_i.failed" ]; then
			failed=$((failed + 1))
		elif [ -f "$verdicts/$lib_i.skipped" ]; then
			skipped=$((skipped + 1))
		elif [ -f "$verdicts/$lib_i.passed" ]; then
			passed=$((passed + 1))
		elif [ "$lib_lack" = 77 ]; then
			skipped=$((skipped + 1))
		elif [ -n "$lib_lack" ]; then
			failed=$((failed + 1))
		else
			echo "FAIL: $(cat "$verdicts/$lib_i"): begun, and given no verdict"
			failed=$((failed + 1))
		fi
		lib_i=$((lib_i + 1))
	done
	# A failure outside every case fails the script too.
	[ ! -f "$verdicts/script.failed" ] || failed=$((failed + 1))
	lib_summed=yes
	echo "$lib_script: $passed passed, $failed failed, $skipped skipped"
	[ "$failed" = 0 ] || return 1
	[ -z "$lib_lack" ] || return 77
}

# lib_exit: at the end, however the script ends. A script that stops
# before its summary has failed, even with status 0; the cases it left
# without a verdict are named. A skip of the whole script, status 77, is
# one only while no case has failed: after cases have begun, it is a lack
# of the rest, summed up as lack_all does.
lib_exit() {
	lib_status=$?
	if [ $lib_summed = no ] && [ $lib_status = 77 ] && [ "$lib_cases" != 0 ]; then
		lib_lack=77
		summary
		lib_status=$?
	fi
	if [ $lib_summed = no ] && [ $lib_status != 77 ]; then
		lib_i=1
		while [ $lib_i -le $lib_cases ]; do
			[ -f "$verdicts/$lib_i.failed" ] || [ -f "$verdicts/$lib_i.skipped" ] ||
				[ -f "$verdicts/$lib_i.passed" ] ||
				echo "FAIL: $(cat "$verdicts/$lib_i"): given no verdict, as the script stopped (status $lib_status)"
			lib_i=$((lib_i + 1))
		done
		echo "$lib_script: stopped before its summary (status $lib_status)"
		[ $lib_status != 0 ] || lib_status=1
	fi
	cleanup
	exit $lib_status
}

#!/bin/sh
# lib.sh's verdicts, on small scripts that source it as the end-to-end
# scripts do, with a made-up tool: a lack of the whole script after cases
# began never hides a case that failed, and is a skip only while none
# has; a run that hangs fails its case by name at its time limit, and
# leaves nothing running, as does Ctrl-C while it hangs; a scratch folder closed to the unprivileged user
# is a lack that names the folder.
#
#	verdicts.sh
set -u
tests=$(cd "$(dirname "$0")" && pwd)
. "$tests/scratch.sh"
scratch_mark "$@"
scratch_start
# Open to others, as lib.sh's own folders are, but for the one closed below.
chmod 755 "$scratch"
export TMPDIR="$scratch"
# No wrapper, and runs that end in seconds: a time limit of 2 s. The
# scripts' lacks are skips unless a case sets USERLIST_NEED_ALL, whatever
# this run's own setting, which is for this script's lack alone.
need_all=${USERLIST_NEED_ALL-}
unset USERLIST_WRAP USERLIST_EMULATOR USERLIST_NEED_ALL
export USERLIST_RUN_LIMIT=2
# The scripts lie beside a copy of lib.sh and what it sources, as it
# finds them beside itself.
mkdir "$scratch/src" "$scratch/src/tests" || exit 1
cp "$tests/lib.sh" "$tests/scratch.sh" "$tests/other.sh" "$tests/lacks.sh" "$scratch/src/tests/" || exit 1
failed=0 skipped=0 passed=0

# made NAME TOOL BODY: a script of lib.sh with BODY after it, to be run
# with TOOL (a shell script) as the tool.
made() {
	name=$1
	printf '#!/bin/sh\n%s\n' "$2" >"$scratch/tool" && chmod 755 "$scratch/tool"
	printf '. "$(dirname "$0")/lib.sh"\n%s\n' "$3" >"$scratch/src/tests/script.sh"
}
# script NAME TOOL BODY: that script, run; its output in $out, its status
# in $status.
script() {
	made "$@"
	again
}
# again [ENV...]: the last script again, with ENV set; a minute at most,
# should lib.sh's own limit not hold.
again() {
	out=$(env "$@" timeout -k 5 60 sh "$scratch/src/tests/script.sh" "$scratch/tool" "$scratch/tool" "$scratch/src" 2>&1)
	status=$?
}
# check WHAT TRUE: TRUE (a command) holds for the last script, or it fails.
check() {
	if eval "$2"; then
		return 0
	fi
	echo "FAIL: $name: $1 (status $status):"
	printf '%s\n' "$out" | sed 's/^/	/'
	failed=$((failed + 1))
	return 1
}
said() { printf '%s\n' "$out" | grep -qxF "$1"; }

# A lack after cases began: the case that failed shows, and fails the
# script; with none failed, the script is skipped, its cases with it.
failing='start one; fail "made to fail"; start two; pass; start three'
for how in 'lack_all "a thing"' 'exit 77'; do
	script "a case failed, then $how" "exit 0" "$failing; $how"
	check "not a failure" '[ $status = 1 ]' &&
		check "hides the failure" 'said "FAIL: one: made to fail"' &&
		check "no closing count" 'said "script: 1 passed, 1 failed, 1 skipped"' &&
		passed=$((passed + 1))
done
script "cases passed, then a lack" "exit 0" 'start one; pass; start two; lack_all "a thing"'
check "not a skip" '[ $status = 77 ]' &&
	check "does not name the lack" 'said "skipped: this machine lacks a thing"' &&
	check "no closing count" 'said "script: 1 passed, 0 failed, 1 skipped"' &&
	passed=$((passed + 1))
name="cases passed, then a lack, USERLIST_NEED_ALL=1"
again USERLIST_NEED_ALL=1
check "not a failure" '[ $status = 1 ]' &&
	check "the case lacking it does not fail" 'said "script: 1 passed, 1 failed, 0 skipped"' &&
	passed=$((passed + 1))

# A run that hangs, and one that ignores the stop too: its case fails by
# name at the limit, the tool and what it started are gone before the next
# case, which runs.
hung=$scratch/hung
for tool in 'sleep 1000' 'trap "" TERM; sleep 1000'; do
	script "a run that hangs: $tool" "echo \$\$ >'$hung'; $tool & echo \$! >>'$hung'; wait" "
		start hangs; run; expect 0
		start after
		for pid in \$(cat '$hung'); do
			for _ in \$(seq 50); do kill -0 \$pid 2>/dev/null || break; sleep 0.1; done
			! kill -0 \$pid 2>/dev/null || fail \"process \$pid is left running\"
		done
		case_failed || pass
		summary"
	check "not a failure" '[ $status = 1 ]' &&
		check "does not name its case" 'printf "%s\n" "$out" | grep -q "^FAIL: hangs: exit status 1[23][47], not 0: "' &&
		check "left the tool or its child running" 'said "script: 1 passed, 1 failed, 0 skipped"' &&
		passed=$((passed + 1))
done

# Ctrl-C while a run hangs ends the script then, through its cleanup, not
# at the run's limit, though the run has a process group of its own; the
# tool goes with it. The script runs in a session of its own, with
# SIGINT as it is at a terminal, not ignored as in the background.
made "Ctrl-C while a run hangs" "echo \$\$ >'$hung'; exec sleep 1000" 'start hangs; run; expect 0; summary'
rm -f "$hung"
USERLIST_RUN_LIMIT=100 setsid env --default-signal=INT \
	sh "$scratch/src/tests/script.sh" "$scratch/tool" "$scratch/tool" "$scratch/src" >"$scratch/out" 2>&1 &
cut=$!
for _ in $(seq 300); do [ -s "$hung" ] || ! kill -0 $cut 2>/dev/null || { sleep 0.1; continue; }; break; done
kill -INT -$cut 2>/dev/null
for _ in $(seq 200); do kill -0 $cut 2>/dev/null || break; sleep 0.1; done
if kill -0 $cut 2>/dev/null; then
	# shellcheck disable=SC2046
	kill -KILL -$cut $(cat "$hung" 2>/dev/null) 2>/dev/null
	gone=no
else
	gone=yes
fi
wait $cut
status=$? out=$(cat "$scratch/out")
check "not ended 20 s after Ctrl-C" '[ $gone = yes ]' &&
	check "not ended by Ctrl-C" '[ $status = 130 ] && said "FAIL: hangs: given no verdict, as the script stopped (status 130)"' &&
	check "left the tool running" '[ -s "$hung" ] && ! kill -0 $(cat "$hung") 2>/dev/null' &&
	passed=$((passed + 1))

# A scratch folder that the unprivileged user may not enter: a lack that
# names the folder that closes it.
name="a scratch folder closed to others"
if [ "$(id -u)" != 0 ] || ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
	if [ "$need_all" = 1 ]; then
		echo "FAIL: $name: this machine lacks root and a user for it to become (USERLIST_NEED_ALL=1)"
		failed=$((failed + 1))
	else
		echo "skipped: $name: this machine lacks root and a user for it to become"
		skipped=$((skipped + 1))
	fi
else
	mkdir -p "$scratch/closed/tmp" && chmod 700 "$scratch/closed"
	script "$name" "exit 0" 'start one; as_other && other_enters "$dir" && pass || lack "$other_lacks"; summary'
	again TMPDIR="$scratch/closed/tmp"
	check "does not name the folder" \
		'said "skipped: one: this machine lacks a scratch folder that another user may enter ($scratch/closed is closed to others: set TMPDIR to one that is not)"' &&
		check "not a pass with the lack" '[ $status = 0 ] && said "script: 0 passed, 0 failed, 1 skipped"' &&
		passed=$((passed + 1))
fi

# A case skipped, as the end-to-end scripts' are, leaves the others' passes.
echo "verdicts: $passed passed, $failed failed, $skipped skipped"
[ $failed = 0 ]

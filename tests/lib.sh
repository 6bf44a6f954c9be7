# What the end-to-end scripts share: a scratch folder for each case, runs of
# the tool with their results in files, and byte-for-byte comparisons.
#
# Sourced with $1 the tool, $2 the generator and $3 the source folder.
# USERLIST_WRAP, when set, is a command that each run of userlist goes
# through (valgrind, say, with --log-fd=9).
set -u
wrap=${USERLIST_WRAP-}
# The wrapper's own reports go to descriptor 9, the script's standard error,
# so that runs with standard error closed or redirected stay as they are.
exec 9>&2
abs() { (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")"); }
userlist=$(abs "$1") mkuserbbs=$(abs "$2") src=$(cd "$3" && pwd)
listing=$src/examples/listing.txt

top=$(mktemp -d) || exit 1
trap 'cleanup' EXIT
cleanup() { rm -rf "$top"; }
chmod 755 "$top"
# A copy that any user may run, wherever the build lies.
cp "$userlist" "$top/userlist" && chmod 755 "$top/userlist"
userlist=$top/userlist
passed=0 failed=0 skipped=0

fail() {
	echo "FAIL: $name: $*"
	failed=$((failed + 1))
}

skip() {
	echo "skipped: $name: $*"
	skipped=$((skipped + 1))
}

# start NAME: a new scratch folder, the current one for what follows.
start() {
	name=$1
	dir=$top/case.$passed.$failed.$skipped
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

open_error() {
	printf '\nFile I/O Error!\n\tError opening USER.BBS\n' >>want.err
}

read_error() {
	printf '\nFile I/O Error!\n\tError reading USER.BBS (%s)\n' "$1" >>want.err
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

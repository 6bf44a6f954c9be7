#!/bin/sh
# The harness's own refusals, each shown failing: lintian.sh on a lintian
# that reports a tag, with either status, or fails with none; binfmt.sh on
# a handler that the kernel refuses or a file that registers none (a
# failure), on a command that fails (its status), and where a namespace
# gets no binfmt_misc of its own, or none at all (status 77, saying why,
# having run nothing). The lintian is a stand-in on the PATH; binfmt.sh's
# handlers are made up, for a made-up kind of program, and need root.
#
#	refusals.sh USERLIST MKUSERBBS SOURCE_DIR
. "$(dirname "$0")/lib.sh"

# within SECONDS COMMAND...: COMMAND, its output in $dir/out and its status
# in $status, ended after SECONDS, a failure of the case.
within() {
	within_limit=$1
	shift
	timeout -k 5 "$within_limit" "$@" >"$dir/out" 2>&1
	status=$?
	[ $status != 124 ] && [ $status != 137 ] || fail "did not end within $within_limit s"
}
# says TEXT: whether the last run's output holds the line TEXT; the case
# fails, showing the output, where not.
says() {
	grep -qxF -- "$1" "$dir/out" && return 0
	fail "does not say: $1"
	sed 's/^/	/' "$dir/out"
	return 1
}

# lintian.sh: a package with a real maintainer, whose tags no one allows.
deb=$top/test.deb
if command -v dpkg-deb >/dev/null; then
	mkdir -p "$top/pkg/DEBIAN" &&
		printf '%s\n' 'Package: userlist-test' 'Version: 1.0' 'Architecture: all' \
			'Maintainer: userlist test <test@example.org>' 'Description: a test' \
			>"$top/pkg/DEBIAN/control" &&
		dpkg-deb --root-owner-group --build "$top/pkg" "$deb" >/dev/null 2>&1 || deb=
else
	deb=none
fi
# lintian_case NAME STATUS VERDICT LINE...: lintian.sh with a lintian that
# prints the lines (on standard error where a line starts with 2:) and ends
# with STATUS; lintian.sh must end in VERDICT (passed or failed), and for
# a failure, show each line and the status other than 0.
lintian_case() {
	start "lintian.sh: $1"
	want_status=$2 verdict=$3
	shift 3
	if [ "$deb" = none ]; then lack "dpkg-deb, to make a package"; return; fi
	[ -n "$deb" ] || { fail "dpkg-deb made no package"; return; }
	mkdir "$dir/bin" && {
		echo '#!/bin/sh'
		for line in "$@"; do
			case $line in
			2:*) printf 'echo %s >&2\n' "'${line#2:}'" ;;
			*) printf 'echo %s\n' "'$line'" ;;
			esac
		done
		echo "exit $want_status"
	} >"$dir/bin/lintian" && chmod 755 "$dir/bin/lintian" || { fail "no stand-in lintian"; return; }
	within 60 env PATH="$dir/bin:$PATH" sh "$src/tests/lintian.sh" "$deb"
	if [ "$verdict" = passed ]; then
		[ $status = 0 ] || { fail "lintian.sh failed (status $status):"; sed 's/^/	/' "$dir/out"; return; }
		[ ! -s "$dir/out" ] || { fail "lintian.sh printed:"; sed 's/^/	/' "$dir/out"; return; }
	else
		[ $status != 0 ] || { fail "lintian.sh passed"; sed 's/^/	/' "$dir/out"; return; }
		for line in "$@"; do says "${line#2:}" || return; done
		[ "$want_status" = 0 ] || says "lintian.sh: lintian ended with status $want_status" || return
	fi
	case_failed || pass
}
lintian_case "nothing reported" 0 passed
lintian_case "root's warning alone" 0 passed \
	"2:warning: running with root privileges is not recommended!"
lintian_case "a tag, status 0" 0 failed "W: userlist-test: some-warning"
lintian_case "a tag, status 1" 1 failed "E: userlist-test: some-error"
lintian_case "no tag, status 1" 1 failed
lintian_case "its own error, status 2" 2 failed "2:lintian: cannot read the package"

# binfmt.sh: a QEMU_ROOT of made-up handlers, each for programs that begin
# with its own magic, run by a script that says so.
qemu=$top/qemu
mkdir -p "$qemu/usr/lib/binfmt.d" "$qemu/usr/libexec/qemu-binfmt" || exit 1
printf '#!/bin/sh\necho "handler: $*"\n' >"$qemu/usr/libexec/qemu-binfmt/test-binfmt"
chmod 755 "$qemu/usr/libexec/qemu-binfmt/test-binfmt"
echo ':qemu-userlist-test:M::ULTEST::/usr/libexec/qemu-binfmt/test-binfmt:F' \
	>"$qemu/usr/lib/binfmt.d/qemu-userlist-test.conf"
prog=$top/prog
printf 'ULTEST\n' >"$prog" && chmod 755 "$prog"
# binfmt_case NAME: a case of binfmt.sh, which runs as root alone; false
# where it cannot run here.
binfmt_case() {
	start "binfmt.sh: $1"
	[ "$(id -u)" = 0 ] || { lack "root, whom binfmt.sh needs"; return 1; }
	command -v unshare >/dev/null || { lack "unshare"; return 1; }
}
# not_run WHY: the last run ended with status 77, with a line that begins
# with WHY, having run nothing.
not_run() {
	[ $status = 77 ] || fail "status $status, not 77"
	awk -v why="$1" 'index($0, why) == 1 { found = 1 } END { exit !found }' "$dir/out" ||
		{ fail "does not say: $1..."; sed 's/^/	/' "$dir/out"; }
	[ ! -e "$dir/ran" ] || fail "the command ran"
	case_failed || pass
}

# A handler that the kernel takes runs its kind of program, in the
# namespace alone: the cases of refused handlers mean nothing without it.
kernel=
if binfmt_case "a handler registered runs its kind of program"; then
	within 120 sh "$src/tests/binfmt.sh" "$qemu" "$prog" a b
	case $status:$(cat "$dir/out") in
	77:*"unshare makes no namespaces"*) lack "namespaces that unshare may make ($(cat "$dir/out"))" ;;
	77:*) kernel=$(cat "$dir/out") && skip "${kernel#binfmt.sh: not run: }" ;;
	*)
		[ $status = 0 ] || fail "status $status"
		says "handler: $prog a b" && kernel=yes
		[ ! -e /proc/sys/fs/binfmt_misc/qemu-userlist-test ] ||
			fail "the handler is registered for the whole machine"
		case_failed || pass
		;;
	esac
fi

# registers NAME: a case that needs a handler registered here.
registers() {
	binfmt_case "$1" || return 1
	[ "$kernel" = yes ] && return
	skip "no handler is registered here (${kernel:-no handler was tried})"
	return 1
}
# refused NAME LINE [SAYS]: binfmt.sh with a second handler file, holding
# LINE, that leaves it unregistered: a failure, with a line that begins
# with SAYS (by default, that the kernel refuses the file), and nothing run.
refused() {
	registers "$1" || return
	line=${3:-"binfmt.sh: the kernel refuses the handler of $dir/qemu/usr/lib/binfmt.d/qemu-refused.conf: "}
	rm -rf "$dir/qemu" && cp -R "$qemu" "$dir/qemu" && echo "$2" >"$dir/qemu/usr/lib/binfmt.d/qemu-refused.conf" ||
		{ fail "no QEMU_ROOT for the case"; return; }
	within 120 sh "$src/tests/binfmt.sh" "$dir/qemu" touch "$dir/ran"
	[ $status != 0 ] && [ $status != 77 ] || fail "status $status, not a failure"
	awk -v says="$line" 'index($0, says) == 1 { found = 1 } END { exit !found }' "$dir/out" ||
		{ fail "does not say: $line...:"; sed 's/^/	/' "$dir/out"; }
	[ ! -e "$dir/ran" ] || fail "the command ran"
	case_failed || pass
}
refused "a handler whose interpreter is missing" \
	':qemu-refused:M::ULMISS::/usr/libexec/qemu-binfmt/missing-binfmt:F'
refused "a handler of no known type" \
	':qemu-refused:X::ULBAD::/usr/libexec/qemu-binfmt/test-binfmt:F'
# A file of comments alone, which no write turns down: counted short.
refused "a handler file that registers nothing" '# no handler' \
	"binfmt.sh: 1 handlers of qemu registered, of 2"

# The command's own failure is binfmt.sh's: a suite that fails there fails.
if registers "a command that fails"; then
	within 120 sh "$src/tests/binfmt.sh" "$qemu" sh -c 'exit 3'
	[ $status = 3 ] || { fail "status $status, not the command's 3"; sed 's/^/	/' "$dir/out"; }
	case_failed || pass
fi

# A kernel before 6.7 refuses a user namespace's mount of binfmt_misc: a
# stand-in mount, first on the PATH, refuses it as that kernel does.
if binfmt_case "a namespace without binfmt_misc of its own"; then
	mkdir "$dir/bin" && printf '#!/bin/sh\necho "mount: $4: permission denied." >&2\nexit 32\n' >"$dir/bin/mount" &&
		chmod 755 "$dir/bin/mount" || fail "no stand-in mount"
	within 120 env PATH="$dir/bin:$PATH" sh "$src/tests/binfmt.sh" "$qemu" touch "$dir/ran"
	not_run "binfmt.sh: not run: this kernel gives a user namespace no binfmt_misc of its own (Linux 6.7 on; mount: mount: /proc/sys/fs/binfmt_misc: permission denied.)"
fi
# No namespace at all: in a user namespace whose limit of user namespaces
# within it is 0, set there alone.
if binfmt_case "no namespace that unshare may make"; then
	if unshare --user --map-root-user true 2>/dev/null; then
		within 120 unshare --user --map-root-user sh -c 'echo 0 >/proc/sys/user/max_user_namespaces &&
			exec sh "$1/tests/binfmt.sh" "$2" touch "$3/ran"' sh "$src" "$qemu" "$dir"
		not_run "binfmt.sh: not run: unshare makes no namespaces here ("
	else
		lack "a user namespace of its own (unshare --user)"
	fi
fi

summary

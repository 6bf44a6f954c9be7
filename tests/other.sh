# Running a command as another user: root may write any file, so a check
# that a file refuses its user runs as an unprivileged one. Sourced by
# lib.sh and by the scripts that do not source it (release.sh).

# as_other: sets as_other to the command that runs what follows it as an
# unprivileged user, where this is root; empty for anyone else. False
# where root cannot become another user here, which $other_lacks says.
other_lacks="a user for root to become (setpriv --reuid=65534 fails)"
as_other() {
	as_other=
	[ "$(id -u)" = 0 ] || return 0
	setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null || return 1
	as_other="setpriv --reuid=65534 --regid=65534 --clear-groups"
}

# other_enters DIR: whether the user of as_other may reach DIR, a folder
# of the run's own, which a folder above it of mode 700 (a TMPDIR of
# libpam-tmpdir's, say) closes to that user; $other_lacks names the first
# such folder where not.
other_enters() {
	[ -z "$as_other" ] || $as_other test -x "$1" && return 0
	other_rest=${1#/} other_closed=
	while [ -n "$other_rest" ]; do
		other_closed=$other_closed/${other_rest%%/*}
		case $other_rest in */*) other_rest=${other_rest#*/} ;; *) other_rest= ;; esac
		$as_other test -x "$other_closed" || break
	done
	other_lacks="a scratch folder that another user may enter ($other_closed is closed to others: set TMPDIR to one that is not)"
	return 1
}

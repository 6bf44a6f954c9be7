# What the fresh systems of tests/fresh.sh, tests/foreign.sh and
# tests/upgrade.sh share, sourced by each.

# mirror: the mirror of Debian they come from, the first one in this
# machine's apt sources, one-line or deb822, that serves its own release;
# it serves the other releases too. Prints its address, or nothing.
mirror() {
	own=$(. /etc/os-release && echo "${VERSION_CODENAME-}")
	cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
		awk -v r="$own" '$1 == "deb" { for (i = 2; i < NF; i++) if ($i !~ /^\[/ && $(i + 1) == r) { print $i; exit } }'
	for f in /etc/apt/sources.list.d/*.sources; do
		[ -f "$f" ] || continue
		awk -v r="$own" 'BEGIN { RS = "" } $0 ~ "(^|\n)Suites:[^\n]*[ \t]" r "([ \t\n]|$)" &&
			match($0, /(^|\n)URIs:[ \t]*[^ \t\n]+/) {
				u = substr($0, RSTART, RLENGTH); sub(/.*URIs:[ \t]*/, "", u); print u; exit }' "$f"
	done
}

# debootstrap_script RELEASE: debootstrap's script for RELEASE; for one
# newer than this machine's debootstrap, the testing one, unstable's, which
# serves every release since.
debootstrap_script() {
	if [ -e "/usr/share/debootstrap/scripts/$1" ]; then
		echo "/usr/share/debootstrap/scripts/$1"
	else
		echo /usr/share/debootstrap/scripts/sid
	fi
}

# allow_snapshot ROOT RELEASE: testing is served from a snapshot of the
# mirror, whose Release file may be past its Valid-Until date, which apt
# in ROOT is told to allow; a stable release's has no such date.
allow_snapshot() {
	case $2 in
	bookworm | trixie | stable | oldstable) ;;
	*) echo 'Acquire::Check-Valid-Until "false";' >"$1/etc/apt/apt.conf.d/99snapshot" ;;
	esac
}

# own_archives SHARED DIR: DIR, a folder of downloads of this run's own
# for apt or debootstrap, holding every package of the SHARED folder that
# every run keeps (hard links where both lie on one file system), so that
# runs side by side never meet on one folder or its lock.
own_archives() {
	mkdir -p "$1" "$2/partial"
	for f in "$1"/*.deb; do
		[ -e "$f" ] || continue
		ln "$f" "$2/" 2>/dev/null || cp "$f" "$2/"
	done
}

# keep_archives DIR SHARED: what the run downloaded into DIR, kept in the
# SHARED folder for the next run, each package whole or not at all. Each
# copy is made under a name of its own from mktemp, as runs side by side
# may keep the same package, and $$ names nothing apart in a process
# namespace, where it is the same in every run.
keep_archives() {
	for f in "$1"/*.deb; do
		[ -e "$f" ] && [ ! -e "$2/${f##*/}" ] || continue
		part=$(mktemp "$2/.${f##*/}.XXXXXX") || return 1
		{ ln -f "$f" "$part" 2>/dev/null || cp "$f" "$part"; } && chmod 644 "$part" &&
			mv -f "$part" "$2/${f##*/}" || { rm -f "$part"; return 1; }
	done
}

# readme_block FROM N: the Nth block of code in the README after the first
# line that starts with FROM.
readme_block() {
	awk -v from="$1" -v n="$2" 'index($0, from) == 1 { f = 1 } f && /^```/ { b++; next }
		f && b == 2 * n - 1' "$src/README.md"
}

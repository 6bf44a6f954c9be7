#!/bin/sh
# The mirror of Debian that the tests' fresh systems come from: the first
# one in this machine's apt sources, one-line or deb822, that serves its
# own release; it serves the other releases too. Prints its address, or
# nothing.
own=$(. /etc/os-release && echo "${VERSION_CODENAME-}")
mirror() {
	cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
		awk -v r="$own" '$1 == "deb" { for (i = 2; i < NF; i++) if ($i !~ /^\[/ && $(i + 1) == r) { print $i; exit } }'
	for f in /etc/apt/sources.list.d/*.sources; do
		[ -f "$f" ] || continue
		awk -v r="$own" 'BEGIN { RS = "" } $0 ~ "(^|\n)Suites:[^\n]*[ \t]" r "([ \t\n]|$)" &&
			match($0, /(^|\n)URIs:[ \t]*[^ \t\n]+/) {
				u = substr($0, RSTART, RLENGTH); sub(/.*URIs:[ \t]*/, "", u); print u; exit }' "$f"
	done
}
mirror | head -n 1

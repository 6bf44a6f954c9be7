#!/bin/sh
# Each readme's lines that try the tool on its example user file, run as
# they stand on the system they are written for, in a folder laid out as
# the download unpacks: the README's lines for the static archive on
# Linux, in a home of their own; the Windows readme's under wine; the DOS
# readme's under DOSBox.
#
#	tryit.sh TOOL MKUSERBBS SOURCE_DIR linux ARCHIVE
#	tryit.sh TOOL MKUSERBBS SOURCE_DIR windows CMAKE BUILD_DIR
#	tryit.sh TOOL MKUSERBBS SOURCE_DIR dos CMAKE BUILD_DIR RUN.COM
#
# The Windows and DOS folders are the build installed, as its zip holds it,
# and the readme is the one installed there.
# A readme shows its tries as a session at the prompt: a line "C:\DIR>"
# and a command, then what the screen shows, up to an empty line. Each
# command runs in that folder: the tool's with its standard output and
# standard error kept apart (the screen shows the one, then the other),
# TYPE by reading its file. A line with a pipe is no try: DOSBox has none,
# and wine's find takes no switches.
. "$(dirname "$0")/lib.sh"
system=$4

# session README: the readme's tries, as try.N (the command) and
# screen.N (what it shows, trailing blanks and CRs dropped) in the current
# folder; prints their number.
session() {
	awk 'function flush() { if (n) close(out) }
		/^  [A-Za-z]:\\[^>]*>/ { flush(); n++; sub(/^  [A-Za-z]:\\[^>]*>/, "");
			print > ("try." n); close("try." n); out = "screen." n; printf "" > out; next }
		n && out != "" && /^[ \t\r]*$/ { flush(); out = ""; next }
		n && out != "" { sub(/\r$/, ""); sub(/^  /, ""); sub(/ +$/, ""); print > out }
		END { print n + 0 }' "$1"
}

# shown N OUT ERR: whether the screen of try N is OUT's lines, then ERR's.
shown() {
	cat "$2" "$3" | tr -d '\r' | sed 's/ *$//' >got.screen
	cmp -s got.screen "screen.$1" ||
		{ fail "the screen differs"; diff "screen.$1" got.screen | head -8; return 1; }
}

case $system in
linux)
	archive=$(abs "$5")
	begin "the README's lines for the static archive"
	# The block that unpacks an archive, here this build's: the version
	# that it names is docs.py's to check.
	block=$(awk '/^```/ { if (keep) exit; n = 0; inside = !inside; next }
		inside { lines = lines $0 "\n"; if ($0 ~ /^tar -xzf /) keep = 1 }
		!inside { lines = "" } END { if (keep) printf "%s", lines }' "$src/README.md")
	[ -n "$block" ] || { fail "the README has no block that unpacks the archive"; exit 1; }
	said=$(printf '%s\n' "$block" | sed -n 's/^tar -xzf \(userlist-[^ ]*-linux-[a-z0-9]*\)\.tar\.gz$/\1/p')
	[ -n "$said" ] || { fail "the block unpacks no archive by its name"; exit 1; }
	mine=$(basename "$archive" .tar.gz)
	home=$top/home
	mkdir "$home" && cp "$archive" "$home/" || exit 1
	cd "$home" || exit 1
	# Its lines but those that install, which need root; what they install
	# must be where they take it from.
	printf '%s\n' "$block" | grep -v '^sudo ' | sed "s/$said/$mine/g" >try.sh
	$limit env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 sh -e try.sh >got.out 2>got.err </dev/null
	status=$?
	cp "$listing" want.out && end
	expect 0
	installs=$(printf '%s\n' "$block" | awk '$1 == "sudo" && $2 == "install" { print $(NF - 1) }' |
		sed "s/$said/$mine/g")
	begin "what the README installs from the archive"
	[ -n "$installs" ] || fail "no line installs a file"
	for file in $installs; do
		[ -f "$home/$file" ] && pass || fail "no $file in the archive"
	done
	;;
windows)
	folder=$top/userlist
	"$5" --install "$6" --prefix "$folder" >/dev/null && cd "$folder" || exit 1
	tries=$(session README.TXT)
	[ "$tries" -gt 0 ] || { begin "README.TXT" && fail "no try at the prompt"; }
	for i in $(seq "$tries"); do
		begin "README.TXT: $(cat "try.$i")"
		case $(cat "try.$i") in
		*'|'*) skip "a pipe; wine's find takes no switches"; continue ;;
		esac
		$limit $emulator cmd /c "$(cat "try.$i")" >got.out 2>got.err </dev/null
		status=$?
		[ "$status" = 0 ] || { fail "exit status $status, not 0"; continue; }
		shown "$i" got.out got.err && pass
	done
	;;
dos)
	command -v dosbox >/dev/null || lack_all "dosbox"
	drive=$top/c folder=$top/c/USERLIST
	mkdir "$drive" && cp "$(abs "$7")" "$drive/RUN.COM" || exit 1
	"$5" --install "$6" --prefix "$folder" >/dev/null && cd "$folder" || exit 1
	tries=$(session README.TXT)
	[ "$tries" -gt 0 ] || { begin "README.TXT" && fail "no try at the prompt"; }
	# One session of every try: the tool's own line as it stands where it
	# redirects its output, as DOSBox's shell can; through RUN.COM where
	# it does not, which keeps what the screen would show in files.
	printf 'CD \\USERLIST\r\n' >"$drive/TRY.BAT"
	for i in $(seq "$tries"); do
		line=$(cat "try.$i")
		case $line in
		*'|'*) ;;
		'USERLIST '*'>'* | TYPE\ *) printf '%s\r\n' "$line" ;;
		USERLIST*) printf '\\RUN.COM USERLIST.COM%s\r\nREN OUT.TXT %s.OUT\r\nREN ERR.TXT %s.ERR\r\nREN STATUS.TXT %s.ST\r\n' \
			"${line#USERLIST}" "$i" "$i" "$i" ;;
		esac
	done >>"$drive/TRY.BAT"
	printf 'exit\r\n' >>"$drive/TRY.BAT"
	printf '[sdl]\noutput=surface\n[cpu]\ncycles=max\n[autoexec]\nmount c "%s"\nc:\nTRY.BAT\n' \
		"$drive" >"$top/dosbox.conf"
	mkdir "$top/dosbox-home"
	(cd "$top" && exec env HOME="$top/dosbox-home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
		dosbox -conf dosbox.conf -noconsole -exit >dosbox.log 2>&1) &
	box=$!
	# A minute for the session, which takes seconds.
	waited=0
	while kill -0 $box 2>/dev/null && [ $waited -lt 600 ]; do
		sleep 0.1
		waited=$((waited + 1))
	done
	if kill -0 $box 2>/dev/null; then
		kill $box
		fail "DOSBox: the session did not end in a minute"
	fi
	wait $box
	: >nothing
	for i in $(seq "$tries"); do
		line=$(cat "try.$i")
		begin "README.TXT: $line"
		case $line in
		*'|'*) skip "a pipe; DOSBox has none" ;;
		TYPE\ *)
			file=${line#TYPE } && shown "$i" "$file" nothing && pass ;;
		'USERLIST '*'>'*)
			# Its screen shows standard error alone, which DOSBox's shell
			# cannot keep: the file it writes is the next TYPE's.
			file=${line##*> } && [ -f "$file" ] && pass ||
				fail "no $file written" ;;
		USERLIST*)
			status=$(cat "$i.ST" 2>/dev/null || echo "none: it did not run")
			[ "$status" = 0 ] || { fail "exit status $status, not 0"; continue; }
			shown "$i" "$i.OUT" "$i.ERR" && pass ;;
		*) fail "not a command that this test can try" ;;
		esac
	done
	any_failed=no
	for i in $(seq "$lib_cases"); do [ ! -f "$verdicts/$i.failed" ] || any_failed=yes; done
	[ $any_failed = no ] || sed 's/^/	/' "$top/dosbox.log"
	;;
*)
	echo "tryit.sh: no system $system" >&2
	exit 2
	;;
esac
summary "tryit $system"

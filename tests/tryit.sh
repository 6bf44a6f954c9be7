#!/bin/sh
# Every command line of each readme and manual, run as it stands on the
# system it is written for, from the state the text starts from: the
# README's lines for the static archive and the Linux manual's, in a home
# of their own, and every other command line of the README, run here or
# named as another test's or as one Linux cannot run; the Windows readme's
# and manual's under wine's cmd; the DOS readme's and manual's under DOSBox.
#
#	tryit.sh TOOL MKUSERBBS SOURCE_DIR linux ARCHIVE
#	tryit.sh TOOL MKUSERBBS SOURCE_DIR windows CMAKE BUILD_DIR
#	tryit.sh TOOL MKUSERBBS SOURCE_DIR dos CMAKE BUILD_DIR RUN.COM
#
# The Windows and DOS folders are the build installed and its manual
# rendered, as its zip holds them, and the texts are the ones there.
# A text shows its commands at the prompt, which names the current folder
# ("C:\BBS>", "PS C:\BBS> " for PowerShell; "$ " in the Linux manual), and
# after each what the screen shows, if anything, up to an empty line. The
# commands of one section of a text run one after another in one shell,
# which starts in the folder of the section's first prompt: each must leave
# the shell in the folder of the prompt that follows it. Its screen, where
# the text gives one, is standard output then standard error; where it
# gives none, standard error must be empty, or "End of input." alone for a
# command that runs the tool. The text's C:\ and D:\ are two folders of the
# run's own (drives of their own under DOSBox); C:\userlist or C:\USERLIST
# holds the zip's files, and C:\BBS and D:\BBS are boards, with the example
# user file. A batch file of a readme (a block that begins "@echo off") is
# saved, under the name that the paragraph above it gives, in the folder of
# the command that follows it; under wine it runs again where the tool ends
# with status 1 and with 2, and must echo its message for that status
# alone. A command that cannot run on the system that runs it here is
# named, with the reason ("not run: ..."), and every other indented block
# of a readme is the list of its files, which must be those of its folder,
# or a failure: so a new line is run or named.
. "$(dirname "$0")/lib.sh"
system=$4

# commands TEXT...: each text's commands, into the current folder: the
# line "K<tab>SECTION<tab>TEXT<tab>KIND<tab>FOLDER<tab>COMMAND<tab>BLOCK" in
# plan for command K (KIND: cmd, ps for PowerShell, sh; BLOCK, its run of
# prompts that no prose parts), K.screen where the text
# shows its screen (trailing blanks and CRs dropped), K.bat and K.name for
# the batch file saved before it, and files.TEXT, the list of files;
# stray has the lines that are none of these. A readme is a text named
# README*, whose blocks are indented by two spaces and whose headings are
# underlined; in a manual, rendered, every heading is in the first column.
commands() {
	awk 'function flag(what) { print text ": " what > "stray" }
		FNR == 1 { text = FILENAME; sub(/.*\//, "", text); readme = text ~ /^README/
			section++; para = last = ""; prose = ""; open = 0 }
		{ sub(/\r$/, ""); line = $0 }
		line ~ /^[ \t]*$/ { para = ""; open = 0; next }
		readme && line ~ /^(==+|--+)$/ { section++; para = last = "prose"; next }
		!readme && line ~ /^[^ ]/ { section++; para = last = "prose"; next }
		readme && line !~ /^  / { if (para != "prose") prose = ""; prose = prose " " line; para = last = "prose"; next }
		{ bare = line; sub(/^ +/, "", bare) }
		para == "batch" { print bare > ((k + 1) ".bat"); next }
		bare ~ /^(PS )?[A-Za-z]:\\[^>]*> ?[^ ]/ || bare ~ /^\$ [^ ]/ {
			k++; kind = "cmd"; folder = ""
			if (bare ~ /^\$ /) { kind = "sh"; sub(/^\$ /, "", bare) }
			else {
				if (bare ~ /^PS /) { kind = "ps"; sub(/^PS /, "", bare) }
				folder = bare; sub(/>.*/, "", folder); sub(/^[^>]*> ?/, "", bare)
			}
			if (last != "session") block++
			printf "%d\t%d\t%s\t%s\t%s\t%s\t%d\n", k, section, text, kind, folder, bare, block > "plan"
			if (batch != "") { print batch > (k ".name"); close(k ".bat"); batch = "" }
			para = last = "session"; open = 1; next
		}
		!readme { para = last = "prose"; next }
		para == "session" && open { sub(/^  /, "", line); sub(/ +$/, "", line)
			print line > (k ".screen"); next }
		para == "" && tolower(bare) == "@echo off" {
			n = split(prose, word, /[ ():,]+/); batch = ""
			for (i = 1; i <= n; i++) if (word[i] ~ /^[A-Za-z0-9_]+\.(bat|BAT)$/) batch = word[i]
			if (batch == "") flag("a batch file that no paragraph names: " line)
			para = last = "batch"; print bare > ((k + 1) ".bat"); next }
		(para == "" || para == "files") && line ~ /^  [^ ]+\.[^ ]+  +[^ ]/ {
			split(bare, word, " "); print word[1] > ("files." text); para = last = "files"; next }
		{ flag(line); para = last = "stray" }' "$@"
	touch plan stray
}

# shown K OUT ERR: whether the screen of command K is OUT's lines, then
# ERR's.
shown() {
	cat "$2" "$3" | tr -d '\r' | sed 's/ *$//' >got.screen
	cmp -s got.screen "$1.screen" ||
		{ fail "the screen differs"; diff "$1.screen" got.screen | head -8; return 1; }
}

# field K N: field N of command K's line in the plan.
field() { awk -F '\t' -v k="$1" -v n="$2" '$1 == k { print $n }' plan; }

# runs_tool COMMAND: whether COMMAND runs the tool, by any path, as a
# command of its own (after &&, & or |, and the variables that sh sets for
# it), not as a word of another one.
runs_tool() {
	printf '%s\n' "$1" |
		grep -Eiq '(^|[&|] *)([a-z_]+=[^ ]* +)*([^ ]*[\\/])?userlist(\.exe|\.com)?( |$)'
}

# listed TEXT FOLDER: whether the list of files of TEXT is FOLDER's files.
listed() {
	begin "$1: the files listed"
	if [ ! -f "files.$1" ]; then
		fail "no list of files"
		return
	fi
	(cd "$2" && ls) | sort >files.there
	sort "files.$1" | cmp -s - files.there && pass ||
		{ fail "not the files of its folder"; sort "files.$1" | diff - files.there; }
}

# strays: a case for each line of a readme that is no command, no screen,
# no batch file and no file of the list: the test would not run it.
strays() {
	while IFS= read -r line; do
		begin "$line"
		fail "an indented line of a readme that is no command at the prompt, screen, batch file or file of the list"
	done <stray
}

# judged K OUT ERR [SHELL]: the verdict of command K, run with its results
# in OUT and ERR: its screen, where the text gives one, else standard error
# empty, or "End of input." alone where it runs the tool; where SHELL is
# given, the messages of the system's shell for a command that failed,
# which it writes to standard output, must not be there.
judged() {
	[ -f "$2" ] && [ -f "$3" ] || { fail "it did not run"; return; }
	if [ -f "$1.screen" ]; then
		shown "$1" "$2" "$3" || return
	else
		if [ -n "${4-}" ] && grep -Eq "$4" "$2"; then
			fail "the shell says it failed"; grep -E "$4" "$2" | head -3; return
		fi
		tr -d '\r' <"$3" >got.err
		if runs_tool "$(field "$1" 6)"; then
			printf 'End of input.\n' | cmp -s - got.err ||
				{ fail "standard error is not End of input. alone"; head -5 got.err; return; }
		elif [ -s got.err ]; then
			fail "it wrote to standard error"; head -5 got.err; return
		fi
	fi
	pass
}

# moved K CWD MAP: whether the folder in CWD, which command K left the shell
# in, is the one that the next prompt of its block names, mapped by the
# sed script MAP to this machine's name of it, in any case.
moved() {
	next=$(awk -F '\t' -v k="$1" '$1 == k { b = $7 } $1 == k + 1 && $7 == b { print $5 }' plan)
	[ -n "$next" ] || return 0
	want=$(printf '%s\n' "$next" | sed "$3" | sed 's/\\$//' | tr 'a-z' 'A-Z')
	got=$(tr -d '\r' <"$2" 2>/dev/null | sed 's/ *$//; s/\\$//' | tr 'a-z' 'A-Z')
	[ "$got" = "$want" ] || { fail "it leaves the shell in ${got:-no folder}, not $next"; return 1; }
}

# manual_text TEXT SYSTEM: the zip's manual, TEXT, as its reader sees it:
# a header of SYSTEM's, not a Linux manual page's, and no word broken
# across lines (a line may still end at a hyphen of the word itself, as
# "read-only" does in the page).
manual_text() {
	begin "$(basename "$1"): the manual's header"
	[ -f "$1" ] || { fail "no $1"; return; }
	head -1 "$1" | tr -d '\r' | grep -iq "^userlist [0-9.]* for $2: the manual\$" && pass ||
		fail "the header is $(head -1 "$1")"
	begin "$(basename "$1"): no word broken at a line's end"
	tr -d '\r' <"$1" | awk 'prev != "" { w = $1; sub(/[^A-Za-z].*/, "", w); print prev w; prev = "" }
		/[A-Za-z]-$/ { prev = $NF }' >broken
	tr -d '\\' <"$src/docs/userlist.1" >page
	while read -r word; do
		grep -qF -- "$word" page || fail "$word, broken"
	done <broken
	case_failed || pass
}

# zip_folder CMAKE BUILD_DIR FOLDER SYSTEM: the build installed in FOLDER
# as its zip holds it, the manual rendered as SYSTEM's (windows or dos).
zip_folder() {
	"$1" --install "$2" --prefix "$3" >/dev/null &&
		"$1" -DCPACK_TEMPORARY_INSTALL_DIRECTORY="$3" -DCPACK_USERLIST_MANUAL="$4" \
			-P "$src/cmake/render-man.cmake"
}

# zip_texts FOLDER SYSTEM: the commands of the readme and the manual in
# FOLDER planned, the readme's list of files and the manual's text
# checked, and no indented line of no known kind.
zip_texts() {
	commands "$1/README.TXT" "$1/USERLIST.TXT"
	listed README.TXT "$1"
	manual_text "$1/USERLIST.TXT" "$2"
	strays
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
	# Its lines but those that install, which need a root shell and would
	# change the machine; what they install must be where they take it from.
	printf '%s\n' "$block" | grep -v '^install ' | sed "s/$said/$mine/g" >try.sh
	$limit env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 sh -e try.sh >got.out 2>got.err </dev/null
	status=$?
	cp "$listing" want.out && end
	expect 0
	installs=$(printf '%s\n' "$block" | awk '$1 == "install" { print $(NF - 1) }' |
		sed "s/$said/$mine/g")
	begin "what the README installs from the archive"
	[ -n "$installs" ] || fail "no line installs a file"
	printf '%s\n' "$block" | grep '^install ' | while IFS= read -r line; do
		echo "not run: README: \`$line\`: it installs into this machine's /usr/local"
	done
	for file in $installs; do
		[ -f "$home/$file" ] && pass || fail "no $file in the archive"
	done
	# Every other command line of the README: each line of a ```sh
	# block, each "$ " line of another block (the lines after it, to the
	# next, its screen) or any other line of one, and each code span of
	# the prose that is a command line (one that sets a variable, or a
	# word in lower case and its arguments: "End of input." and the
	# reports are none). Each is run here, or named as another test's or as
	# one that cannot run on Linux, by its section and the first word of
	# its block (of a session, "$"), or of the span; any other fails, as
	# does a row of the table that no line has.
	mkdir -p "$top/bin" "$top/readme/board" "$top/readme/empty" "$top/readme/clone/docs" \
		"$top/man/man1" "$top/rhome" || exit 1
	cp "$userlist" "$top/bin/userlist" && cp "$src/examples/USER.BBS" "$top/readme/board/" &&
		cp "$src/docs/userlist.1" "$top/readme/clone/docs/" &&
		cp "$home/$mine/docs/userlist.1" "$top/man/man1/" || exit 1
	cd "$top/readme" || exit 1
	awk 'function word(s) { sub(/^([A-Za-z_][A-Za-z0-9_]*=[^ ]* +)*/, "", s); sub(/ .*/, "", s); return s }
		function add(kind, key, line) { if ((section, line) in seen) return; seen[section, line] = 1; k++
			printf "%d\t%s\tREADME.md\t%s\t%s\t%s\t%d\n", k, section, kind, key, line, block > "plan" }
		/^```/ { inside = !inside; sh = $0 ~ /^```sh/; block++; key = cont = ""; open = 0; next }
		inside && sh { line = $0; if (cont != "") { sub(/^ +/, "", line); line = cont line }; cont = ""
			if (line ~ /\\$/) { sub(/\\$/, "", line); cont = line; next }
			if (key == "") key = word(line); add("sh", key, line); next }
		inside && /^\$ / { if (key == "") key = "$"; add("session", key, substr($0, 3)); open = 1; next }
		inside && open { line = $0; sub(/ +$/, "", line); print line > (k ".screen"); next }
		inside { if (key == "") key = word($0); add("line", key, $0); next }
		/^#+ / { section = $0; sub(/^#+ /, "", section); next }
		{ line = $0; gsub(/\\\|/, "\001", line); n = split(line, part, "`")
			if (n > 0 && n % 2 == 0) { print "a code span that its line does not close: " $0 > "stray"; next }
			for (i = 2; i < n; i += 2) { span = part[i]; gsub(/\001/, "|", span)
				if (span ~ /^([A-Za-z_][A-Za-z0-9_]*=[^ ]* +)+[^ ]/ || span ~ /^[a-z.\/~][A-Za-z0-9._\/-]* +[^ ]/)
					add("span", word(span), span) } }' "$src/README.md"
	touch plan stray
	# Section, first word, and who runs its lines: here, in the board's
	# folder, one without a user file, or a clone's; the archive's case
	# above; another test; or why none can here.
	cat >table <<-'TABLE'
		userlist	$	board
		userlist	man	clone
		Install	su	not run: a root shell, which tests/fresh.sh and tests/upgrade.sh start for the lines that change the system
		Install	sudo	not run: a root shell, which tests/fresh.sh and tests/upgrade.sh start for the lines that change the system
		Install	apt	tests/fresh.sh
		Checking a download	gpgv	tests/upgrade.sh
		Checking a download	certutil	not run: Windows' own: wine's certutil computes no sums, and wine has no PowerShell
		Checking a download	dpkg	board
		Checking a download	uname	board
		Checking a download	tar	archive
		Checking a download	cp	tests/fresh.sh
		Every machine of a board from one apt repository	sh	tests/upgrade.sh
		Every machine of a board from one apt repository	install	tests/upgrade.sh
		Every machine of a board from one apt repository	apt	tests/upgrade.sh
		Usage	$	board
		Usage	userlist	board
		Names with accents	userlist	board
		When it fails	$	empty
		When it fails	userlist	board
		Build from source	sh	tests/fresh.sh
		Build from source	apt	tests/fresh.sh
		Build from source	cmake	not run: for systems other than Debian, where the package is installed instead (tests/fresh.sh)
	TABLE
	# Lines of a block that are no command: the synopsis.
	synopsis='userlist [level]'
	awk -F '\t' 'NR == FNR { runner[$1 FS $2] = $3; next }
		{ key = $2 FS $5; used[key] = 1; print $1 "\t" (key in runner ? runner[key] : "") }
		END { for (key in runner) if (!(key in used)) print key > "unused" }' table plan >runners
	while IFS= read -r line; do
		begin "README: $line" && fail "a line that this test cannot read"
	done <stray
	[ ! -f unused ] || while IFS='	' read -r section word; do
		begin "README: the table's $section, $word" && fail "no command line of the README is there"
	done <unused
	while IFS='	' read -r k runner; do
		line=$(field "$k" 6)
		case $runner in
		archive) continue ;; # the case above runs its block, naming what it installs
		tests/*) printf 'not run here: README: `%s`: run by %s on a fresh system\n' "$line" "$runner"; continue ;;
		not\ run:*) printf 'not run: README: `%s`: %s\n' "$line" "${runner#not run: }"; continue ;;
		esac
		[ "$line" != "$synopsis" ] || continue
		begin "README: $line"
		case $runner in
		board | empty | clone) ;;
		*) fail "a command line in \"$(field "$k" 2)\" that no runner here knows"; continue ;;
		esac
		word=$(field "$k" 5 | sed 's/^\$$/userlist/')
		PATH=$top/bin:/usr/bin:/bin command -v "$word" >/dev/null ||
			{ lack "$word$([ "$word" != man ] || echo ' (apt-get install man-db)')"; continue; }
		has_pty || continue
		# Standard output on a terminal, a UTF-8 one as the README's
		# sessions have it, then standard error.
		printf '{ %s\n} 2>%s\n' "$line" "$top/readme/$k.err" >"$k.sh"
		(cd "$runner" && timeout -k 10 60 env -i HOME="$top/rhome" PATH="$top/bin:/usr/bin:/bin" \
			LC_ALL=C.UTF-8 MANPAGER=cat MANPATH="$top/man" script -qec "sh $top/readme/$k.sh" /dev/null \
			</dev/null >"$top/readme/$k.out")
		st=$?
		[ $st != 124 ] || { fail "it did not end in a minute"; continue; }
		[ $runner = empty ] && want=1 || want=0
		[ $st = $want ] || { fail "exit status $st, not $want"; continue; }
		judged "$k" "$k.out" "$k.err"
	done <runners
	# The manual's commands, in a board's folder of the example user file,
	# with the tool on the PATH and the package's examples where the
	# package puts them, here a folder of the run's own.
	command -v groff >/dev/null || { begin "the manual's commands" && lack "groff"; summary "tryit linux"; exit; }
	mkdir -p "$top/board" "$top/doc/userlist/examples" "$top/manual" "$top/mhome" || exit 1
	cp "$src/examples/USER.BBS" "$top/board/" &&
		cp "$src/examples/USER.BBS" "$top/doc/userlist/examples/" || exit 1
	cd "$top/manual" || exit 1
	groff -man -Tascii -P-cbou "$src/docs/userlist.1" >userlist.1.txt 2>/dev/null
	commands userlist.1.txt
	map="s|/usr/share/doc/userlist/|$top/doc/userlist/|g"
	for section in $(cut -f2 plan | sort -nu); do
		{
			printf 'cd "%s" || exit 1\n' "$top/board"
			awk -F '\t' -v s="$section" '$2 == s { print $1 "\t" $6 }' plan | while IFS='	' read -r k line; do
				r=$top/manual/$k
				printf '{ %s\n} >%s.out 2>%s.err </dev/null; echo $? >%s.st\n' \
					"$(printf '%s\n' "$line" | sed "$map")" "$r" "$r" "$r"
			done
		} >"section.$section"
		timeout -k 10 120 env -i HOME="$top/mhome" PATH="$top/bin:/usr/bin:/bin" LC_ALL=C.UTF-8 \
			sh "section.$section"
		[ $? != 124 ] || { begin "sh: section $section" && fail "it did not end in two minutes"; }
	done
	for k in $(cut -f1 plan); do
		begin "userlist.1: $(field "$k" 6)"
		st=$(cat "$k.st" 2>/dev/null)
		[ "$st" = 0 ] || { fail "exit status ${st:-none}, not 0"; continue; }
		judged "$k" "$k.out" "$k.err"
	done
	[ -s plan ] || { begin "userlist.1" && fail "no command at the prompt"; }
	;;
windows)
	# The zip's folder, C:\userlist, and a board's, C:\BBS.
	drive=$top/c folder=$top/c/userlist
	mkdir -p "$drive/BBS" "$top/d" "$top/results" && cp "$src/examples/USER.BBS" "$drive/BBS/" || exit 1
	zip_folder "$5" "$6" "$folder" windows || exit 1
	cd "$top/results" || exit 1
	zip_texts "$folder" Windows
	# Wine's name of a folder here, and of the text's drives.
	win() { printf 'Z:%s' "$1" | tr / '\\'; }
	wc=$(win "$drive") wd=$(win "$top/d")
	map="s/[Cc]:\\\\/$(printf '%s' "$wc" | sed 's/\\/\\\\/g')\\\\/g; s/[Dd]:\\\\/$(printf '%s' "$wd" | sed 's/\\/\\\\/g')\\\\/g"
	res=$(win "$top/results")
	# What wine's programs cannot do as Windows does.
	reason() {
		case $(field "$1" 4):$(field "$1" 6) in
		ps:*) echo "wine has no PowerShell" ;;
		*'| find '* | *'| findstr '*) echo "wine's find and findstr take no switches" ;;
		*:certutil\ *) echo "wine's certutil computes no sums" ;;
		*:chcp\ *) echo "wine's chcp sets no code page" ;;
		esac
	}
	# Each section in one cmd: each command a batch file of its own, called
	# with its output kept, and the folder it leaves the shell in.
	for section in $(cut -f2 plan | sort -nu); do
		first='' last=''
		for k in $(awk -F '\t' -v s="$section" '$2 == s { print $1 }' plan); do
			[ -z "$(reason "$k")" ] || continue
			dir=$(field "$k" 5 | sed "$map") block=$(field "$k" 7)
			[ -n "$first" ] || { first=$k; printf '@echo off\r\n'; }
			# A block of its own starts in the folder of its prompt.
			[ "$block" = "$last" ] || printf 'cd /d %s\r\n' "$dir"
			last=$block
			field "$k" 6 | sed "$map" | sed 's/$/\r/' >"$k.bat.cmd"
			if [ -f "$k.name" ]; then
				there=$(printf '%s' "$dir" | sed 's/^Z://' | tr '\\' /)
				sed "$map" "$k.bat" | sed 's/$/\r/' >"$there/$(cat "$k.name")"
			fi
			printf 'call %s\\%s.bat.cmd >%s\\%s.out 2>%s\\%s.err\r\ncd >%s\\%s.cwd\r\n' \
				"$res" "$k" "$res" "$k" "$res" "$k" "$res" "$k"
		done >"section.$section.bat"
		[ -s "section.$section.bat" ] || continue
		# Two minutes for a section, which takes a second: a command that
		# waits for the console ends there, and its case fails.
		timeout -k 10 120 $emulator cmd /c "$res\\section.$section.bat" \
			>"section.$section.out" 2>&1 </dev/null
		[ $? != 124 ] || { begin "cmd: section $section" && fail "it did not end in two minutes"; }
	done
	for k in $(cut -f1 plan); do
		begin "$(field "$k" 3): $(field "$k" 6)"
		why=$(reason "$k")
		[ -z "$why" ] || { skip "not run: $why"; continue; }
		moved "$k" "$k.cwd" "$map" || continue
		judged "$k" "$k.out" "$k.err"
	done
	# A batch file's tests of ERRORLEVEL, which a whole listing (status 0)
	# never reaches: run again in a folder with no user file (status 1),
	# and with a code page that none is (status 2), each must echo the
	# message of its highest "if errorlevel N" up to that status, alone.
	for k in $(cut -f1 plan); do
		[ -f "$k.name" ] || continue
		bat=$(cat "$k.name")
		for s in 1 2; do
			begin "$(field "$k" 3): $bat, where userlist ends with status $s"
			mkdir -p "$top/errorlevel/$s" && sed "$map" "$k.bat" | sed 's/$/\r/' >"$top/errorlevel/$s/$bat" ||
				{ fail "its folder could not be made"; continue; }
			want=$(tr -d '\r' <"$k.bat" | awk -v s=$s 'tolower($1) == "if" && tolower($2) == "errorlevel" &&
				$3 + 0 <= s && $3 + 0 > best && tolower($4) == "echo" {
					best = $3 + 0; msg = $0; for (i = 0; i < 4; i++) sub(/^[^ ]+ +/, "", msg) } END { print msg }')
			{
				printf '@echo off\r\n'
				[ $s = 1 ] || printf 'set USERLIST_CODEPAGE=1252\r\n'
				printf 'cd /d %s\r\ncall %s >%s\\el.%s.out 2>%s\\el.%s.err\r\n' \
					"$(win "$top/errorlevel/$s")" "$bat" "$res" "$s" "$res" "$s"
			} >"el.$s.bat"
			timeout -k 10 120 $emulator cmd /c "$res\\el.$s.bat" >"el.$s.log" 2>&1 </dev/null
			got=$(tr -d '\r' <"el.$s.out" 2>/dev/null)
			[ -n "$want" ] && [ "$got" = "$want" ] && pass ||
				fail "it echoes '${got:-nothing}', not '${want:-a message of the batch file}'"
		done
	done
	;;
dos)
	command -v dosbox >/dev/null || lack_all "dosbox"
	# The zip's directory, C:\USERLIST, and a board's on another drive,
	# D:\BBS; the runner, and the results, on C:.
	drive=$top/c folder=$top/c/USERLIST
	mkdir -p "$drive/R" "$top/d/BBS" && cp "$src/examples/USER.BBS" "$top/d/BBS/" &&
		cp "$(abs "$7")" "$drive/RUN.COM" || exit 1
	zip_folder "$5" "$6" "$folder" dos || exit 1
	cd "$drive/R" || exit 1
	zip_texts "$folder" DOS
	reason() {
		case $(field "$1" 6) in
		*'|'*) echo "DOSBox has no pipes" ;;
		esac
	}
	# One session of every section: each starts with both drives at their
	# root, in the folder of its first prompt. What changes the shell's own
	# state (a drive, its directory, a variable) runs in it; every other
	# command through RUN.COM in a shell of its own, whose standard output
	# and standard error it keeps.
	for section in $(cut -f2 plan | sort -nu); do
		first='' last=''
		for k in $(awk -F '\t' -v s="$section" '$2 == s { print $1 }' plan); do
			[ -z "$(reason "$k")" ] || continue
			dir=$(field "$k" 5) line=$(field "$k" 6) block=$(field "$k" 7)
			if [ -z "$first" ]; then
				first=$k
				printf 'C:\r\nCD \\\r\nD:\r\nCD \\\r\n'
			fi
			# A block of its own starts in the folder of its prompt.
			[ "$block" = "$last" ] || printf '%s\r\nCD %s\r\n' "${dir%%\\*}" "\\${dir#*\\}"
			last=$block
			if [ -f "$k.name" ]; then
				there=$top/$(printf '%s' "${dir%%:*}" | tr 'A-Z' 'a-z')/$(printf '%s' "${dir#*\\}" | tr '\\' /)
				sed 's/$/\r/' "$k.bat" >"$there/$(cat "$k.name")"
			fi
			case $(printf '%s' "$line" | tr 'a-z' 'A-Z') in
			[A-Z]: | 'CD '* | 'SET '*) printf '%s\r\n' "$line" ;;
			*)
				printf '%s' " /C $line" | wc -c | awk '{ printf "%c", $1 }' >"$k.TL"
				printf ' /C %s\r' "$line" >>"$k.TL"
				here=${dir%\\}
				printf 'COPY C:\\R\\%s.TL TAIL.TXT >NUL\r\nC:\\RUN.COM /T Z:\\COMMAND.COM\r\n' "$k"
				for f in OUT ERR; do
					printf 'COPY %s\\%s.TXT C:\\R\\%s.%s >NUL\r\nDEL %s\\%s.TXT\r\n' \
						"$here" "$f" "$k" "$f" "$here" "$f"
				done
				printf 'DEL %s\\TAIL.TXT\r\nDEL STATUS.TXT\r\nIF EXIST READ.TXT DEL READ.TXT\r\n' "$here"
				;;
			esac
			printf 'CD >C:\\R\\%s.CWD\r\n' "$k"
		done
	done >"$drive/TRY.BAT"
	printf 'exit\r\n' >>"$drive/TRY.BAT"
	printf '[sdl]\noutput=surface\n[cpu]\ncycles=max\n[autoexec]\nmount c "%s"\nmount d "%s"\nc:\nTRY.BAT\n' \
		"$drive" "$top/d" >"$top/dosbox.conf"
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
		begin "DOSBox" && fail "the session did not end in a minute"
	fi
	wait $box
	# What DOSBox's shell says, on standard output, of a command it could
	# not carry out.
	failed='Illegal command|Unable to|not found|Invalid|denied|No such'
	for k in $(cut -f1 plan); do
		line=$(field "$k" 6)
		begin "$(field "$k" 3): $line"
		why=$(reason "$k")
		[ -z "$why" ] || { skip "not run: $why"; continue; }
		moved "$k" "$k.CWD" "" || continue
		case $(printf '%s' "$line" | tr 'a-z' 'A-Z') in
		[A-Z]: | 'CD '* | 'SET '*)
			# Run by the session's own shell, which keeps no output.
			[ ! -f "$k.screen" ] && pass || fail "a screen that this test cannot see" ;;
		*) judged "$k" "$k.OUT" "$k.ERR" "$failed" ;;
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

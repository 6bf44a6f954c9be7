#!/bin/sh
# CI's own checks, which take a moment: its summary, on logs made up for
# each way that a run ends, names the step where it failed and each suite
# not run once; and no ctest runs without tests (--no-tests=error, or
# noTestsAction in a test preset), as one that finds none passes: the
# search for them is tried on each form of a call planted in a copy.
#
#	sh .ci/selftest.sh
set -u
# Its scratch folder goes however it ends, by a kill that no trap sees too.
scratch_lib=$(cd "$(dirname "$0")/../tests" && pwd)/scratch.sh || exit 1
. "$scratch_lib"
scratch_mark "$@"
cd "$(dirname "$0")/.." || exit 1
scratch_start
tmp=$scratch
failed=0

# case NAME STATUS: the summary of the log on standard input, for a run
# that ended with STATUS, against the lines of $want.
case_() {
	cat >"$tmp/log"
	bash .ci/run --summary "$tmp/log" "$2" >"$tmp/got"
	printf '%s\n' "$want" | diff - "$tmp/got" >"$tmp/diff" ||
		{ echo "FAIL: summary: $1"; cat "$tmp/diff"; failed=$((failed + 1)); }
}
counts='Debian testing, not gating: 0 passed, 0 failed, 0 skipped
0 passed, 0 failed, 0 skipped'

want="$counts
CI FAILED (status 100) before its first step"
case_ "a failure before the first step" 100 <<'LOG'
E: Unable to locate package nothing
LOG

want="== build and test: 100% tests passed, 0 tests failed out of 5
Debian testing, not gating: 0 passed, 0 failed, 0 skipped
4 passed, 0 failed, 1 skipped
CI FAILED (status 1) in: == qemu's programs and handlers"
case_ "a failure in a step with no parts, counts before it" 1 <<'LOG'
== build and test
100% tests passed, 0 tests failed out of 5
The following tests did not run:
	  3 - disk (Skipped)
== fuzzing
Done 100 runs in 60 second(s)
== qemu's programs and handlers
qemu.sh: no qemu handlers in qemu-user-static, nor in qemu-user
LOG

want="not run: aarch64 with qemu's handlers registered: no namespace here has handlers of its own (binfmt.sh says why, above)
not run: foreign trixie: a_armel.deb: the mirror lacks trixie's base packages for armel: 404
$counts
CI FAILED (status 1) in: == foreign trixie: b_s390x.deb: debootstrap --variant=minbase --arch=s390x trixie
  FAIL: foreign trixie: b_s390x.deb: debootstrap"
case_ "a failure in a part, after a suite not run, each listed once" 1 <<'LOG'
== aarch64
binfmt.sh: not run: this kernel gives a user namespace no binfmt_misc of its own (Linux 6.7 on)
not run: aarch64 with qemu's handlers registered: no namespace here has handlers of its own (binfmt.sh says why, above)
== aarch64 took 100 s
== foreign
== foreign trixie: a_armel.deb: debootstrap --variant=minbase --arch=armel trixie
not run: foreign trixie: a_armel.deb: the mirror lacks trixie's base packages for armel: 404
== foreign trixie: b_s390x.deb: debootstrap --variant=minbase --arch=s390x trixie
FAIL: foreign trixie: b_s390x.deb: debootstrap
foreign trixie: failed: b_s390x.deb
LOG

want="== fresh bookworm: lintian a_armhf.deb: sh tests/lintian.sh ../a_armhf.deb: 100% tests passed, 0 tests failed out of 1
Debian testing, not gating: 0 passed, 0 failed, 0 skipped
1 passed, 0 failed, 0 skipped
CI FAILED (status 1) in: == fresh bookworm, after == fresh bookworm: lintian a_armhf.deb: sh tests/lintian.sh ../a_armhf.deb had ended
  FAIL: fresh bookworm: armhf"
case_ "a failure after the step's last part ended, with its part that failed" 1 <<'LOG'
== fresh bookworm
== fresh bookworm: armhf: sh tools/deps.sh armhf && cmake --workflow --preset armhf
FAIL: fresh bookworm: armhf
== fresh bookworm: lintian a_armhf.deb: sh tests/lintian.sh ../a_armhf.deb
100% tests passed, 0 tests failed out of 1
== fresh bookworm: lintian a_armhf.deb took 3 s
fresh bookworm: failed: armhf
LOG

want="== fresh bookworm: quick start, the tests: ctest: 90% tests passed, 1 tests failed out of 10
== fresh forky: quick start, the tests: ctest: 100% tests passed, 0 tests failed out of 4
Debian testing, not gating: 3 passed, 0 failed, 1 skipped
9 passed, 1 failed, 0 skipped"
case_ "a run that passed, with Debian testing apart" 0 <<'LOG'
== fresh bookworm
== fresh bookworm: quick start, the tests: ctest
90% tests passed, 1 tests failed out of 10
== fresh bookworm: quick start, the tests took 80 s
== fresh bookworm took 300 s
== fresh forky (not gating)
== fresh forky: quick start, the tests: ctest
100% tests passed, 0 tests failed out of 4
The following tests did not run:
	  3 - disk (Skipped)
== summary: each suite's result
FAIL: nothing after the summary's own line counts
not run: nor is a suite listed again
LOG

want="== fresh bookworm: armhf: sh tools/deps.sh armhf && cmake --workflow --preset armhf: 100% tests passed, 0 tests failed out of 30
Debian testing, not gating: 0 passed, 0 failed, 0 skipped
30 passed, 0 failed, 0 skipped
CI FAILED (status 143) after == fresh bookworm had ended"
case_ "a run cut off after a step ended, its parts too, before the next began" 143 <<'LOG'
== fresh bookworm
== fresh bookworm: armhf: sh tools/deps.sh armhf && cmake --workflow --preset armhf
100% tests passed, 0 tests failed out of 30
== fresh bookworm: armhf took 200 s
== fresh bookworm took 900 s
LOG

# The FAIL lines shown are the failing step's alone, ten at most: those of
# a step that does not gate, which CI went on past, are left out.
want="== fresh forky: quick start, the tests: ctest: 50% tests passed, 1 tests failed out of 2
Debian testing, not gating: 1 passed, 1 failed, 0 skipped
0 passed, 0 failed, 0 skipped
CI FAILED (status 1) in: == foreign
$(seq -f '  FAIL: foreign: %g' 10)
  and 2 more FAIL lines"
case_ "a failure with twelve FAIL lines, after a step that failed but does not gate" 1 <<LOG
== fresh forky (not gating)
== fresh forky: quick start, the tests: ctest
50% tests passed, 1 tests failed out of 2
FAIL: fresh forky: quick start, the tests
== fresh forky (not gating) took 60 s
== foreign
$(seq -f 'FAIL: foreign: %g' 12)
LOG

# unguarded ROOT: each ctest under ROOT that would pass with no tests, as
# FILE:LINE: LINE, and each test preset without "noTestsAction": "error".
# Its calls are those of CI, of the scripts (sh and Python) and of the
# documents' blocks of code: ctest as a command word, in a subshell, a
# command substitution, a string, after && or ;, by its path, with any
# arguments or none; a line continued with \ is one. Each call names
# --no-tests=error itself, with a preset too, as the preset may be a
# user's own. Comments and the documents' prose are left alone.
unguarded() {
	(cd "$1" && awk -v q="'" '
	BEGIN { call = "(^|[[:space:](`\"" q "/])ctest([[:space:])`\"" q "]|$)" }
	FNR == 1 { block = 0; held = 0 }
	{ md = FILENAME ~ /\.md$/ }
	md && /^[[:space:]]*(```|~~~)/ { block = !block; next }
	md && !block { next }
	{
		text = $0
		sub(/(^|[[:space:]])#.*/, "", text)
		if (!held) { first = FNR; shown = $0; cmd = text } else cmd = cmd " " text
		held = sub(/\\$/, "", cmd)
		if (held) next
		n = split(cmd, part, /&&|\|\|?|;/)
		for (i = 1; i <= n; i++)
			if (part[i] ~ call && part[i] !~ /--no-tests=error/) {
				print FILENAME ":" first ": " shown
				break
			}
	}' .ci/run $(ls tests/*.sh tests/*.py tools/*.sh bench/*.sh ./*.md docs/*.md 2>/dev/null | sed 's|^\./||'))
	python3 -c 'import json, sys
for t in json.load(open(sys.argv[1])).get("testPresets", []):
	if t.get("execution", {}).get("noTestsAction") != "error": print("CMakePresets.json: test preset", t["name"])' \
		"$1/CMakePresets.json"
}
found=$(unguarded .)
if [ -n "$found" ]; then
	echo "FAIL: ctest that passes with no tests (--no-tests=error, or noTestsAction in its preset):"
	echo "$found"
	failed=$((failed + 1))
fi

# Each form of a call planted in a scratch copy, in each kind of file, must
# be found there, and nothing else: neither the tree's own calls nor the
# planted lines that are no calls, or that say --no-tests=error.
copy=$tmp/copy
mkdir "$copy" && cp -R .ci tests tools bench docs README.md CMakePresets.json "$copy/" || exit 1
want=
# plant FILE FOUND LINE...: LINES added to FILE in the copy (for a
# document, in a block of code fenced by $fence, or by ```sh); FOUND
# is yes where the first of them is a call that the search must report.
plant() {
	f=$copy/$1 found=$2
	shift 2
	open=${fence:-'```sh'}
	case $f in *.md) printf '%s\n' "$open" >>"$f" ;; esac
	at=$(($(wc -l <"$f") + 1))
	printf '%s\n' "$@" >>"$f"
	case $f in *.md) printf '%s\n' "${open%sh}" >>"$f" ;; esac
	[ "$found" = no ] || want="$want${want:+
}${f#"$copy"/}:$at: $1"
}
plant .ci/run yes 'ctest --test-dir build --output-on-failure'
plant .ci/run yes '(cd build && ctest)'
plant .ci/run yes 'cmake --build build && ctest --test-dir build -j "$jobs"'
plant .ci/run yes 'ctest --preset armhf'
plant tests/cli.sh yes '	cd build; ctest'
plant tests/cli.sh yes 'n=$(cd build && ctest -N | wc -l)'
plant tests/cli.sh yes 'ctest --test-dir build --no-tests=error && ctest --test-dir build-release'
plant tests/cli.sh yes 'ctest --test-dir build \' '	--output-on-failure'
plant tests/cli.sh no 'ctest --test-dir build \' '	--no-tests=error'
plant tests/cli.sh no '# ctest --test-dir build, in a comment' 'ctest=$PPID' 'kill -0 "$ctest"'
plant tests/fresh.sh yes '	as_newcomer "cd build && ctest --output-on-failure"'
plant tools/release.sh yes '/usr/bin/ctest --test-dir "$build"'
plant bench/run.sh yes '(cd build && ctest -R lister) || ctest --test-dir build-dos'
plant tests/docs.py yes 'subprocess.run(["ctest", "--test-dir", build], check=True)'
plant README.md yes 'cmake --build build && (cd build && ctest)'
# A block left open at a document's end is closed with it: the next
# document starts in its prose.
printf '%s\n' '```sh' >>"$copy/README.md"
fence='   ~~~sh'
plant docs/building.md yes '   ctest --test-dir build-armhf --output-on-failure'
fence=
plant docs/testing.md yes 'USERLIST_NEED_ALL=1 ctest --test-dir build -R disk'
printf '%s\n' '' '`ctest --test-dir build` in prose is no call' >>"$copy/docs/testing.md"
python3 -c 'import json, sys
p = json.load(open(sys.argv[1]))
p["testPresets"].append({"name": "planted", "configurePreset": "default"})
json.dump(p, open(sys.argv[1], "w"), indent=2)' "$copy/CMakePresets.json"
want="$want
CMakePresets.json: test preset planted"
unguarded "$copy" | sort >"$tmp/found"
printf '%s\n' "$want" | sort | diff - "$tmp/found" >"$tmp/diff" ||
	{ echo "FAIL: the search for ctest without tests, on calls planted in a copy:"; cat "$tmp/diff"; failed=$((failed + 1)); }

[ $failed = 0 ] && echo "selftest.sh: passed"

// mkuserbbs: writes a user file of invented users to standard output.
//
//	mkuserbbs [-c code] [-n count] [-t bytes] > USER.BBS
//
// -c sets the record-length code (default 9: records of 180 bytes), -n the number of records (the
// example users over and over; default: each example user once), -t the bytes of one more record
// that the file cuts off.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "user_file.h"

static const char USAGE[] =
    "usage: mkuserbbs [-c code] [-n count] [-t bytes] > USER.BBS\n"
    "  -c code   record length: code x 20 bytes, 180 for 0 (default 9: 180)\n"
    "  -n count  number of records, the example users over and over\n"
    "            (default: each example user once)\n"
    "  -t bytes  bytes of one more record that the file cuts off (default 0)\n";

// Whether standard output is a terminal, or on Windows a console, where
// binary records would fill the screen.
static bool to_terminal()
{
#ifdef _WIN32
	DWORD mode;
	return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(1)), &mode) != 0;
#else
	return isatty(1) != 0;
#endif
}

// A user file cut short on a full disk must not pass for a whole one.
static int refused()
{
	std::fprintf(stderr, "mkuserbbs: cannot write standard output: %s\n", std::strerror(errno));
	return 1;
}

static unsigned long long number(const char *arg, unsigned long long max)
{
	char *end;
	unsigned long long n = std::strtoull(arg, &end, 10);

	if (*arg == '\0' || *end != '\0' || n > max) {
		std::fprintf(stderr, "mkuserbbs: bad number: %s\n", arg);
		std::exit(2);
	}
	return n;
}

int main(int argc, char *argv[])
{
	unsigned code = 9;
	unsigned long long count = EXAMPLE_USERS.size(), trail = 0;

	for (int c; (c = getopt(argc, argv, "c:hn:t:")) != -1;) {
		if (c == 'c') {
			code = static_cast<unsigned>(number(optarg, 255));
		} else if (c == 'n') {
			count = number(optarg, 1ull << 40);
		} else if (c == 't') {
			trail = number(optarg, 5099);
		} else if (c == 'h') {
			std::fputs(USAGE, stdout);
			return 0;
		} else {
			std::fputs(USAGE, stderr);
			return 2;
		}
	}
	if (to_terminal()) {
		std::fputs(
		    "mkuserbbs: will not write records to a terminal: mkuserbbs > USER.BBS\n",
		    stderr);
		return 2;
	}
	std::size_t rec_len = record_length(code);
	if (trail >= rec_len) {
		std::fprintf(stderr, "mkuserbbs: -t must be below the record length\n");
		return 2;
	}

#ifdef _WIN32
	// The records are bytes: a text-mode stream would add a CR before
	// each 0x0A in them.
	_setmode(1, _O_BINARY);
#endif

	// Records are written a block at a time; the code goes into byte 161
	// of the file, whichever record holds it.
	constexpr std::size_t BLOCK = 1000;
	std::vector<unsigned char> block(BLOCK * rec_len);
	unsigned long long done = 0, total = count * rec_len + trail;
	while (done < total) {
		std::size_t size = total - done < block.size() ? total - done : block.size();
		for (std::size_t at = 0; at < size; at += rec_len) {
			auto i = (done + at) / rec_len % EXAMPLE_USERS.size();
			put_user(&block[at], rec_len, EXAMPLE_USERS[i]);
		}
		if (done == 0 && size > CODE_AT)
			block[CODE_AT] = static_cast<unsigned char>(code);
		if (std::fwrite(block.data(), 1, size, stdout) != size)
			return refused();
		done += size;
	}
	// The last block may still be in the stream: its close is a write too.
	if (std::fclose(stdout) != 0)
		return refused();
	return 0;
}

// userlist: lists the users of the bulletin board's "USER.BBS", one line each.
#include <cstdio>
#include <cstdlib>

#include "codepage.h"
#include "level.h"
#include "lister.h"
#include "scan.h"
#include "system.h"

static const char OPEN_ERROR[] = "\n\tError opening USER.BBS\n";

// Test builds refuse the first USERLIST_REFUSALS heap requests, to run the
// scan with its smaller chunk buffers end to end.
#ifndef USERLIST_REFUSALS
#define USERLIST_REFUSALS 0
#endif
static int refusals = USERLIST_REFUSALS;

static void *take_heap(std::size_t size)
{
	if (refusals > 0) {
		refusals--;
		return nullptr;
	}
	return std::malloc(size);
}

int main(int argc, char *argv[])
{
	select_level(argc, argv);
	// A mistyped code page is never silent, terminal or not.
	const CodePage *page;
	const char *setting = std::getenv(CODE_PAGE_SETTING);
	if (!choose_code_page(setting, &page)) {
		std::fprintf(stderr,
			     "userlist: %s=%s: not a code page; 437, 850, 852, 866 or raw\n",
			     CODE_PAGE_SETTING, setting);
		return 2;
	}
	if (!guard_std_streams()) {
		// Without a stand-in for the closed stream the user file could
		// take its place, so it is not opened at all.
		report_file_error(OPEN_ERROR);
		return 1;
	}

	// The lister keeps the lines in a block of its own, which the stream
	// need not copy again; on a terminal it writes them out as it goes.
	set_binary_output();
	bool terminal = output_is_terminal();
	if (!terminal)
		std::setvbuf(stdout, nullptr, _IONBF, 0);
	list_to_terminal(terminal, terminal && terminal_is_utf8() ? page : nullptr);

	int fd = open_user_file(USER_FILE);
	if (fd < 0) {
		report_file_error(OPEN_ERROR);
		return 1;
	}
	// The scan writes out and checks the last lines itself, before its
	// closing line.
	int status = list_user_file(fd, read_at, take_heap) ? 0 : 1;
	close_user_file(fd);
	return status;
}

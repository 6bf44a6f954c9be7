// userlist: lists the users of the bulletin board's "USER.BBS", one line each.
#include <cstdio>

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
	return take_memory(size);
}

// How the listing shows the texts: as the file has them in a file or a
// pipe, and on a terminal as it can show them; the bytes, marked, where the
// terminal shows the board's code page itself.
static void choose_show(bool terminal, unsigned number)
{
	if (!terminal) {
		show_texts(SHOW_BYTES);
		return;
	}
	if constexpr (!CONSOLE_SHOWS_CODE_PAGE) {
		if (number != RAW_CODE_PAGE) {
			if (terminal_is_utf8())
				show_texts(SHOW_UTF8, code_page_table(number));
			else
				show_texts(SHOW_ASCII);
			return;
		}
	}
	show_texts(SHOW_MARKED);
}

int main(int argc, char *argv[])
{
	select_level(argc, argv);
	// A mistyped code page is never silent, terminal or not.
	unsigned number;
	const char *setting = read_setting(CODE_PAGE_SETTING);
	if (!choose_code_page(setting, &number)) {
		std::fprintf(stderr,
			     "userlist: %s=%s: not a code page; see CODE PAGES in the manual\n",
			     CODE_PAGE_SETTING, setting);
		return 2;
	}
	if (!guard_std_streams()) {
		// Without a stand-in for the closed stream the user file could
		// take its place, so it is not opened at all.
		char msg[32];
		std::snprintf(msg, sizeof msg, "\n\tError opening %s\n", NULL_DEVICE);
		report_file_error(msg);
		return 1;
	}

	// The lister keeps the lines in a block of its own, which the stream
	// need not copy again; on a terminal it writes them out as it goes.
	set_binary_output();
	bool terminal = output_is_terminal();
	if (!terminal)
		std::setvbuf(stdout, nullptr, _IONBF, 0);
	choose_show(terminal, number);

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

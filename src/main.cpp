// userlist: lists the users of the bulletin board's "USER.BBS", one line each.
#include <cstdio>
#include <cstdlib>

#include "level.h"
#include "lister.h"
#include "scan.h"
#include "system.h"

// Large blocks for both streams: the listing of a big file then takes a few
// hundred system calls rather than tens of thousands.
static char input_buffer[1 << 17];
static char output_buffer[1 << 17];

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
	if (!guard_std_streams()) {
		// Without a stand-in for the closed stream the user file could
		// take its place, so it is not opened at all.
		report_file_error(OPEN_ERROR);
		return 1;
	}

	// On a terminal each line shows as it is written, and no text may
	// drive the terminal; elsewhere the listing goes out in large blocks,
	// byte for byte as the file holds it.
	bool terminal = output_is_terminal();
	if (!terminal)
		std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
	show_controls_as_marks(terminal);

	std::FILE *f = open_user_file(USER_FILE);
	if (f == nullptr) {
		report_file_error(OPEN_ERROR);
		return 1;
	}
	std::setvbuf(f, input_buffer, _IOFBF, sizeof input_buffer);
	int status = list_user_file(f, take_heap) ? 0 : 1;
	std::fclose(f);

	// A listing that could not be written is a failure: the stream keeps
	// the error of any write, so one test here covers every line.
	if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
		report_file_error("\n\tError writing standard output\n");
		status = 1;
	}
	return status;
}

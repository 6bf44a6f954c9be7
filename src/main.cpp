// userlist: lists the users of the bulletin board's "USER.BBS", one line each.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "level.h"
#include "scan.h"

// Large blocks for both streams: the listing of a big file then takes a few
// hundred system calls rather than tens of thousands.
static char input_buffer[1 << 17];
static char output_buffer[1 << 17];

static const char OPEN_ERROR[] = "\n\tError opening USER.BBS\n";

static void *take_heap(std::size_t size)
{
	return std::malloc(size);
}

// The user file is opened for writing too, so it must never be given the
// descriptor of a closed standard stream: the listing would be written into
// it. A closed one gets "/dev/null" opened the wrong way round, so that its
// use still fails as it would have.
static bool open_std_streams()
{
	for (int fd = 0; fd <= 2; fd++) {
		if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
			continue;
		if (open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) != fd)
			return false;
	}
	return true;
}

int main(int argc, char *argv[])
{
	select_level(argc, argv);
	if (!open_std_streams()) {
		// Without a stand-in for the closed stream the user file could
		// take its place, so it is not opened at all.
		report_file_error(OPEN_ERROR);
		return 1;
	}

	// On a terminal each line shows as it is written; elsewhere the listing
	// goes out in large blocks.
	if (!isatty(1))
		std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);

	std::FILE *f = std::fopen(USER_FILE, "r+b");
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

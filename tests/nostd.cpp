// nostd: runs a command line as a process started without some of its
// standard handles, as a service or a scheduled task may start the tool,
// or with the C library's table of descriptors handed down full, or with
// one descriptor free, as a parent that leaks them does; and exits with its
// status. For the Windows tests.
//
//	nostd in|out|err|outerr COMMAND_LINE
//	nostd full|free3|freelast PROGRAM
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "spawn.h"

// Fills this program's table of descriptors with the null device, and
// frees descriptor 3 or the last one, or none: the child's C library takes
// the table as it is handed down. Its status, or 2.
static int with_table(const char *which, const char *program)
{
	int last = -1;
	for (;;) {
		int fd = _open("NUL", _O_RDONLY);
		if (fd < 0)
			break;
		last = fd;
	}
	if (last < 3)
		return 2;
	if (std::strcmp(which, "free3") == 0)
		_close(3);
	else if (std::strcmp(which, "freelast") == 0)
		_close(last);
	intptr_t status = _spawnl(_P_WAIT, program, program, nullptr);
	return status < 0 ? 2 : static_cast<int>(status);
}

int main(int argc, char *argv[])
{
	if (argc != 3)
		return 2;
	const char *which = argv[1];
	if (std::strcmp(which, "full") == 0 || std::strncmp(which, "free", 4) == 0)
		return with_table(which, argv[2]);
	HANDLE in = std::strcmp(which, "in") == 0 ? nullptr : GetStdHandle(STD_INPUT_HANDLE);
	HANDLE out = std::strstr(which, "out") ? nullptr : GetStdHandle(STD_OUTPUT_HANDLE);
	HANDLE err = std::strstr(which, "err") ? nullptr : GetStdHandle(STD_ERROR_HANDLE);
	return run_child(argv[2], in, out, err, "nostd");
}

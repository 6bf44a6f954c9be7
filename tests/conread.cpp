// conread: runs a command line with standard output on the console, opened
// for reading alone: a handle with a console mode, as a terminal has, on
// which every write fails. Standard input and error are this program's.
// Exits with the command's status. For the Windows tests, on a console.
//
//	conread COMMAND_LINE
#include <cstdio>
#include <windows.h>

#include "spawn.h"

int main(int argc, char *argv[])
{
	if (argc != 2)
		return 2;
	SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
	HANDLE out = CreateFileA("CONOUT$", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
				 &inherit, OPEN_EXISTING, 0, nullptr);
	DWORD mode;
	if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) {
		std::fprintf(stderr, "conread: no console to open: error %lu\n", GetLastError());
		return 2;
	}
	return run_child(argv[1], GetStdHandle(STD_INPUT_HANDLE), out,
			 GetStdHandle(STD_ERROR_HANDLE), "conread");
}

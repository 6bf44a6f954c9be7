// holdfile: holds a file open for reading and writing, as the board holds
// USER.BBS while it runs, letting other programs share it as told, until a
// second file appears. For the Windows tests; prints "held" once it holds it.
//
//	holdfile FILE none|read|readwrite RELEASE
#include <cstdio>
#include <cstring>
#include <windows.h>

int main(int argc, char *argv[])
{
	if (argc != 4)
		return 2;
	DWORD share = std::strcmp(argv[2], "read") == 0        ? FILE_SHARE_READ
		      : std::strcmp(argv[2], "readwrite") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE
							       : 0;
	HANDLE h = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
			       FILE_ATTRIBUTE_NORMAL, nullptr);
	if (h == INVALID_HANDLE_VALUE) {
		std::printf("cannot open %s: error %lu\n", argv[1], GetLastError());
		return 1;
	}
	std::puts("held");
	std::fflush(stdout);
	while (GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES)
		Sleep(20);
	CloseHandle(h);
	return 0;
}

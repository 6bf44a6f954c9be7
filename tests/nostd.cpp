// nostd: runs a command line as a process started without some of its
// standard handles, as a service or a scheduled task may start the tool,
// and exits with its status. For the Windows tests.
//
//	nostd in|out|err|outerr COMMAND_LINE
#include <cstdio>
#include <cstring>
#include <windows.h>

int main(int argc, char *argv[])
{
	if (argc != 3)
		return 2;
	const char *which = argv[1];
	STARTUPINFOA si{};
	si.cb = sizeof si;
	si.dwFlags = STARTF_USESTDHANDLES;
	si.hStdInput = std::strcmp(which, "in") == 0 ? nullptr : GetStdHandle(STD_INPUT_HANDLE);
	si.hStdOutput = std::strstr(which, "out") ? nullptr : GetStdHandle(STD_OUTPUT_HANDLE);
	si.hStdError = std::strstr(which, "err") ? nullptr : GetStdHandle(STD_ERROR_HANDLE);
	PROCESS_INFORMATION pi;
	if (!CreateProcessA(nullptr, argv[2], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
			    &pi)) {
		std::fprintf(stderr, "nostd: cannot start %s: error %lu\n", argv[2],
			     GetLastError());
		return 2;
	}
	WaitForSingleObject(pi.hProcess, INFINITE);
	DWORD status = 2;
	GetExitCodeProcess(pi.hProcess, &status);
	return static_cast<int>(status);
}

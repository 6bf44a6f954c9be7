// What the Windows test helpers share: a command line run with the standard
// handles given, waited for, and its status.
#ifndef USERLIST_SPAWN_H
#define USERLIST_SPAWN_H

#include <cstdio>
#include <windows.h>

// Runs command with standard input, output and error in, out and err
// (nullptr: none at all); its exit status, or 2 where it cannot be started,
// which who, the helper's name, reports.
inline int run_child(char *command, HANDLE in, HANDLE out, HANDLE err, const char *who)
{
	STARTUPINFOA si{};
	si.cb = sizeof si;
	si.dwFlags = STARTF_USESTDHANDLES;
	si.hStdInput = in;
	si.hStdOutput = out;
	si.hStdError = err;
	PROCESS_INFORMATION pi;
	if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
			    &pi)) {
		std::fprintf(stderr, "%s: cannot start %s: error %lu\n", who, command,
			     GetLastError());
		return 2;
	}
	WaitForSingleObject(pi.hProcess, INFINITE);
	DWORD status = 2;
	GetExitCodeProcess(pi.hProcess, &status);
	return static_cast<int>(status);
}

#endif

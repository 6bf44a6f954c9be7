// Loaded into userlist with LD_PRELOAD: stat(2) of a named pipe called
// USER.BBS reports a regular file, as if the pipe had taken the file's place
// just after the check of the name. It leaves USER.BBS.lied behind, so that
// a test knows it was called.
//
// Built as the tool is, so that stat here is the very function that the
// tool calls, under whichever name its C library gives it (stat64, or
// __stat64_time64 on a 32-bit system with a 64-bit time_t), and fills the
// same struct stat. fstatat gives the truth, and is no name of stat's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

extern "C" int stat(const char *path, struct stat *st)
{
	int r = fstatat(AT_FDCWD, path, st, 0);
	if (r == 0 && S_ISFIFO(st->st_mode) && std::strcmp(path, "USER.BBS") == 0) {
		st->st_mode = (st->st_mode & ~S_IFMT) | S_IFREG;
		close(open("USER.BBS.lied", O_WRONLY | O_CREAT, 0644));
	}
	return r;
}

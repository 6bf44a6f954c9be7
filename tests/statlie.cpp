// Loaded into userlist with LD_PRELOAD: stat(2) of a named pipe called
// USER.BBS reports a regular file, as if the pipe had taken the file's place
// just after the check of the name. It leaves USER.BBS.lied behind, so that
// a test knows it was called.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

template <typename Stat>
static int lie(const char *path, Stat *st, const char *real_name)
{
	using Real = int (*)(const char *, Stat *);
	auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, real_name));
	int r = real(path, st);
	if (r == 0 && S_ISFIFO(st->st_mode) && std::strcmp(path, "USER.BBS") == 0) {
		st->st_mode = (st->st_mode & ~S_IFMT) | S_IFREG;
		close(open("USER.BBS.lied", O_WRONLY | O_CREAT, 0644));
	}
	return r;
}

extern "C" int stat(const char *path, struct stat *st)
{
	return lie(path, st, "stat");
}

extern "C" int stat64(const char *path, struct stat64 *st)
{
	return lie(path, st, "stat64");
}

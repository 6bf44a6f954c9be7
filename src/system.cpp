#include "system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The user file is opened for writing too, so it must never be given the
// descriptor of a closed standard stream: the listing would be written into
// it. A closed one gets "/dev/null" opened the wrong way round, so that its
// use still fails as it would have.
bool guard_std_streams()
{
	for (int fd = 0; fd <= 2; fd++) {
		if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
			continue;
		if (open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) != fd)
			return false;
	}
	return true;
}

// A pipe is turned away before the open, which would release a writer
// waiting for a reader, and again after it, in case the name was replaced.
int open_user_file(const char *name)
{
	struct stat st;

	if (stat(name, &st) == 0 && S_ISFIFO(st.st_mode))
		return -1;
	int fd = open(name, O_RDWR);
	if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode))) {
		close(fd);
		return -1;
	}
	return fd;
}

// A device that cannot be read at an offset, a terminal say, is read
// where it stands, as a stream would.
std::int64_t read_at(int fd, unsigned char *buf, std::size_t size, std::int64_t at)
{
	ssize_t n = pread(fd, buf, size, static_cast<off_t>(at));
	if (n < 0 && errno == ESPIPE)
		n = read(fd, buf, size);
	return n;
}

void close_user_file(int fd)
{
	close(fd);
}

bool output_is_terminal()
{
	return isatty(1) != 0;
}

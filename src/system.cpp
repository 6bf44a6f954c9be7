#include "system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <strings.h>
#include <unistd.h>
#endif

#ifdef _WIN32

// The C library marks 0 to 2 in use at start, a handle behind them or none: no open takes one.
bool guard_std_streams()
{
	return true;
}

// Windows has no named pipes among files, and no pread: the reader is the
// descriptor's only user, so positioning and reading is the same.
int open_user_file(const char *name)
{
	return open(name, O_RDWR | O_BINARY);
}

std::int64_t read_at(int fd, unsigned char *buf, std::size_t size, std::int64_t at)
{
	if (_lseeki64(fd, at, SEEK_SET) < 0)
		return -1;
	return _read(fd, buf, size < (1u << 30) ? static_cast<unsigned>(size) : 1u << 30);
}

// Line ends are written by the lister: a text-mode stream would also turn a
// line feed inside a user's name into two bytes, and shift the columns.
void set_binary_output()
{
	_setmode(1, O_BINARY);
}

// isatty holds for any character device there, "NUL" among them; only a
// console has a console mode.
bool output_is_terminal()
{
	DWORD mode;
	return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(1)), &mode) != 0;
}

bool terminal_is_utf8()
{
	return true;
}

// In pieces of whole characters; should the console refuse them, the bytes
// go to the stream, which keeps the error.
void write_terminal(const char *utf8, std::size_t size)
{
	static wchar_t wide[4096];
	auto out = reinterpret_cast<HANDLE>(_get_osfhandle(1));

	while (size > 0) {
		std::size_t n = size < 4096 ? size : 4096;
		while (n < size && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
			n--;
		int count = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(n), wide, 4096);
		DWORD done;
		if (count <= 0 ||
		    !WriteConsoleW(out, wide, static_cast<DWORD>(count), &done, nullptr)) {
			std::fwrite(utf8, 1, size, stdout);
			return;
		}
		utf8 += n;
		size -= n;
	}
}

#else

// Whether descriptor fd is closed, the one way that F_GETFD fails.
static bool is_closed(int fd)
{
	return fcntl(fd, F_GETFD) < 0;
}

// The user file is opened for writing too, so it must never be given the
// descriptor of a closed standard stream: the listing would be written into
// it. Each closed one among 0 to 2 gets the null device opened the wrong
// way round, so that its use still fails as it would have. Only a closed
// one is given it: a root without the null device lists as well as any,
// where nothing is closed. Those below it are open by then, and an open
// takes the lowest free descriptor: the null device takes its number, or
// cannot be had.
bool guard_std_streams()
{
	for (int fd = 0; fd <= 2; fd++)
		if (is_closed(fd) && open(NULL_DEVICE, fd == 0 ? O_WRONLY : O_RDONLY) < 0)
			return false;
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

void set_binary_output()
{
}

bool output_is_terminal()
{
	return isatty(1) != 0;
}

// The locale is the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty, as the C library takes it; its character set follows the dot, up
// to a modifier ("en_US.UTF-8", "de_DE.utf8@euro"), or is the whole name
// where it has no dot ("UTF-8", as macOS sends LC_CTYPE). C and POSIX name
// none. Read from the name rather than from the locale's own files, which
// a static build or an emulated machine may not be able to load.
bool terminal_is_utf8()
{
	const char *locale = nullptr;
	for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
		locale = std::getenv(name);
		if (locale != nullptr && *locale != '\0')
			break;
	}
	if (locale == nullptr)
		return false;
	const char *dot = std::strchr(locale, '.');
	const char *set = dot == nullptr ? locale : dot + 1;
	std::size_t n = std::strcspn(set, "@");
	return (n == 5 && strncasecmp(set, "UTF-8", 5) == 0) ||
	       (n == 4 && strncasecmp(set, "UTF8", 4) == 0);
}

void write_terminal(const char *utf8, std::size_t size)
{
	std::fwrite(utf8, 1, size, stdout);
}

#endif

void close_user_file(int fd)
{
	close(fd);
}

void *take_memory(std::size_t size)
{
	return std::malloc(size);
}

void release_memory(void *block)
{
	std::free(block);
}

const char *read_setting(const char *name)
{
	return std::getenv(name);
}

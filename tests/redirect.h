// Sends what a piece of the tool writes to standard output or error into a
// scratch file, byte for byte, and reads it back: for the tests and the fuzz
// targets, on any system.
#ifndef USERLIST_TESTS_REDIRECT_H
#define USERLIST_TESTS_REDIRECT_H

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include "lister.h"

#ifdef _WIN32
// Windows's tmpfile makes its files in the root of the drive, under names
// that processes running side by side share.
inline std::FILE *scratch_file()
{
	for (int i = 0; i < 100; i++) {
		char *name = _tempnam(nullptr, "userlist");
		int fd = _open(name, _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY,
			       _S_IREAD | _S_IWRITE);
		std::free(name);
		if (fd >= 0)
			return _fdopen(fd, "w+b");
	}
	return nullptr;
}
#else
inline std::FILE *scratch_file()
{
	return std::tmpfile();
}
#endif

struct Redirect {
	int fd, saved;
	std::FILE *file;
};

// Sends descriptor fd (1 or 2) to a new scratch file, in binary mode.
inline Redirect begin_redirect(int fd)
{
	std::fflush(fd == 1 ? stdout : stderr);
	Redirect r{fd, dup(fd), scratch_file()};
	if (r.saved < 0 || r.file == nullptr || dup2(fileno(r.file), fd) < 0)
		std::abort();
	return r;
}

// What has reached the file so far: not what a stream still holds.
inline std::string redirected(const Redirect &r)
{
	std::string text;
	std::rewind(r.file);
	char buf[65536];
	for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, r.file)) > 0;)
		text.append(buf, n);
	return text;
}

// Gives fd back and returns what was written to it, the lister's lines too.
inline std::string end_redirect(Redirect r)
{
	if (r.fd == 1)
		flush_listing();
	std::fflush(r.fd == 1 ? stdout : stderr);
	if (dup2(r.saved, r.fd) < 0)
		std::abort();
	close(r.saved);
	std::string text = redirected(r);
	std::fclose(r.file);
	return text;
}

#endif

// What the fuzz targets share: the capture of what a run writes to standard
// output and error.
#ifndef USERLIST_FUZZ_HARNESS_H
#define USERLIST_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include "lister.h"

// Sends descriptor fd to a memory file until the returned saved copy is
// given back to end_capture, which returns what was written.
inline int begin_capture(int fd)
{
	static int files[3] = {-1, -1, -1};
	if (files[fd] < 0)
		files[fd] = memfd_create("capture", 0);
	if (files[fd] < 0 || ftruncate(files[fd], 0) != 0 || lseek(files[fd], 0, SEEK_SET) != 0)
		std::abort();
	std::fflush(fd == 1 ? stdout : stderr);
	int saved = dup(fd);
	if (saved < 0 || dup2(files[fd], fd) < 0)
		std::abort();
	return saved;
}

inline std::string end_capture(int fd, int saved)
{
	if (fd == 1)
		flush_listing();
	std::fflush(fd == 1 ? stdout : stderr);
	std::string text;
	char buf[65536];
	off_t at = 0;
	for (ssize_t n; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n)
		text.append(buf, static_cast<std::size_t>(n));
	if (dup2(saved, fd) < 0)
		std::abort();
	close(saved);
	return text;
}

#define CHECK(cond)                                                                                \
	do {                                                                                       \
		if (!(cond)) {                                                                     \
			std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__,      \
				     #cond);                                                       \
			std::abort();                                                              \
		}                                                                                  \
	} while (0)

#endif

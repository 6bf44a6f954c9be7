// What the fuzz targets share: a user file in memory as a real stream, and
// the capture of what a run writes to standard output and error.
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

struct Memory {
	const std::uint8_t *data;
	std::size_t size, pos;
};

static ssize_t memory_read(void *cookie, char *buf, std::size_t size)
{
	auto *m = static_cast<Memory *>(cookie);
	std::size_t n = m->pos < m->size ? m->size - m->pos : 0;
	if (n > size)
		n = size;
	if (n > 0)
		std::memcpy(buf, m->data + m->pos, n);
	m->pos += n;
	return static_cast<ssize_t>(n);
}

static int memory_seek(void *cookie, off64_t *off, int whence)
{
	auto *m = static_cast<Memory *>(cookie);
	off64_t base = whence == SEEK_SET   ? 0
		       : whence == SEEK_CUR ? static_cast<off64_t>(m->pos)
					    : static_cast<off64_t>(m->size);
	if (base + *off < 0)
		return -1;
	m->pos = static_cast<std::size_t>(base + *off);
	*off = static_cast<off64_t>(m->pos);
	return 0;
}

inline std::FILE *open_memory(Memory &m)
{
	return fopencookie(&m, "r", {memory_read, nullptr, memory_seek, nullptr});
}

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

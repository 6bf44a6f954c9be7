// A user file that a test or fuzz target scripts, opened as a real stream.
#ifndef USERLIST_TESTS_SCRIPT_STREAM_H
#define USERLIST_TESTS_SCRIPT_STREAM_H

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/types.h>

// The file's bytes, and the byte at which reads start to fail. far_record,
// when set, is one record at far_at of a file of size zeros, too large to
// keep: reads make up the bytes around it.
struct Script {
	std::string_view data;
	std::uint64_t fail_at = UINT64_MAX;
	std::uint64_t size = 0, pos = 0;
	std::uint64_t far_at = 0;
	std::string far_record;
};

static ssize_t script_read(void *cookie, char *buf, std::size_t size)
{
	auto *s = static_cast<Script *>(cookie);
	if (s->pos >= s->fail_at) {
		errno = EIO;
		return -1;
	}
	std::uint64_t end = std::min(s->size, s->fail_at);
	std::size_t n = s->pos < end
			    ? static_cast<std::size_t>(std::min<std::uint64_t>(size, end - s->pos))
			    : 0;
	if (s->far_record.empty()) {
		std::memcpy(buf, s->data.data() + s->pos, n);
	} else {
		std::memset(buf, 0, n);
		std::uint64_t from = std::max(s->pos, s->far_at);
		std::uint64_t to = std::min(s->pos + n, s->far_at + s->far_record.size());
		for (std::uint64_t p = from; p < to; p++)
			buf[p - s->pos] = s->far_record[p - s->far_at];
	}
	s->pos += n;
	return static_cast<ssize_t>(n);
}

static int script_seek(void *cookie, off64_t *off, int whence)
{
	auto *s = static_cast<Script *>(cookie);
	std::int64_t base = whence == SEEK_SET   ? 0
			    : whence == SEEK_CUR ? static_cast<std::int64_t>(s->pos)
						 : static_cast<std::int64_t>(s->size);
	if (base + *off < 0)
		return -1;
	s->pos = static_cast<std::uint64_t>(base + *off);
	*off = static_cast<off64_t>(s->pos);
	return 0;
}

// A read-only stream on the script; a script without a far record is as
// long as its data.
inline std::FILE *open_script(Script &s)
{
	if (s.far_record.empty())
		s.size = s.data.size();
	return fopencookie(&s, "r", {script_read, nullptr, script_seek, nullptr});
}

#endif

// A user file that a test or fuzz target scripts, read through the
// reader's ReadAt seam in place of the system's.
#ifndef USERLIST_TESTS_SCRIPT_FILE_H
#define USERLIST_TESTS_SCRIPT_FILE_H

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The file's bytes, and the byte at which reads start to fail. far_record,
// when set, is one record at far_at of a file of size zeros, too large to
// keep: reads make up the bytes around it. A read delivers at most
// max_read bytes, as a pipe or a network disk may; with interrupt, every
// other call is cut short by a signal before it reads. reads counts the calls.
struct Script {
	std::string_view data;
	std::uint64_t fail_at = UINT64_MAX;
	std::size_t max_read = SIZE_MAX;
	bool interrupt = false;
	std::uint64_t size = 0;
	std::uint64_t far_at = 0;
	std::string far_record;
	int reads = 0;
};

inline Script *script_in_use;

// As a bad sector does: a read that spans fail_at delivers the bytes before
// it, one that starts at or past it fails; at the end, nothing, whatever
// fail_at is.
inline std::int64_t script_read_at(int, unsigned char *buf, std::size_t size, std::int64_t at)
{
	Script *s = script_in_use;
	auto pos = static_cast<std::uint64_t>(at);
	s->reads++;
	if (s->interrupt && s->reads % 2 == 1) {
		errno = EINTR;
		return -1;
	}
	// A reader that never stops asking ends in a read error, not a hang.
	if ((pos < s->size && pos >= s->fail_at) || s->reads > 1'000'000) {
		errno = EIO;
		return -1;
	}
	std::uint64_t end = std::min(s->size, s->fail_at);
	size = std::min(size, s->max_read);
	std::size_t n =
	    pos < end ? static_cast<std::size_t>(std::min<std::uint64_t>(size, end - pos)) : 0;
	if (s->far_record.empty()) {
		std::memcpy(buf, s->data.data() + pos, n);
	} else {
		std::memset(buf, 0, n);
		std::uint64_t from = std::max(pos, s->far_at);
		std::uint64_t to = std::min(pos + n, s->far_at + s->far_record.size());
		for (std::uint64_t p = from; p < to; p++)
			buf[p - pos] = static_cast<unsigned char>(s->far_record[p - s->far_at]);
	}
	return static_cast<std::int64_t>(n);
}

// Makes s the file that script_read_at reads; a script without a far
// record is as long as its data.
inline void use_script(Script &s)
{
	if (s.far_record.empty())
		s.size = s.data.size();
	script_in_use = &s;
}

#endif

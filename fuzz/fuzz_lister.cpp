// Fuzzes the lister alone on a buffer of exactly its records: byte 0 is the
// record-length code, byte 1 the level argument, the rest the records. Each
// selected record's line must be what printf makes of the texts that lie
// inside the record; with the terminal's marks on, with control bytes as "?".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"
#include "level.h"
#include "lister.h"

static bool marks;

static std::string text(const std::uint8_t *rec, unsigned rec_len, std::size_t at,
			std::size_t width)
{
	std::string s;
	for (std::size_t i = at; i < rec_len && i < at + width && rec[i] != 0; i++)
		s.push_back(marks && (rec[i] < 0x20 || rec[i] == 0x7f) ? '?'
								       : static_cast<char>(rec[i]));
	return s;
}

static std::string expected(const std::uint8_t *buf, int count, unsigned rec_len)
{
	std::string want;
	for (int i = 0; i < count; i++) {
		const std::uint8_t *rec = buf + static_cast<std::size_t>(i) * rec_len;
		std::int16_t level = record_level(rec, rec_len);
		if (level_filter != LEVEL_ALL && level != level_filter)
			continue;
		char line[128];
		std::snprintf(line, sizeof line, "%c %-20.20s %-24.24s %-14.14s%s",
			      level_letter(level), text(rec, rec_len, 0, 20).c_str(),
			      text(rec, rec_len, 36, 24).c_str(),
			      text(rec, rec_len, 93, 14).c_str(), LINE_END);
		want.append(line, LINE_SIZE);
	}
	return want;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	if (size < 2)
		return 0;
	unsigned rec_len = rec_len_from_code(data[0]);
	const char arg[2] = {static_cast<char>(data[1]), '\0'};
	const char *argv[] = {"userlist", arg, nullptr};
	select_level(2, argv);
	data += 2, size -= 2;

	int count = static_cast<int>(size / rec_len < 1000 ? size / rec_len : 1000);
	std::size_t bytes = static_cast<std::size_t>(count) * rec_len;
	// A block of exactly the records, so that a read past them is caught.
	auto *buf = static_cast<std::uint8_t *>(std::malloc(bytes ? bytes : 1));
	CHECK(buf != nullptr);
	if (bytes > 0)
		std::memcpy(buf, data, bytes);
	for (bool on : {false, true}) {
		marks = on;
		list_to_terminal(on);
		Redirect out = begin_redirect(1);
		list_records(buf, count, rec_len);
		std::string listing = end_redirect(out);
		CHECK(listing == expected(buf, count, rec_len));
	}
	std::free(buf);
	return 0;
}

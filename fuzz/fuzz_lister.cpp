// Fuzzes the lister alone on a buffer of exactly its records: byte 0 is the
// record-length code, byte 1 the level argument, the rest the records. Each
// selected record's line must be what printf makes of the texts that lie
// inside the record; on a terminal, with control bytes as "?", on an ASCII
// one with bytes from 0x80 up as "?" too; and with a code page, the marked
// line with each byte from 0x80 up as its character, in UTF-8, which is read
// back here a character at a time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codepage.h"
#include "harness.h"
#include "level.h"
#include "lister.h"

static Show show;

static std::string text(const std::uint8_t *rec, unsigned rec_len, std::size_t at,
			std::size_t width)
{
	std::string s;
	for (std::size_t i = at; i < rec_len && i < at + width && rec[i] != 0; i++) {
		bool control = rec[i] < 0x20 || rec[i] == 0x7f;
		bool high = rec[i] >= 0x80;
		bool mark = (show != SHOW_BYTES && control) || (show == SHOW_ASCII && high);
		s.push_back(mark ? '?' : static_cast<char>(rec[i]));
	}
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

// Whether utf8 is the bytes of want, each from 0x80 up as its character in
// page: the same number of characters, none of them cut.
static bool same_characters(const std::string &utf8, const std::string &want, const CodePage *page)
{
	std::size_t at = 0;
	for (char w : want) {
		auto b = static_cast<unsigned char>(w);
		if (at >= utf8.size())
			return false;
		auto lead = static_cast<unsigned char>(utf8[at]);
		// A byte that the code page leaves undefined is "?".
		unsigned want_char = b < 0x80 ? b : page->chars[b - 0x80];
		if (want_char < 0x80) {
			if (lead != want_char)
				return false;
			at++;
			continue;
		}
		std::size_t n = lead >= 0xE0 ? 3 : 2;
		if ((lead & 0xC0) != 0xC0 || at + n > utf8.size())
			return false;
		unsigned c = lead & (n == 3 ? 0x0F : 0x1F);
		for (std::size_t i = 1; i < n; i++)
			c = c << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
		if (c != want_char)
			return false;
		at += n;
	}
	return at == utf8.size();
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
	for (Show how : {SHOW_BYTES, SHOW_MARKED, SHOW_ASCII}) {
		show = how;
		show_texts(how);
		Redirect out = begin_redirect(1);
		list_records(buf, count, rec_len);
		std::string listing = end_redirect(out);
		CHECK(listing == expected(buf, count, rec_len));
	}
	const CodePage *page = &CODE_PAGES[rec_len / REC_LEN_UNIT % CODE_PAGE_COUNT];
	show = SHOW_MARKED;
	show_texts(SHOW_UTF8, page);
	Redirect out = begin_redirect(1);
	list_records(buf, count, rec_len);
	std::string listing = end_redirect(out);
	show_texts(SHOW_BYTES);
	CHECK(same_characters(listing, expected(buf, count, rec_len), page));
	std::free(buf);
	return 0;
}

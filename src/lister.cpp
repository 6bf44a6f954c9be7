#include "lister.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "level.h"

// Lines are put together here and written a chunk at a time: one write
// for up to 100 lines costs far less than a formatted print for each.
static char lines[100 * LINE_SIZE];

// Columns are filled eight bytes at a time, with no branch on the bytes:
// a line costs a few dozen instructions however its texts end.
static constexpr std::uint64_t ONES = 0x0101010101010101;
static constexpr std::uint64_t HIGHS = 0x8080808080808080;
static constexpr std::uint64_t SPACES = 0x2020202020202020;

// Eight bytes as a word whose lowest byte is the first, on any machine.
static std::uint64_t swap_bytes(std::uint64_t v)
{
	std::uint64_t r = 0;
	for (int i = 0; i < 8; i++)
		r |= (v >> 8 * i & 0xff) << 8 * (7 - i);
	return r;
}

static std::uint64_t load_word(const unsigned char *p)
{
	std::uint64_t v;
	std::memcpy(&v, p, sizeof v);
	if constexpr (std::endian::native == std::endian::big)
		v = swap_bytes(v);
	return v;
}

// The word v of a text with its bytes from the first NUL on, in this word
// or an earlier one, turned to spaces. live is all ones until that NUL.
static std::uint64_t fill_word(std::uint64_t v, std::uint64_t &live)
{
	// The lowest byte flagged here is the first NUL of the word.
	std::uint64_t zero = (v - ONES) & ~v & HIGHS;
	std::uint64_t first = zero & (0 - zero);
	std::uint64_t keep = live & ((first >> 7) - 1);

	live &= 0 - std::uint64_t{first == 0};
	v = (v & keep) | (SPACES & ~keep);
	if constexpr (std::endian::native == std::endian::big)
		v = swap_bytes(v);
	return v;
}

// Fills a column of W bytes from a text with at least W rounded up to eight
// readable bytes: its bytes up to the first NUL, then spaces.
template <std::size_t W>
static char *put_column(char *out, const unsigned char *text)
{
	constexpr std::size_t WHOLE = W / 8 * 8, TAIL = W % 8;
	std::uint64_t live = ~std::uint64_t{0};

	for (std::size_t i = 0; i < WHOLE; i += 8) {
		std::uint64_t v = fill_word(load_word(text + i), live);
		std::memcpy(out + i, &v, 8);
	}
	if constexpr (TAIL != 0) {
		std::uint64_t v = fill_word(load_word(text + WHOLE), live);
		std::memcpy(out + WHOLE, &v, TAIL);
	}
	out[W] = ' ';
	return out + W + 1;
}

// A text ends at the end of its record at the latest: a record too short
// to hold the whole column gives its bytes followed by NULs.
template <std::size_t W>
static char *put_text(char *out, const unsigned char *rec, unsigned rec_len, std::size_t off)
{
	constexpr std::size_t READ = (W + 7) / 8 * 8;

	if (off + READ <= rec_len)
		return put_column<W>(out, rec + off);
	unsigned char clip[READ] = {};
	if (off < rec_len)
		std::memcpy(clip, rec + off, std::min(rec_len - off, W));
	return put_column<W>(out, clip);
}

void format_listing_line(char *line, char letter, const unsigned char *rec, unsigned rec_len)
{
	char *p = line;

	*p++ = letter;
	*p++ = ' ';
	p = put_text<COL1_WIDTH>(p, rec, rec_len, offsetof(UserRecord, col1_text));
	p = put_text<COL2_WIDTH>(p, rec, rec_len, offsetof(UserRecord, col2_text));
	p = put_text<COL3_WIDTH>(p, rec, rec_len, offsetof(UserRecord, col3_text));
	p[-1] = '\n';
}

void list_records(const unsigned char *buf, int record_count, unsigned rec_len)
{
	std::size_t used = 0;

	for (int i = 0; i < record_count; i++) {
		const unsigned char *rec = buf + static_cast<std::size_t>(i) * rec_len;
		std::int16_t level = record_level(rec, rec_len);

		if (level_filter != LEVEL_ALL && level != level_filter)
			continue;
		if (used == sizeof lines) {
			std::fwrite(lines, 1, used, stdout);
			used = 0;
		}
		format_listing_line(lines + used, level_letter(level), rec, rec_len);
		used += LINE_SIZE;
	}
	if (used > 0)
		std::fwrite(lines, 1, used, stdout);
}

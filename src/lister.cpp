#include "lister.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "level.h"

#if defined(__SSE2__) && !defined(USERLIST_PORTABLE)
#include <emmintrin.h>
#endif

// Lines are put together here, in the block that goes to standard output
// as it is: one write for two thousand lines costs far less than a
// formatted print for each, and the lines are copied no further.
static char lines[LINE_BLOCK];
static std::size_t used;

static Show show;
static const CodePage *code_page;

void show_texts(Show how, const CodePage *page)
{
	show = how;
	code_page = how == SHOW_UTF8 ? page : nullptr;
}

// The held lines to standard output; a UTF-8 terminal takes them through
// the system layer, which the DOS build has no need of.
static void put_lines()
{
	if constexpr (!CONSOLE_SHOWS_CODE_PAGE) {
		if (show == SHOW_UTF8) {
			write_terminal(lines, used);
			return;
		}
	}
	std::fwrite(lines, 1, used, stdout);
}

bool flush_listing()
{
	if (used > 0)
		put_lines();
	used = 0;
	// The stream keeps the error of any write, so one test covers them all.
	return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

// A column is filled without a branch on its bytes, so that a line costs a
// few dozen instructions however its texts end: find the text's length,
// then blend its bytes with spaces under a mask of that length. The helpers
// are inlined by force (USERLIST_INLINE): left to itself the compiler keeps
// them as calls, which cost about a fifth of the walk; but not on DOS, where
// the program's size counts.

// Sixteen bytes that the compiler keeps in one vector register.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

#if defined(__SSE2__) && !defined(USERLIST_PORTABLE)

// The length of a text of at least W rounded up to sixteen readable bytes:
// the index of its first NUL, at most W. A compare and a byte mask test
// sixteen bytes at a time; bit W stands for the end of the column.
template <std::size_t W>
USERLIST_INLINE static unsigned text_length(const unsigned char *text)
{
	std::uint32_t nul = 1u << W;

	for (std::size_t i = 0; i < W; i += 16) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
		__m128i hits = _mm_cmpeq_epi8(v, _mm_setzero_si128());
		nul |= static_cast<std::uint32_t>(_mm_movemask_epi8(hits)) << i;
	}
	return static_cast<unsigned>(std::countr_zero(nul));
}

// Shows each byte of *v below 0x20 or equal to 0x7F as "?", and with HIGH
// each from 0x80 up too, found by a compare of each byte.
template <bool HIGH>
USERLIST_INLINE static void mark_controls(Bytes16 *v)
{
	auto control =
	    reinterpret_cast<Bytes16>(HIGH ? (*v < ' ') | (*v >= 0x7f) : (*v < ' ') | (*v == 0x7f));
	*v = (*v & ~control) | ('?' & control);
}

#else

// Words of the machine's width: eight bytes at a time on 64-bit machines,
// four on 32-bit ones, where wider words take several instructions each.
using Word = std::uintptr_t;
inline constexpr unsigned WORD = sizeof(Word);
inline constexpr Word ONES = ~Word{0} / 0xff;  // 0x01 in every byte

// WORD bytes as a word whose lowest byte is the first, on any machine.
static Word load_word(const unsigned char *p)
{
	Word v;
	std::memcpy(&v, p, sizeof v);
	if constexpr (std::endian::native == std::endian::big) {
		Word r = 0;
		for (unsigned i = 0; i < WORD; i++)
			r |= (v >> 8 * i & 0xff) << 8 * (WORD - 1 - i);
		v = r;
	}
	return v;
}

// The same, a word at a time in plain integers. Each word gives the place of
// its first NUL, or WORD when it has none (the lowest byte flagged in zero
// is the first NUL); a word's place counts only when every word before it
// has none, which arithmetic rather than a branch decides.
template <std::size_t W>
USERLIST_INLINE static unsigned text_length(const unsigned char *text)
{
	unsigned len = 0;

	for (std::size_t i = (W + WORD - 1) / WORD * WORD; i > 0;) {
		i -= WORD;
		Word v = load_word(text + i);
		Word zero = (v - ONES) & ~v & ONES << 7;
		// A sentinel in place of the flag of a byte past the word keeps
		// the count off zero.
		constexpr Word SENTINEL = Word{1} << (8 * WORD - 1);
		auto at = static_cast<unsigned>(std::countr_zero(zero >> 7 | SENTINEL) + 1) / 8;
		len = at + (len & (0 - at / WORD));
	}
	return len < W ? len : W;
}

// The same in arithmetic on words of four bytes, in which no carry crosses
// from one byte to the next: a machine without compares of sixteen bytes at
// once would make sixteen of them.
template <bool HIGH>
USERLIST_INLINE static void mark_controls(Bytes16 *v)
{
	typedef std::uint32_t Words4 __attribute__((vector_size(16)));
	constexpr std::uint32_t LOW = 0x7f7f7f7f, TOP = 0x80808080;
	auto x = reinterpret_cast<Words4>(*v);
	Words4 below = ~(((x & LOW) + 0x60606060) | x) & TOP;  // below 0x20
	Words4 y = x ^ LOW;
	Words4 del = ~(((y & LOW) + LOW) | y) & TOP;  // 0x7F
	Words4 flags = below | del;
	if constexpr (HIGH)
		flags |= x & TOP;  // from 0x80 up
	auto control = reinterpret_cast<Bytes16>((flags - (flags >> 7)) | flags);
	*v = (*v & ~control) | ('?' & control);
}

#endif

// Sixteen bytes read at KEEP + 32 - len + i are all ones where byte i + k of
// a column lies inside the text (below len) and zero where it is padding.
static constexpr unsigned char KEEP[64] = {
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};

// Fills a column of W bytes from a text with at least W rounded up to
// sixteen readable bytes: its bytes up to the first NUL, then spaces; on a
// terminal, its control bytes as "?", and on an ASCII one its bytes from
// 0x80 up too. It writes whole vectors: the bytes past the column are for
// the caller to overwrite.
template <std::size_t W, Show HOW>
USERLIST_INLINE static void put_column(char *out, const unsigned char *text)
{
	const unsigned char *keep_at = KEEP + 32 - text_length<W>(text);

	for (std::size_t i = 0; i < W; i += 16) {
		Bytes16 v, keep;
		std::memcpy(&v, text + i, sizeof v);
		std::memcpy(&keep, keep_at + i, sizeof keep);
		v = (v & keep) | (' ' & ~keep);
		if constexpr (HOW != SHOW_BYTES)
			mark_controls<HOW == SHOW_ASCII>(&v);
		std::memcpy(out + i, &v, sizeof v);
	}
}

// A text ends at the end of its record at the latest: a record too short
// to hold what a column reads gives its bytes followed by NULs.
template <std::size_t W, Show HOW>
USERLIST_INLINE static char *put_text(char *out, const unsigned char *rec, unsigned rec_len,
				      std::size_t off)
{
	constexpr std::size_t READ = (W + 15) / 16 * 16;

	if (off + READ <= rec_len) {
		put_column<W, HOW>(out, rec + off);
	} else {
		unsigned char clip[READ] = {};
		if (off < rec_len)
			std::memcpy(clip, rec + off, rec_len - off < W ? rec_len - off : W);
		put_column<W, HOW>(out, clip);
	}
	out[W] = ' ';
	return out + W + 1;
}

template <Show HOW>
USERLIST_INLINE static void put_line(char *line, char letter, const unsigned char *rec,
				     unsigned rec_len)
{
	char *p = line;

	*p++ = letter;
	*p++ = ' ';
	p = put_text<COL1_WIDTH, HOW>(p, rec, rec_len, offsetof(UserRecord, col1_text));
	p = put_text<COL2_WIDTH, HOW>(p, rec, rec_len, offsetof(UserRecord, col2_text));
	p = put_text<COL3_WIDTH, HOW>(p, rec, rec_len, offsetof(UserRecord, col3_text));
	std::memcpy(p - 1, LINE_END, sizeof LINE_END - 1);
}

// The walk is made once for each way of showing the texts, so that the
// choice costs one test a call. In UTF-8 a line is put together with its
// marks as everywhere, each byte one character, and then written out in
// UTF-8: a column keeps its width in characters, and no character is cut.
template <Show HOW>
static bool walk(const unsigned char *buf, int record_count, unsigned rec_len)
{
	constexpr std::size_t ROOM = HOW == SHOW_UTF8 ? UTF8_LINE_ROOM : LINE_ROOM;

	for (int i = 0; i < record_count; i++) {
		const unsigned char *rec = buf + static_cast<std::size_t>(i) * rec_len;
		std::int16_t level = record_level(rec, rec_len);

		if (level_filter != LEVEL_ALL && level != level_filter)
			continue;
		if (used > sizeof lines - ROOM && !flush_listing())
			return false;
		if constexpr (HOW == SHOW_UTF8) {
			char line[LINE_ROOM];
			put_line<SHOW_MARKED>(line, level_letter(level), rec, rec_len);
			used += to_utf8(lines + used, line, LINE_SIZE, code_page);
		} else {
			put_line<HOW>(lines + used, level_letter(level), rec, rec_len);
			used += LINE_SIZE;
		}
	}
	return true;
}

bool list_records(const unsigned char *buf, int record_count, unsigned rec_len)
{
	bool ok = true;
	switch (show) {
	case SHOW_BYTES:
		return walk<SHOW_BYTES>(buf, record_count, rec_len);
	case SHOW_MARKED:
		ok = walk<SHOW_MARKED>(buf, record_count, rec_len);
		break;
	case SHOW_ASCII:
	case SHOW_UTF8:
		// Neither is asked for where the console shows the board's code
		// page, and its program carries neither walk.
		if constexpr (!CONSOLE_SHOWS_CODE_PAGE)
			ok = show == SHOW_UTF8 ? walk<SHOW_UTF8>(buf, record_count, rec_len)
					       : walk<SHOW_ASCII>(buf, record_count, rec_len);
		break;
	}
	return flush_listing() && ok;
}

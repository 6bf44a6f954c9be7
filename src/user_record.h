// The parts of a "USER.BBS" record that userlist reads, and how to read them.
#ifndef USERLIST_USER_RECORD_H
#define USERLIST_USER_RECORD_H

#include <cstddef>
#include <cstdint>

// Layout of the first 240 bytes of a user record. Records in the file are
// rec_len bytes apart, which may be more or less than this, so the tool never
// makes a UserRecord object: it reads these offsets in place in a byte buffer.
// Only the named fields are read; the fillers are left alone.
struct UserRecord {
	char col1_text[36];
	char col2_text[57];
	char col3_text[47];
	unsigned char level[2];  // signed 16-bit, little-endian
	unsigned char filler1[19];
	unsigned char rec_len_code;  // read in the first record only
	unsigned char filler2[78];
};

inline constexpr std::size_t USER_RECORD_SIZE = 240;
static_assert(sizeof(UserRecord) == USER_RECORD_SIZE);
static_assert(offsetof(UserRecord, col2_text) == 36);
static_assert(offsetof(UserRecord, col3_text) == 93);
static_assert(offsetof(UserRecord, level) == 140);
static_assert(offsetof(UserRecord, rec_len_code) == 161);

// The widths of the listing columns, which are also how much of each text is read.
inline constexpr std::size_t COL1_WIDTH = 20;
inline constexpr std::size_t COL2_WIDTH = 24;
inline constexpr std::size_t COL3_WIDTH = 14;

inline constexpr unsigned REC_LEN_UNIT = 20;
inline constexpr unsigned DEFAULT_REC_LEN = 180;
inline constexpr unsigned MAX_REC_LEN = 255 * REC_LEN_UNIT;

// Letter i is the display letter of level i, except the last, which is LEVEL_T's.
inline constexpr char LEVEL_LETTERS[] = "DLNWPFECA-SHT";
inline constexpr std::size_t LEVEL_COUNT = sizeof LEVEL_LETTERS - 1;
inline constexpr std::int16_t LEVEL_T = -2;
inline constexpr std::int16_t LEVEL_ALL = -1;  // a filter value: every level
// The level of a record too short to hold one: a level without a letter,
// listed only when every level is.
inline constexpr std::int16_t LEVEL_NONE = -1;

unsigned rec_len_from_code(std::uint8_t code);

// Inline, as the lister asks for both once per record.
inline char level_letter(std::int16_t level)
{
	if (level == LEVEL_T)
		return LEVEL_LETTERS[LEVEL_COUNT - 1];
	if (level >= 0 && level <= static_cast<int>(LEVEL_COUNT) - 2)
		return LEVEL_LETTERS[level];
	return ' ';
}

// The level of the record at rec; LEVEL_NONE when
// the level word does not lie wholly inside the record's rec_len bytes.
inline std::int16_t record_level(const unsigned char *rec, unsigned rec_len)
{
	constexpr std::size_t at = offsetof(UserRecord, level);

	if (rec_len < at + 2)
		return LEVEL_NONE;
	return static_cast<std::int16_t>(rec[at] | rec[at + 1] << 8);
}

#endif

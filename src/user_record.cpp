#include "user_record.h"

char level_letter(std::int16_t level)
{
	if (level == LEVEL_T)
		return LEVEL_LETTERS[LEVEL_COUNT - 1];
	if (level >= 0 && level <= static_cast<int>(LEVEL_COUNT) - 2)
		return LEVEL_LETTERS[level];
	return ' ';
}

unsigned rec_len_from_code(std::uint8_t code)
{
	return code == 0 ? DEFAULT_REC_LEN : code * REC_LEN_UNIT;
}

std::int16_t record_level(const unsigned char *rec, unsigned rec_len)
{
	constexpr std::size_t at = offsetof(UserRecord, level);

	if (rec_len < at + 2)
		return LEVEL_ALL;
	return static_cast<std::int16_t>(rec[at] | rec[at + 1] << 8);
}

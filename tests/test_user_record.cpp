/*
 * Checks tables of inputs and expected results for the functions that decode a user record's level
 * and length, with edge values beside the ordinary ones.
 */
#include <gtest/gtest.h>

#include "user_record.h"

TEST(LevelLetter, EachLevel)
{
	const struct {
		std::int16_t level;
		char letter;
	} cases[] = {
	    {-32768, ' '}, {-3, ' '}, {-2, 'T'}, {-1, ' '}, {0, 'D'},     {1, 'L'}, {2, 'N'},
	    {3, 'W'},      {4, 'P'},  {5, 'F'},  {6, 'E'},  {7, 'C'},     {8, 'A'}, {9, '-'},
	    {10, 'S'},     {11, 'H'}, {12, ' '}, {13, ' '}, {32767, ' '},
	};
	for (auto c : cases)
		EXPECT_EQ(level_letter(c.level), c.letter) << "level " << c.level;
}

TEST(RecLenFromCode, EachGroup)
{
	// Code 0 gives 180, the same as code 9; the others give 20 times the code, so 255 gives 5100.
	const struct {
		std::uint8_t code;
		unsigned rec_len;
	} cases[] = {
	    {0, 180}, {1, 20}, {7, 140}, {8, 160}, {9, 180}, {12, 240}, {13, 260}, {255, 5100},
	};
	// The code is widened to int because a std::uint8_t would print as a character.
	for (auto c : cases)
		EXPECT_EQ(rec_len_from_code(c.code), c.rec_len) << "code " << int{c.code};
}

TEST(RecordLevel, LittleEndian)
{
	unsigned char rec[180] = {};
	const struct {
		unsigned char lo, hi;
		std::int16_t level;
	} cases[] = {
	    {0xFE, 0xFF, -2},
	    {0x0B, 0x00, 11},
	    {0x00, 0x0B, 0x0B00},
	    {0x00, 0x80, -32768},
	};
	for (auto c : cases) {
		// Both bytes are rewritten each pass, so no case sees the last one's level.
		rec[140] = c.lo;
		rec[141] = c.hi;
		EXPECT_EQ(record_level(rec, sizeof rec), c.level);
	}
}

// A level word that the record does not hold wholly is no level at all.
TEST(RecordLevel, ShortRecordHasNone)
{
	unsigned char rec[160] = {};
	rec[140] = 3;
	// Bytes 140 and 141 hold the level, so 142 is the shortest length that has it.
	EXPECT_EQ(record_level(rec, 142), 3);
	EXPECT_EQ(record_level(rec, 141), LEVEL_NONE);
	EXPECT_EQ(record_level(rec, 140), LEVEL_NONE);
	EXPECT_EQ(record_level(rec, 20), LEVEL_NONE);
}

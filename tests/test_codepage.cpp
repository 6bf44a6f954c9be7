#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "codepage.h"
#include "level.h"
#include "lister.h"
#include "user_file.h"

TEST(ChooseCodePage, Names)
{
	const struct {
		const char *setting;
		bool ok;
		unsigned number;
	} cases[] = {
	    {nullptr, true, 437},
	    {"", true, 437},
	    {"437", true, 437},
	    {"850", true, 850},
	    {"cp437", true, 437},
	    {"CP850", true, 850},
	    {"Cp852", true, 852},
	    {"cP866", true, 866},
	    {"raw", true, 0},
	    {"RAW", true, 0},
	    {"Raw", true, 0},
	    {"1252", false, 0},
	    {"cp", false, 0},
	    {"437x", false, 0},
	    {" 437", false, 0},
	    {"cp 437", false, 0},
	    {"0437", false, 0},
	    {"ibm437", false, 0},
	    {"raw8", false, 0},
	    {"utf-8", false, 0},
	    {"43", false, 0},
	    {"4370", false, 0},
	    {"864", false, 0},
	    {"874", false, 0},
	    {"cp1252", false, 0},
	    {"0", false, 0},
	    // Only "cp" may come before the number.
	    {"XP437", false, 0},
	    {"C8850", false, 0},
	    {"CX852", false, 0},
	    {"pc866", false, 0},
	    // Trailing spaces, as cmd's "set X=850 && ..." leaves them, and
	    // those alone.
	    {"850 ", true, 850},
	    {"cp866   ", true, 866},
	    {"raw ", true, 0},
	    {" ", true, 437},
	    {"850\t", false, 0},
	    {"850 x", false, 0},
	    {"8 50", false, 0},
	    {"raw  x", false, 0},
	    {"cp ", false, 0},
	};
	for (auto c : cases) {
		unsigned number = 1;
		std::string name = c.setting == nullptr ? "(unset)" : c.setting;
		ASSERT_EQ(choose_code_page(c.setting, &number), c.ok) << name;
		if (c.ok) {
			EXPECT_EQ(number, c.number) << name;
		}
	}
	// Every code page by its number and as cpNNN.
	for (unsigned page : CODE_PAGE_NUMBERS)
		for (const char *prefix : {"", "cp", "CP"}) {
			std::string name = prefix + std::to_string(page);
			unsigned number = 0;
			EXPECT_TRUE(choose_code_page(name.c_str(), &number)) << name;
			EXPECT_EQ(number, page) << name;
		}
}

// The tables are the code pages that the setting names, in its order.
TEST(CodePageTable, EveryNumberHasItsTable)
{
	for (std::size_t i = 0; i < CODE_PAGE_COUNT; i++) {
		EXPECT_EQ(CODE_PAGES[i].number, CODE_PAGE_NUMBERS[i]);
		EXPECT_EQ(code_page_table(CODE_PAGE_NUMBERS[i]), &CODE_PAGES[i]);
	}
}

TEST(ToUtf8, OneToThreeBytes)
{
	const std::string in = "J\x81rgen \xdb\xc4 ?\x7f";
	std::vector<char> out(3 * in.size());
	std::size_t n = to_utf8(out.data(), in.data(), in.size(), code_page_table(437));
	EXPECT_EQ(std::string(out.data(), n), "J\xc3\xbcrgen \xe2\x96\x88\xe2\x94\x80 ?\x7f");
}

// A byte that its code page leaves undefined shows as "?": 0xD5 of 857,
// which 858 has as the euro sign, and 0x80 of 869.
TEST(ToUtf8, UndefinedBytesAreMarks)
{
	const struct {
		unsigned page;
		std::string in, out;
	} cases[] = {
	    {857,
	     "a\xd5"
	     "b\xe7\xf2",
	     "a?b??"},
	    {858, "\xd5", "\xe2\x82\xac"},
	    {869, "\x80\x86", "?\xce\x86"},  // 0x86 is Greek capital alpha with tonos
	};
	for (auto &c : cases) {
		std::vector<char> out(3 * c.in.size());
		std::size_t n =
		    to_utf8(out.data(), c.in.data(), c.in.size(), code_page_table(c.page));
		EXPECT_EQ(std::string(out.data(), n), c.out) << "code page " << c.page;
	}
}

// On a UTF-8 terminal each column keeps its width in characters, however
// many bytes they take: a text that fills its column with high bytes ends
// with a whole character, and the columns after it stay in place. Enough
// lines to cross the lister's block, whose room for a line is then larger.
TEST(ListRecords, CodePageOnUtf8Terminal)
{
	const User u{3, std::string(20, '\xdb') + "x", std::string(24, '\x81') + "y",
		     std::string(13, '\xc4') + "\x1b" + "z"};
	std::string want = "W ";
	for (int i = 0; i < 20; i++)
		want += "\xe2\x96\x88";  // U+2588 full block
	want += " ";
	for (int i = 0; i < 24; i++)
		want += "\xc3\xbc";  // U+00FC u with diaeresis
	want += " ";
	for (int i = 0; i < 13; i++)
		want += "\xe2\x94\x80";  // U+2500 box drawing
	want += "?";
	want += LINE_END;

	constexpr int COUNT = 3000;
	std::string file = make_user_file(std::vector<User>(COUNT, u), 0);
	std::vector<unsigned char> buf(file.begin(), file.end());
	level_filter = LEVEL_ALL;
	show_texts(SHOW_UTF8, code_page_table(437));
	std::string got = capture([&] { list_records(buf.data(), COUNT, 180); }).out;
	show_texts(SHOW_BYTES);
	ASSERT_EQ(got.size(), COUNT * want.size());
	for (int i = 0; i < COUNT; i++)
		ASSERT_EQ(got.substr(i * want.size(), want.size()), want) << "line " << i + 1;
}

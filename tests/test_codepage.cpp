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
		unsigned number;  // 0: raw
	} cases[] = {
	    {nullptr, true, 437},
	    {"", true, 437},
	    {"437", true, 437},
	    {"850", true, 850},
	    {"852", true, 852},
	    {"866", true, 866},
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
	    // Only "cp" may come before the number.
	    {"XP437", false, 0},
	    {"C8850", false, 0},
	    {"CX852", false, 0},
	    {"pc866", false, 0},
	};
	for (auto c : cases) {
		const CodePage *page = &CODE_PAGES[1];
		std::string name = c.setting == nullptr ? "(unset)" : c.setting;
		ASSERT_EQ(choose_code_page(c.setting, &page), c.ok) << name;
		if (c.ok) {
			EXPECT_EQ(page == nullptr ? 0 : page->number, c.number) << name;
		}
	}
}

TEST(ToUtf8, OneToThreeBytes)
{
	const CodePage *cp437 = &CODE_PAGES[0];
	const std::string in = "J\x81rgen \xdb\xc4 ?\x7f";
	std::vector<char> out(3 * in.size());
	std::size_t n = to_utf8(out.data(), in.data(), in.size(), cp437);
	EXPECT_EQ(std::string(out.data(), n), "J\xc3\xbcrgen \xe2\x96\x88\xe2\x94\x80 ?\x7f");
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
	list_to_terminal(true, &CODE_PAGES[0]);
	std::string got = capture([&] { list_records(buf.data(), COUNT, 180); }).out;
	list_to_terminal(false);
	ASSERT_EQ(got.size(), COUNT * want.size());
	for (int i = 0; i < COUNT; i++)
		ASSERT_EQ(got.substr(i * want.size(), want.size()), want) << "line " << i + 1;
}

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "capture.h"
#include "level.h"
#include "lister.h"
#include "user_file.h"

// The records lie in a block of exactly their size, so that a read past
// the last one is seen by the address sanitizer.
static std::string listing(const std::string &file, int count, unsigned rec_len,
			   std::int16_t filter = LEVEL_ALL)
{
	level_filter = filter;
	std::vector<unsigned char> buf(file.begin(), file.end());
	return capture([&] { list_records(buf.data(), count, rec_len); }).out;
}

static std::string line_of(const User &u)
{
	return printf_line(level_letter(u.level), u.name, u.from, u.phone);
}

TEST(FormatListingLine, TextsAgainstPrintf)
{
	const std::string full20(20, 'a'), full24(24, 'b'), full14(14, 'c');
	const User cases[] = {
	    {0, "", "", ""},
	    {1, "Ada", "Here", "1"},
	    {2, full20, full24, full14},
	    {3, full20 + "OVER", full24 + "FLOW", full14 + "ING"},
	    {4, "caf\xe9 \x80\xff", "\xc3\xa4\xc3\xb6", "\x01\x1b[0m"},
	    {5, " lead", "trail  ", "  "},
	};
	// Texts that end on either side of a word or a vector of sixteen bytes.
	std::vector<User> users(std::begin(cases), std::end(cases));
	const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
	for (std::size_t len : {7, 8, 9, 15, 16, 17, 23, 24}) {
		users.push_back({6, letters.substr(0, len), "", "x"});
		users.push_back({7, "", letters.substr(1, len), ""});
		users.push_back({8, "y", "", letters.substr(2, len)});
	}
	for (auto &u : users) {
		std::string file = make_user_file({u}, 0);
		EXPECT_EQ(listing(file, 1, 180), line_of(u)) << "name [" << u.name << "]";
	}
}

TEST(FormatListingLine, EmptyTextsAreSpaces)
{
	std::string want(62, ' ');
	want[0] = 'D';
	EXPECT_EQ(listing(std::string(180, '\0'), 1, 180), want + LINE_END);
}

static const std::vector<User> EVERY_LEVEL = {
    {-32768, "min", "", ""}, {-3, "minus3", "", ""}, {-2, "tee", "", ""},  {-1, "all", "", ""},
    {0, "d", "", ""},        {1, "l", "", ""},       {2, "n", "", ""},     {3, "w1", "", ""},
    {4, "p", "", ""},        {5, "f", "", ""},       {6, "e", "", ""},     {7, "c", "", ""},
    {8, "a", "", ""},        {9, "hyphen", "", ""},  {10, "s", "", ""},    {11, "h", "", ""},
    {12, "twelve", "", ""},  {3, "w2", "", ""},      {300, "big", "", ""}, {32767, "max", "", ""},
    {-2, "tee2", "", ""},
};

// The lines of the users of EVERY_LEVEL named, in the file's order.
static std::string lines_named(std::initializer_list<const char *> names)
{
	std::string want;
	for (auto &u : EVERY_LEVEL)
		for (const char *name : names)
			if (u.name == name)
				want += line_of(u);
	return want;
}

// Each filter that an argument gives, and the users it lists: the level's
// own, wherever they lie, and none of the levels that no letter names.
TEST(ListRecords, FilterSelectsLevel)
{
	std::string file = make_user_file(EVERY_LEVEL, 0);
	int n = static_cast<int>(EVERY_LEVEL.size());
	const struct {
		std::int16_t filter;
		std::initializer_list<const char *> names;
	} cases[] = {
	    {0, {"d"}},
	    {1, {"l"}},
	    {2, {"n"}},
	    {3, {"w1", "w2"}},
	    {4, {"p"}},
	    {5, {"f"}},
	    {6, {"e"}},
	    {7, {"c"}},
	    {8, {"a"}},
	    {9, {"hyphen"}},
	    {10, {"s"}},
	    {11, {"h"}},
	    {-2, {"tee", "tee2"}},
	};
	for (auto &c : cases)
		EXPECT_EQ(listing(file, n, 180, c.filter), lines_named(c.names))
		    << "filter " << c.filter;

	std::string all;
	for (auto &u : EVERY_LEVEL)
		all += line_of(u);
	EXPECT_EQ(listing(file, n, 180), all);
	EXPECT_EQ(listing(file, n, 180, 5).substr(0, 4), "F f ");
	EXPECT_EQ(listing(file, 0, 180), "");
}

// The lines are held in a block of the lister's; a call of more records
// than the block holds lines must still list every one, in order. On a
// terminal every line is out when the call returns.
TEST(ListRecords, ManyRecordsInOneCall)
{
	std::vector<User> users;
	std::string want;
	for (int i = 0; i < 5000; i++) {
		users.push_back(
		    {static_cast<std::int16_t>(i % 13), "user " + std::to_string(i), "", ""});
		want += line_of(users.back());
	}
	std::string file = make_user_file(users, 0);
	EXPECT_EQ(listing(file, 5000, 180), want);

	show_texts(SHOW_MARKED);
	Redirect out = begin_redirect(1);
	list_records(reinterpret_cast<const unsigned char *>(file.data()), 5000, 180);
	std::fflush(stdout);
	EXPECT_EQ(redirected(out), want);
	end_redirect(out);
	show_texts(SHOW_BYTES);
}

#ifdef __GLIBC__
static std::vector<std::size_t> writes;

static ssize_t count_write(void *, const char *, std::size_t size)
{
	writes.push_back(size);
	return static_cast<ssize_t>(size);
}
#endif

// Off a terminal the lines go out a block of 128 KiB at a time, as many
// lines a write as leave room for the next to be put together; on one, a
// write for each call, before it returns. Standard output is a stream that
// keeps the size of each write.
TEST(ListRecords, OneWriteForEachBlock)
{
#ifndef __GLIBC__
	GTEST_SKIP() << "counting the writes takes glibc's fopencookie";
#else
	std::vector<User> users;
	for (int i = 0; i < 10'000; i++)
		users.push_back({3, "user " + std::to_string(i), "", ""});
	std::string file = make_user_file(users, 0);
	auto records = reinterpret_cast<const unsigned char *>(file.data());
	level_filter = LEVEL_ALL;

	std::FILE *saved = stdout;
	std::FILE *counted = fopencookie(nullptr, "w", {nullptr, count_write, nullptr, nullptr});
	ASSERT_NE(counted, nullptr);
	std::setvbuf(counted, nullptr, _IONBF, 0);
	stdout = counted;
	writes.clear();
	list_records(records, 10'000, 180);
	flush_listing();
	auto off_terminal = writes;
	show_texts(SHOW_MARKED);
	writes.clear();
	for (int call = 0; call < 3; call++)
		list_records(records + call * 10 * 180, 10, 180);
	auto on_terminal = writes;
	show_texts(SHOW_BYTES);
	stdout = saved;
	std::fclose(counted);

	using Sizes = std::vector<std::size_t>;
	if (sizeof LINE_END == 2) {
		// 2,080 lines of 63 bytes, then 1,680.
		EXPECT_EQ(off_terminal, (Sizes{131'040, 131'040, 131'040, 131'040, 105'840}));
		EXPECT_EQ(on_terminal, (Sizes{630, 630, 630}));
	} else {
		// 2,048 lines of 64 bytes, then 1,808.
		EXPECT_EQ(off_terminal, (Sizes{131'072, 131'072, 131'072, 131'072, 115'712}));
		EXPECT_EQ(on_terminal, (Sizes{640, 640, 640}));
	}
#endif
}

// A record shorter than its fields gives only what lies inside it: texts
// end at its end, and a level word that it does not hold is no level, even
// where the bytes at its offset, in a later record, say level 3.
TEST(ListRecords, ShortRecordsStayInside)
{
	const struct {
		unsigned rec_len;
		std::size_t col2, col3;
	} cases[] = {{20, 0, 0}, {40, 4, 0}, {100, 24, 7}, {140, 24, 14}};
	for (auto c : cases) {
		std::string file(8 * c.rec_len, 'x');
		file[140] = 3;
		file[141] = 0;
		std::string first = std::string("  ") + std::string(20, 'x') + " " +
				    std::string(c.col2, 'x') + std::string(24 - c.col2, ' ') + " " +
				    std::string(c.col3, 'x') + std::string(14 - c.col3, ' ') +
				    LINE_END;
		std::string got = listing(file, 8, c.rec_len);
		EXPECT_EQ(got.size(), 8 * LINE_SIZE);
		EXPECT_EQ(got.substr(0, LINE_SIZE), first) << "rec_len " << c.rec_len;
		EXPECT_EQ(listing(file, 8, c.rec_len, 3), "") << "rec_len " << c.rec_len;
	}
}

// Every byte at every place of every column, in a file and on each kind
// of terminal: in a file each byte passes unchanged; on a terminal those
// below 0x20 and 0x7F show as "?", and on one that is not UTF-8 those from
// 0x80 up too, one column each. The letter, the separators and the line
// end are never marked.
TEST(ListRecords, ControlBytesMarkedOnlyOnTerminal)
{
	const std::size_t widths[] = {COL1_WIDTH, COL2_WIDTH, COL3_WIDTH};
	for (Show how : {SHOW_BYTES, SHOW_MARKED, SHOW_ASCII}) {
		show_texts(how);
		for (int column = 0; column < 3; column++) {
			auto field = [column](User &u) -> std::string & {
				return column == 0 ? u.name : column == 1 ? u.from : u.phone;
			};
			std::vector<User> users;
			std::string want;
			for (std::size_t at = 0; at < widths[column]; at++)
				for (int b = 1; b < 256; b++) {
					// Letters all around the byte, which a mark
					// that strays to a neighbour changes.
					std::string text(widths[column], 'a');
					for (std::size_t i = 0; i < text.size(); i++)
						text[i] = static_cast<char>('a' + (i + b) % 26);
					text[at] = static_cast<char>(b);
					User u{3, "name", "from", "phone"};
					field(u) = text;
					users.push_back(u);
					bool control = b < 0x20 || b == 0x7f;
					if ((how != SHOW_BYTES && control) ||
					    (how == SHOW_ASCII && b >= 0x80))
						text[at] = '?';
					field(u) = text;
					want += line_of(u);
				}
			int n = static_cast<int>(users.size());
			EXPECT_EQ(listing(make_user_file(users, 0), n, 180), want)
			    << "column " << column + 1 << ", show " << how;
		}
	}
	show_texts(SHOW_BYTES);
}

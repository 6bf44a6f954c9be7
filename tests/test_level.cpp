/*
 * Checks that select_level turns a program's arguments into the shared level_filter. Each table
 * row goes through select, which builds an argv and reads the filter back; the rows expect the
 * first non-empty argument to decide, by its first character.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level.h"
#include "user_record.h"

static std::int16_t select(std::vector<std::string> args)
{
	std::vector<const char *> argv{"userlist"};
	for (auto &a : args)
		argv.push_back(a.c_str());
	// argv ends in a null pointer that argc leaves out: {"", "D"} gives four entries and an argc
	// of 3.
	argv.push_back(nullptr);
	level_filter = 5;  // whatever an earlier call left
	select_level(static_cast<int>(argv.size() - 1), argv.data());
	return level_filter;
}

TEST(SelectLevel, Arguments)
{
	const struct {
		std::vector<std::string> args;
		std::int16_t filter;
	} cases[] = {
	    // The filter's values as numbers: -1 lists every level, -2 is T.
	    // clang-format off
	    {{}, -1},
	    {{"d"}, 0},
	    {{"D"}, 0},
	    {{"dog"}, 0},
	    {{"l"}, 1},
	    {{"n"}, 2},
	    {{"w"}, 3},
	    {{"p"}, 4},
	    {{"f"}, 5},
	    {{"e"}, 6},
	    {{"c"}, 7},
	    {{"a"}, 8},
	    {{"-"}, 9},
	    {{"--help"}, 9},
	    {{"s"}, 10},
	    {{"h"}, 11},
	    {{"t"}, -2},
	    {{"T"}, -2},
	    {{"X"}, -1},
	    {{"1"}, -1},
	    {{"?"}, -1},
	    {{"\x80"}, -1},
	    {{"\xe4"}, -1},  // a-umlaut in Latin-1: no letter of ours
	    {{""}, -1},
	    {{"", "D"}, 0},
	    {{"", "", "t"}, -2},
	    {{" D"}, -1},
	    {{"S", "D"}, 10},
	    // clang-format on
	};
	for (auto &c : cases) {
		std::string shown;
		// Brackets keep empty arguments visible in a failure message: {"", "D"} shows as [][D].
		for (auto &a : c.args)
			shown += "[" + a + "]";
		EXPECT_EQ(select(c.args), c.filter) << "arguments " << shown;
	}
}

TEST(SelectLevel, NoArgumentListAtAll)
{
	// Starts away from -1, so the check passes only if select_level stores the default itself.
	level_filter = 3;
	select_level(0, nullptr);
	EXPECT_EQ(level_filter, -1);
}

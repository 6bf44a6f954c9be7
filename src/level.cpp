/*
 * Maps a command-line letter to the filter tested for each record; with no argument or an unknown
 * letter, every level is listed.
 */
#include "level.h"

#include <cstring>

#include "user_record.h"

std::int16_t level_filter = LEVEL_ALL;

void select_level(int argc, const char *const argv[])
{
	const char *arg = nullptr;

	for (int i = 1; i < argc && arg == nullptr; i++)
		if (argv[i][0] != '\0')
			arg = argv[i];
	level_filter = LEVEL_ALL;
	if (arg == nullptr)
		return;
	const void *hit = std::memchr(LEVEL_LETTERS, upper(arg[0]), LEVEL_COUNT);
	if (hit == nullptr)
		return;
	auto i = static_cast<const char *>(hit) - LEVEL_LETTERS;
	// The last letter stands for LEVEL_T, the others for their index.
	level_filter = i == LEVEL_COUNT - 1 ? LEVEL_T : static_cast<std::int16_t>(i);
}

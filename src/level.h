// The level selector: which users a run lists.
#ifndef USERLIST_LEVEL_H
#define USERLIST_LEVEL_H

#include <cstdint>

// The one setting of a run: LEVEL_ALL, a level 0 to 11, or LEVEL_T.
// Set once by select_level before the user file is opened; read for every record.
extern std::int16_t level_filter;

// Upper case by the rule of the level letters, a to z only, so that a
// locale never turns some byte from 0x80 up into a letter of ours.
inline char upper(char c)
{
	return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Sets level_filter from the first character of the first non-empty argument.
void select_level(int argc, const char *const argv[]);

#endif

// The DOS code pages in which a board keeps its users' names: on a UTF-8
// terminal each byte from 0x80 up is shown as its character in the board's.
#ifndef USERLIST_CODEPAGE_H
#define USERLIST_CODEPAGE_H

#include <cstddef>
#include <iterator>

// Every code page that a board may have used: the United States and the
// West (437, 850, 858), the Nordic countries (865, 861 for Iceland),
// central Europe (852), the Baltic states (775), Greece (737, 869), Turkey
// (857), Portugal (860), French Canada (863), Israel (862) and the
// Cyrillic ones (855, 866).
inline constexpr unsigned CODE_PAGE_NUMBERS[] = {437, 737, 775, 850, 852, 855, 857, 858,
						 860, 861, 862, 863, 865, 866, 869};
inline constexpr std::size_t CODE_PAGE_COUNT = std::size(CODE_PAGE_NUMBERS);
// What "raw" gives: the bytes unchanged, on a terminal too.
inline constexpr unsigned RAW_CODE_PAGE = 0;

// The environment variable that names the board's code page.
inline constexpr char CODE_PAGE_SETTING[] = "USERLIST_CODEPAGE";

// The code page that setting names at *number: one of CODE_PAGE_NUMBERS,
// given as "437" or "cp437" in any case; 437 when it is unset or empty, and
// RAW_CODE_PAGE for "raw"; trailing spaces are dropped first. False for any
// other value.
bool choose_code_page(const char *setting, unsigned *number);

// The rest is for UTF-8 terminals, which DOS has none of: its program
// carries neither the tables nor the conversion.

struct CodePage {
	unsigned number;
	char16_t chars[128];  // the characters of the bytes 0x80 to 0xFF, "?" where undefined
};

// In the order of CODE_PAGE_NUMBERS.
extern const CodePage CODE_PAGES[CODE_PAGE_COUNT];

// The table of code page number, one of CODE_PAGE_NUMBERS.
const CodePage *code_page_table(unsigned number);

// Writes the UTF-8 of the size bytes at in to out, which has room for three
// bytes of each: those from 0x80 up as their characters in page. The count.
std::size_t to_utf8(char *out, const char *in, std::size_t size, const CodePage *page);

#endif

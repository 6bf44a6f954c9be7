// The DOS code pages in which a board keeps its users' names: on a UTF-8
// terminal each byte from 0x80 up is shown as its character in the board's.
#ifndef USERLIST_CODEPAGE_H
#define USERLIST_CODEPAGE_H

#include <cstddef>

struct CodePage {
	unsigned number;
	char16_t chars[128];  // the characters of the bytes 0x80 to 0xFF
};

inline constexpr std::size_t CODE_PAGE_COUNT = 4;
extern const CodePage CODE_PAGES[CODE_PAGE_COUNT];

// The environment variable that names the board's code page.
inline constexpr char CODE_PAGE_SETTING[] = "USERLIST_CODEPAGE";

// The code page that setting names: "437", "850", "852" or "866", each also
// as "cp437" and the like, in any case; 437 when it is unset or empty, and
// none (*page null) for "raw", bytes unchanged. False for any other value.
bool choose_code_page(const char *setting, const CodePage **page);

// Writes the UTF-8 of the size bytes at in to out, which has room for three
// bytes of each: those from 0x80 up as their characters in page. The count.
std::size_t to_utf8(char *out, const char *in, std::size_t size, const CodePage *page);

#endif

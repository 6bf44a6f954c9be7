// The board's code page in UTF-8, for UTF-8 terminals and the Windows console.
#include "codepage.h"

const CodePage *code_page_table(unsigned number)
{
	for (const CodePage &p : CODE_PAGES)
		if (p.number == number)
			return &p;
	return &CODE_PAGES[0];
}

std::size_t to_utf8(char *out, const char *in, std::size_t size, const CodePage *page)
{
	char *o = out;

	for (std::size_t i = 0; i < size; i++) {
		auto b = static_cast<unsigned char>(in[i]);
		// A byte that the code page leaves undefined has "?" in its table.
		char16_t c = b < 0x80 ? b : page->chars[b - 0x80];
		if (c < 0x80) {
			*o++ = static_cast<char>(c);
			continue;
		}
		// Every other character lies below 0x10000.
		if (c < 0x800) {
			*o++ = static_cast<char>(0xC0 | c >> 6);
		} else {
			*o++ = static_cast<char>(0xE0 | c >> 12);
			*o++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
		}
		*o++ = static_cast<char>(0x80 | (c & 0x3F));
	}
	return static_cast<std::size_t>(o - out);
}

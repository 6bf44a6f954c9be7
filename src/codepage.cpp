#include "codepage.h"

#include "level.h"

static bool same(const char *a, const char *b)
{
	for (; *a != '\0' && upper(*a) == upper(*b); a++, b++) {
	}
	return *a == '\0' && *b == '\0';
}

// The number that a name such as "437" or "cp437" gives; 0 for any other.
static unsigned page_number(const char *name)
{
	if (upper(name[0]) == 'C' && upper(name[1]) == 'P')
		name += 2;
	if (*name < '1' || *name > '9')
		return 0;
	unsigned n = 0;
	for (; *name >= '0' && *name <= '9' && n < 10000; name++)
		n = n * 10 + static_cast<unsigned>(*name - '0');
	return *name == '\0' ? n : 0;
}

bool choose_code_page(const char *setting, const CodePage **page)
{
	*page = &CODE_PAGES[0];
	if (setting == nullptr || *setting == '\0')
		return true;
	if (same(setting, "raw")) {
		*page = nullptr;
		return true;
	}
	unsigned number = page_number(setting);
	for (const CodePage &p : CODE_PAGES)
		if (p.number == number) {
			*page = &p;
			return true;
		}
	return false;
}

std::size_t to_utf8(char *out, const char *in, std::size_t size, const CodePage *page)
{
	char *o = out;

	for (std::size_t i = 0; i < size; i++) {
		auto b = static_cast<unsigned char>(in[i]);
		if (b < 0x80) {
			*o++ = static_cast<char>(b);
			continue;
		}
		// Every character of a code page lies above 0x7F and below 0x10000.
		char16_t c = page->chars[b - 0x80];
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

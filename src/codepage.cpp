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

bool choose_code_page(const char *setting, unsigned *number)
{
	*number = CODE_PAGE_NUMBERS[0];
	if (setting == nullptr || *setting == '\0')
		return true;
	if (same(setting, "raw")) {
		*number = RAW_CODE_PAGE;
		return true;
	}
	// A setting that is no number gives 0, which no code page has.
	unsigned n = page_number(setting);
	for (unsigned p : CODE_PAGE_NUMBERS)
		if (p == n)
			*number = n;
	return *number == n;
}

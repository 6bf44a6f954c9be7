#include "codepage.h"

#include "level.h"

// Whether the bytes from a up to end are b, in any case.
static bool same(const char *a, const char *end, const char *b)
{
	for (; a != end && *b != '\0' && upper(*a) == upper(*b); a++, b++) {
	}
	return a == end && *b == '\0';
}

// The number that a name such as "437" or "cp437" up to end gives; 0 for
// any other.
static unsigned page_number(const char *name, const char *end)
{
	if (end - name >= 2 && upper(name[0]) == 'C' && upper(name[1]) == 'P')
		name += 2;
	if (name == end || *name < '1' || *name > '9')
		return 0;
	unsigned n = 0;
	for (; name != end && *name >= '0' && *name <= '9' && n < 10000; name++)
		n = n * 10 + static_cast<unsigned>(*name - '0');
	return name == end ? n : 0;
}

bool choose_code_page(const char *setting, unsigned *number)
{
	*number = CODE_PAGE_NUMBERS[0];
	if (setting == nullptr)
		return true;
	// Trailing spaces are dropped: cmd's "set USERLIST_CODEPAGE=850 && ..."
	// keeps the one before "&&" in the value. Nothing else is: a leading
	// space or a tab is no habit of any shell's.
	const char *end = setting;
	while (*end != '\0')
		end++;
	while (end != setting && end[-1] == ' ')
		end--;
	if (end == setting)
		return true;
	if (same(setting, end, "raw")) {
		*number = RAW_CODE_PAGE;
		return true;
	}
	// A setting that is no number gives 0, which no code page has.
	unsigned n = page_number(setting, end);
	for (unsigned p : CODE_PAGE_NUMBERS)
		if (p == n)
			*number = n;
	return *number == n;
}

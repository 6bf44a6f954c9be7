// Fuzzes the whole scan: the first byte is the level argument, the rest the
// user file. Every chunk capacity, and reads that come up short, must give
// the same, well-formed listing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"
#include "level.h"
#include "lister.h"
#include "scan.h"
#include "script_file.h"

// Puts one input through list_user_file four times. The take_all listing is the reference:
// check_lines tests its form, and the runs with a refusing allocator or short reads must equal it
// byte for byte. take_ten keeps its count here, so run clears it before each scan.
static int refusals;

static void *take_all(std::size_t size)
{
	return std::malloc(size);
}

// Refuses the first request of a run and grants the later ones.
static void *take_ten(std::size_t size)
{
	return refusals++ == 0 ? nullptr : std::malloc(size);
}

static void *take_none(std::size_t)
{
	return nullptr;
}

static std::string run(const std::uint8_t *data, std::size_t size, TakeHeap take,
		       std::size_t max_read = SIZE_MAX)
{
	Script s;
	s.data = {reinterpret_cast<const char *>(data), size};
	s.max_read = max_read;
	use_script(s);
	Redirect out = begin_redirect(1), err = begin_redirect(2);
	refusals = 0;
	bool ok = list_user_file(0, script_read_at, take);
	std::string errors = end_redirect(err);
	std::string listing = end_redirect(out);
	// Checked only once both captures have ended, so that a failure's message is not captured too.
	CHECK(ok);
	CHECK(errors == "End of input.\n");
	return listing;
}

static void check_lines(const std::string &listing, std::size_t records)
{
	CHECK(listing.size() % LINE_SIZE == 0);
	CHECK(listing.size() / LINE_SIZE <= records);
	char only = level_filter == LEVEL_ALL ? 0 : level_letter(level_filter);
	for (std::size_t at = 0; at < listing.size(); at += LINE_SIZE) {
		const char *line = listing.data() + at;
		CHECK(line[0] == ' ' || std::memchr(LEVEL_LETTERS, line[0], LEVEL_COUNT));
		CHECK(only == 0 || line[0] == only);
		// The letter is at 0, the name at 2 to 21 and the place at 23 to 46, which leaves the gaps
		// at 1, 22 and 47.
		CHECK(line[1] == ' ' && line[22] == ' ' && line[47] == ' ');
		CHECK(std::string(line + LINE_TEXT, LINE_SIZE - LINE_TEXT) == LINE_END);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	if (size == 0)
		return 0;
	const char arg[2] = {static_cast<char>(data[0]), '\0'};
	const char *argv[] = {"userlist", arg, nullptr};
	select_level(2, argv);
	data++, size--;

	unsigned code = size > 161 ? data[161] : 0;
	unsigned rec_len = code == 0 ? 180 : code * 20;
	std::string listing = run(data, size, take_all);
	// The division rounds down, as a cut-off record gets no line: 400 bytes at 180 each allow two.
	check_lines(listing, size / rec_len);
	CHECK(run(data, size, take_ten) == listing);
	CHECK(run(data, size, take_none) == listing);
	// Reads that deliver less than asked, as a pipe may.
	CHECK(run(data, size, take_all, 1 + size % 251) == listing);
	return 0;
}

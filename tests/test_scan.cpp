#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

#include "capture.h"
#include "level.h"
#include "lister.h"
#include "scan.h"
#include "script_file.h"
#include "user_file.h"

struct Scan {
	std::string out, err;
	bool ok;
};

static Scan scan(Script &s, TakeHeap take, std::size_t block = READ_BLOCK)
{
	use_script(s);
	bool ok = false;
	auto c = capture([&] { ok = list_user_file(0, script_read_at, take, block); });
	return {c.out, c.err, ok};
}

static Scan scan(const std::string &file, TakeHeap take, std::size_t fail_at = std::string::npos,
		 std::size_t block = READ_BLOCK)
{
	Script s;
	s.data = file;
	s.fail_at = fail_at;
	return scan(s, take, block);
}

static int heap_calls;
static std::vector<std::size_t> heap_asked;

static void *take_all(std::size_t size)
{
	heap_calls++;
	return std::malloc(size);
}

static void *take_ten(std::size_t size)
{
	return heap_calls++ == 0 ? nullptr : std::malloc(size);
}

static void *take_none(std::size_t size)
{
	heap_calls++;
	heap_asked.push_back(size);
	return nullptr;
}

static const TakeHeap CAPACITIES[] = {take_all, take_ten, take_none};

// The example users over and over, each record told apart by its number
// in the third text, so that a record listed twice or out of place shows.
static std::vector<User> users(std::size_t count)
{
	std::vector<User> v;
	for (std::size_t i = 0; i < count; i++) {
		v.push_back(EXAMPLE_USERS[i % EXAMPLE_USERS.size()]);
		v.back().phone = std::to_string(i + 1);
	}
	return v;
}

static std::string lines_of(const std::vector<User> &v, std::size_t count)
{
	std::string want;
	for (std::size_t i = 0; i < count; i++)
		want += printf_line(level_letter(v[i].level), v[i].name, v[i].from, v[i].phone);
	return want;
}

class ScanTest : public testing::Test
{
      protected:
	void SetUp() override
	{
		level_filter = LEVEL_ALL;
		heap_calls = 0;
		heap_asked.clear();
	}
};

TEST_F(ScanTest, ChoosesChunkByHeap)
{
	Chunk c = choose_chunk(180, take_all);
	EXPECT_EQ(c.capacity, 100);
	std::free(c.buf);
	heap_calls = 0;
	c = choose_chunk(180, take_ten);
	EXPECT_EQ(c.capacity, 10);
	std::free(c.buf);
}

// When the heap refuses both requests the scan takes no heap at all: the
// one record goes into the static buffer, which holds the longest record.
TEST_F(ScanTest, LastFallbackTakesNoHeap)
{
	for (unsigned rec_len : {20u, 180u, 260u, MAX_REC_LEN}) {
		heap_asked.clear();
		Chunk c = choose_chunk(rec_len, take_none);
		EXPECT_EQ(c.capacity, 1);
		EXPECT_EQ(c.buf, header_record);
		EXPECT_EQ(heap_asked, (std::vector<std::size_t>{rec_len * 100, rec_len * 10}));
	}
}

// Every record length, with a part of a record at the end, gives the
// listing of the whole file at once, whatever the chunk capacity and
// whether a chunk fits the reader's block: from 66 on, 100 records do not,
// and with a block of 64 bytes no record above 64 bytes does, so that the
// one-record chunk is read into header_record itself.
TEST_F(ScanTest, SameListingForEveryCapacity)
{
	auto v = users(237);
	for (unsigned code : {0u, 1u, 7u, 8u, 9u, 12u, 13u, 65u, 66u, 100u, 255u}) {
		std::string file = make_user_file(v, code, 11);
		unsigned rec_len = rec_len_from_code(static_cast<std::uint8_t>(code));
		auto *records = reinterpret_cast<const unsigned char *>(file.data());
		int count = static_cast<int>(v.size());
		std::string want = capture([&] { list_records(records, count, rec_len); }).out;
		// Below 162 bytes the length code lies in, and alters, a later record.
		if (rec_len > 161) {
			EXPECT_EQ(want, lines_of(v, v.size())) << "code " << code;
		}
		for (std::size_t block : {READ_BLOCK, std::size_t{64}})
			for (TakeHeap take : CAPACITIES) {
				heap_calls = 0;
				Scan s = scan(file, take, std::string::npos, block);
				EXPECT_TRUE(s.ok);
				EXPECT_EQ(s.out, want) << "code " << code << ", block " << block;
				EXPECT_EQ(s.err, "End of input.\n");
			}
	}
}

TEST_F(ScanTest, EndOfFileAtChunkEnd)
{
	auto v = users(200);
	std::string file = make_user_file(v, 0);
	const struct {
		std::string file;
		std::size_t lines;
	} cases[] = {
	    {file, 200},
	    {file.substr(0, file.size() - 1), 199},
	    {file + "x", 200},
	};
	for (auto &c : cases)
		for (TakeHeap take : CAPACITIES) {
			heap_calls = 0;
			Scan s = scan(c.file, take);
			EXPECT_TRUE(s.ok);
			EXPECT_EQ(s.out, lines_of(v, c.lines)) << c.file.size() << " bytes";
			EXPECT_EQ(s.err, "End of input.\n");
		}
}

// The records of a read that fails are not listed; the report names the
// first record that the failing read did not deliver.
TEST_F(ScanTest, ReadErrorNamesFirstRecordNotRead)
{
	auto v = users(300);
	std::string file = make_user_file(v, 0);
	const struct {
		TakeHeap take;
		std::size_t fail_at, lines, record;
	} cases[] = {
	    {take_all, 237 * 180 + 50, 200, 238},
	    {take_ten, 237 * 180 + 50, 230, 238},
	    {take_none, 237 * 180 + 50, 237, 238},
	    {take_all, 100 * 180, 100, 101},
	    {take_all, 0, 0, 1},
	    {take_none, 100, 0, 1},
	};
	for (auto &c : cases) {
		heap_calls = 0;
		Scan s = scan(file, c.take, c.fail_at);
		EXPECT_FALSE(s.ok);
		EXPECT_EQ(s.out, lines_of(v, c.lines)) << "fail at " << c.fail_at;
		EXPECT_EQ(s.err, "\nFile I/O Error!\n\tError reading USER.BBS (" +
				     std::to_string(c.record) + ")\n")
		    << "fail at " << c.fail_at;
	}
}

// A read that fails anywhere in the first three chunks, the header read
// included: the chunk it hits is not listed, the report names the record.
TEST_F(ScanTest, ReadErrorAtEveryRecordOfFirstThreeChunks)
{
	auto v = users(301);
	std::string file = make_user_file(v, 0);
	const struct {
		TakeHeap take;
		std::size_t capacity;
	} capacities[] = {{take_all, 100}, {take_ten, 10}, {take_none, 1}};
	for (auto cap : capacities) {
		std::vector<std::size_t> fail_at;
		for (std::size_t r = 0; r < 3 * cap.capacity; r++)
			fail_at.push_back(r * 180 + r % 180);
		for (std::size_t b : {1, 179, 180, 200, 239})
			fail_at.push_back(b);  // inside the header read
		for (std::size_t at : fail_at) {
			std::size_t record = at / 180;
			heap_calls = 0;
			Scan s = scan(file, cap.take, at);
			EXPECT_FALSE(s.ok);
			EXPECT_EQ(s.out, lines_of(v, record / cap.capacity * cap.capacity))
			    << "capacity " << cap.capacity << ", fail at " << at;
			EXPECT_EQ(s.err, "\nFile I/O Error!\n\tError reading USER.BBS (" +
					     std::to_string(record + 1) + ")\n")
			    << "capacity " << cap.capacity << ", fail at " << at;
		}
	}
}

// Reads that deliver less than asked, as a pipe or a network disk may, and
// reads cut short by a signal, which are tried again, the one that meets the
// end of the file too, give the same listing and reports as whole ones.
TEST_F(ScanTest, ShortAndInterruptedReadsChangeNothing)
{
	auto v = users(301);
	std::string file = make_user_file(v, 0, 90);
	const struct {
		std::size_t max_read;
		bool interrupt;
	} reads[] = {{1, false},     {7, false},       {179, false}, {181, false},
		     {18001, false}, {SIZE_MAX, true}, {181, true}};
	for (std::size_t fail_at : {std::string::npos, std::size_t{237 * 180 + 50}})
		for (TakeHeap take : CAPACITIES) {
			heap_calls = 0;
			Scan whole = scan(file, take, fail_at);
			EXPECT_EQ(whole.ok, fail_at == std::string::npos);
			for (auto r : reads) {
				Script s;
				s.data = file;
				s.fail_at = fail_at;
				s.max_read = r.max_read;
				s.interrupt = r.interrupt;
				heap_calls = 0;
				Scan got = scan(s, take);
				EXPECT_EQ(got.out, whole.out)
				    << "reads of " << r.max_read << ", interrupted " << r.interrupt;
				EXPECT_EQ(got.err, whole.err)
				    << "reads of " << r.max_read << ", interrupted " << r.interrupt;
				EXPECT_EQ(got.ok, whole.ok);
			}
		}
}

// With the listing and the reports in one file, the lines that the lister
// holds go out before the closing line or the report that follows them.
TEST_F(ScanTest, ReportsFollowHeldLinesInOneFile)
{
	auto v = users(300);
	std::string file = make_user_file(v, 0);
	const struct {
		std::size_t fail_at, lines;
		std::string end;
	} cases[] = {
	    {std::string::npos, 300, "End of input.\n"},
	    {150 * 180 + 7, 100, "\nFile I/O Error!\n\tError reading USER.BBS (151)\n"},
	};
	for (auto &c : cases) {
		Script s;
		s.data = file;
		s.fail_at = c.fail_at;
		use_script(s);
		std::string got =
		    capture_together([] { list_user_file(0, script_read_at, take_all); });
		EXPECT_EQ(got, lines_of(v, c.lines) + c.end) << "fail at " << c.fail_at;
	}
}

// A read takes many chunks: as many whole chunks as the reader's block
// holds, the header read costing none of its own, and one more read meets
// the end. With a block smaller than a chunk, as DOS's 4 KiB, each chunk of
// 100 records is one read straight into the chunk buffer, after the header's.
TEST_F(ScanTest, ReadsManyChunksAtOnce)
{
	const struct {
		unsigned code;
		std::size_t block;
		int reads;  // for 10,000 records
	} cases[] = {
	    {0, READ_BLOCK, 15 + 1},   // 7 chunks of 18,000 bytes a read
	    {12, READ_BLOCK, 20 + 1},  // 5 chunks of 24,000 bytes a read
	    {0, 4096, 1 + 100 + 1},
	    {13, 4096, 1 + 100 + 1},
	};
	for (auto c : cases) {
		std::string file = make_user_file(users(10'000), c.code);
		Script s;
		s.data = file;
		Scan got = scan(s, take_all, c.block);
		EXPECT_EQ(got.err, "End of input.\n");
		EXPECT_EQ(s.reads, c.reads) << "code " << c.code << ", block " << c.block;
	}
}

// The length code is byte 161 of the file, whichever record holds it; a file
// that ends before it has records of the default length. The same in every
// chunk, the one-record chunk in header_record itself too.
TEST_F(ScanTest, ShortFiles)
{
	std::string with_code(170, 'x'), no_code(180, 'x');
	with_code[161] = 1;
	no_code[161] = 0;
	const std::string x20(20, 'x');
	// A record of 180 bytes of "x": each column full, and a level of
	// 0x7878, which has no letter. Records of 20 bytes hold the first text
	// alone; byte 161, the length code, lies past the last whole one.
	const std::string whole = printf_line(' ', x20, std::string(24, 'x'), std::string(14, 'x'));
	std::string eight;
	for (int i = 0; i < 8; i++)
		eight += printf_line(' ', x20, "", "");
	const struct {
		std::string file, want;
	} cases[] = {
	    {"", ""},         {std::string(161, 'x'), ""}, {std::string(179, 'x'), ""},
	    {no_code, whole}, {with_code, eight},
	};
	for (auto &c : cases)
		for (TakeHeap take : CAPACITIES) {
			heap_calls = 0;
			Scan s = scan(c.file, take);
			EXPECT_TRUE(s.ok);
			EXPECT_EQ(s.out, c.want) << c.file.size() << " bytes";
			EXPECT_EQ(s.err, "End of input.\n");
		}
}

// Positions past 4 GiB: a file of 24 million records, all of level 0 but
// one far out, which is the only one a filter of its level lists.
TEST_F(ScanTest, OffsetsPastFourGiB)
{
	constexpr std::uint64_t far = 24'000'000;
	User u{5, "Far Away", "Beyond 4 GiB", "24000001"};
	Script s;
	s.far_record = make_user_file({u}, 0);
	s.far_at = far * 180;
	s.size = s.far_at + 180;
	level_filter = 5;
	Scan got = scan(s, take_all);
	EXPECT_TRUE(got.ok);
	EXPECT_EQ(got.out, lines_of({u}, 1));
	EXPECT_EQ(got.err, "End of input.\n");
}

TEST_F(ScanTest, ReadErrorPastFourGiBNumbersRecord)
{
	Script s;
	s.far_record = std::string(180, '\0');
	s.far_at = 0;
	s.size = 30'000'000ull * 180;
	s.fail_at = 25'000'000ull * 180 + 7;
	level_filter = 5;
	Scan got = scan(s, take_all);
	EXPECT_FALSE(got.ok);
	EXPECT_EQ(got.err, "\nFile I/O Error!\n\tError reading USER.BBS (25000001)\n");
}

// A write that fails ends the scan at once: its report, no closing line,
// and no read after the chunk whose lines could not be written. Standard
// output is the null device opened for reading, which refuses every write
// as a full disk does. The first block of lines is full at about the
// 2,080th line, which the third read of the file brings; the file takes 30.
TEST_F(ScanTest, FailedWriteEndsTheScan)
{
	std::string file = make_user_file(users(20'000), 0);
	Script s;
	s.data = file;
	use_script(s);
	std::fflush(stdout);
	int saved = dup(1), refuses = open(NULL_DEVICE, O_RDONLY);
	ASSERT_GE(saved, 0);
	ASSERT_GE(refuses, 0);
	ASSERT_GE(dup2(refuses, 1), 0);
	Redirect err = begin_redirect(2);
	bool ok = list_user_file(0, script_read_at, take_all);
	std::string got = end_redirect(err);
	std::clearerr(stdout);
	dup2(saved, 1);
	close(saved);
	close(refuses);
	EXPECT_FALSE(ok);
	EXPECT_EQ(got, "\nFile I/O Error!\n\tError writing standard output\n");
	EXPECT_LE(s.reads, 3);
}

#include "scan.h"

#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/types.h>

#include "lister.h"

unsigned char header_record[MAX_REC_LEN];

void report_file_error(const char *msg)
{
	// Whatever the listing holds goes first, so that output and errors
	// sent to one file keep the order in which they happened.
	std::fflush(stdout);
	std::fputs("\nFile I/O Error!", stderr);
	std::fputs(msg, stderr);
}

static void report_read_error(std::int64_t record)
{
	char msg[64];

	std::snprintf(msg, sizeof msg, "\n\tError reading %s (%" PRId64 ")\n", USER_FILE, record);
	report_file_error(msg);
}

static void report_end()
{
	std::fflush(stdout);
	std::fputs("End of input.\n", stderr);
}

Chunk choose_chunk(unsigned rec_len, TakeHeap take)
{
	for (int capacity : {100, 10}) {
		void *buf = take(static_cast<std::size_t>(rec_len) * capacity);
		if (buf != nullptr)
			return {static_cast<unsigned char *>(buf), capacity};
	}
	return {header_record, 1};
}

bool scan_user_file(std::FILE *f, unsigned char *chunk_buffer, int chunk_capacity, unsigned rec_len)
{
	auto capacity = static_cast<std::size_t>(chunk_capacity);

	for (std::int64_t chunk_index = 0;; chunk_index++) {
		std::int64_t first = chunk_index * chunk_capacity;

		fseeko(f, static_cast<off_t>(first * rec_len), SEEK_SET);
		std::size_t n = std::fread(chunk_buffer, rec_len, capacity, f);
		// A read that fails and also meets the end is a failure: the
		// error indicator is looked at first.
		if (n < capacity && std::ferror(f)) {
			report_read_error(first + static_cast<std::int64_t>(n) + 1);
			return false;
		}
		if (n > 0)
			list_records(chunk_buffer, static_cast<int>(n), rec_len);
		if (std::feof(f)) {
			report_end();
			return true;
		}
		if (n == 0)
			return true;
	}
}

bool list_user_file(std::FILE *f, TakeHeap take)
{
	// A short file leaves the rest zero, so a file that ends before the
	// length code gives the default length.
	std::memset(header_record, 0, sizeof header_record);
	std::fread(header_record, USER_RECORD_SIZE, 1, f);
	unsigned rec_len = rec_len_from_code(header_record[offsetof(UserRecord, rec_len_code)]);

	Chunk chunk = choose_chunk(rec_len, take);
	bool ok = scan_user_file(f, chunk.buf, chunk.capacity, rec_len);
	if (chunk.buf != header_record)
		std::free(chunk.buf);
	return ok;
}

#include "scan.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "lister.h"

unsigned char header_record[MAX_REC_LEN];

static unsigned char read_block[READ_BLOCK];

static const char WRITE_ERROR[] = "\n\tError writing standard output\n";

void report_file_error(const char *msg)
{
	// Whatever the listing holds goes first, so that output and errors
	// sent to one file keep the order in which they happened.
	flush_listing();
	std::fputs("\nFile I/O Error!", stderr);
	std::fputs(msg, stderr);
}

// Writes out the lines held; false, once reported, when standard output
// has refused a write.
static bool flush_output()
{
	if (flush_listing())
		return true;
	report_file_error(WRITE_ERROR);
	return false;
}

static void report_read_error(std::int64_t record)
{
	char msg[64];

	flush_output();
	std::snprintf(msg, sizeof msg, "\n\tError reading %s (%" PRId64 ")\n", USER_FILE, record);
	report_file_error(msg);
}

static bool report_end()
{
	if (!flush_output())
		return false;
	std::fputs("End of input.\n", stderr);
	return true;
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

// Lists the file from its start; false when a read or a write failed. A
// write that fails ends the scan at once: nothing more is read for a
// listing that can no longer go anywhere.
static bool scan_user_file(Reader *r, unsigned char *chunk_buffer, int chunk_capacity,
			   unsigned rec_len)
{
	std::size_t want = static_cast<std::size_t>(chunk_capacity) * rec_len;

	for (std::int64_t chunk_index = 0;; chunk_index++) {
		std::int64_t first = chunk_index * chunk_capacity;
		std::size_t got;

		seek_reader(r, first * rec_len);
		const unsigned char *chunk = read_bytes(r, want, chunk_buffer, &got);
		int n = static_cast<int>(got / rec_len);
		// A read that fails and also meets the end is a failure: the
		// error indicator is looked at first.
		if (n < chunk_capacity && r->error) {
			report_read_error(first + n + 1);
			return false;
		}
		if (n > 0 && !list_records(chunk, n, rec_len)) {
			report_file_error(WRITE_ERROR);
			return false;
		}
		// A read comes up short only at the end or on an error.
		if (r->eof)
			return report_end();
	}
}

bool list_user_file(int fd, ReadAt read_at, TakeHeap take, std::size_t block)
{
	Reader r = open_reader(fd, read_at, read_block, block < READ_BLOCK ? block : READ_BLOCK);
	std::size_t got;

	// A short file leaves the rest zero, so a file that ends before the
	// length code gives the default length.
	std::memset(header_record, 0, sizeof header_record);
	const unsigned char *head = read_bytes(&r, USER_RECORD_SIZE, header_record, &got);
	std::memcpy(header_record, head, got);
	unsigned rec_len = rec_len_from_code(header_record[offsetof(UserRecord, rec_len_code)]);

	Chunk chunk = choose_chunk(rec_len, take);
	bool ok = scan_user_file(&r, chunk.buf, chunk.capacity, rec_len);
	if (chunk.buf != header_record)
		release_memory(chunk.buf);
	return ok;
}

// The scan of the user file, a chunk of records at a time, and its reports.
#ifndef USERLIST_SCAN_H
#define USERLIST_SCAN_H

#include <cstddef>

#include "reader.h"
#include "system.h"
#include "user_record.h"

inline constexpr char USER_FILE[] = "USER.BBS";

// Holds the first bytes of the file, for its record-length code, and is the
// chunk buffer of last resort. It has room for the longest record, so that
// the one-record scan needs no heap for any record length.
extern unsigned char header_record[MAX_REC_LEN];

// Room for capacity records: where a read of one chunk goes when the
// chunk is larger than the reader's block.
struct Chunk {
	unsigned char *buf;
	int capacity;
};

// The heap request for the chunk buffer: a block that release_memory releases,
// or nullptr when the heap refuses.
using TakeHeap = void *(*)(std::size_t size);

// Writes out the lines held, then "\nFile I/O Error!" and msg to standard error.
void report_file_error(const char *msg);

// Room for 100 records if the heap has it, else 10, else header_record's one.
Chunk choose_chunk(unsigned rec_len, TakeHeap take);

// Takes the record length from the first record of the file fd, read
// through read_at, and scans the file with the largest chunk buffer that
// take gives; false, once reported, when a read or a write failed. The
// reader uses block bytes of its block: less makes records larger than the
// block easy to reach.
bool list_user_file(int fd, ReadAt read_at, TakeHeap take, std::size_t block = READ_BLOCK);

#endif

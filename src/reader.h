// The user file as the scan reads it: a small buffered reader with a
// stream's two indicators, which hands out whole chunks of records in place
// in its buffer, so that each byte is copied once, from the system into the
// buffer, and a system call reads many chunks.
#ifndef USERLIST_READER_H
#define USERLIST_READER_H

#include <cstddef>
#include <cstdint>

// Reads up to size bytes at offset at of the file fd into buf, as pread(2)
// does: the count read, 0 at the end of the file, or -1 on failure. The
// system's is read_at in system.h; tests put scripted ones in its place.
using ReadAt = std::int64_t (*)(int fd, unsigned char *buf, std::size_t size, std::int64_t at);

struct Reader {
	int fd;
	ReadAt read_at;
	unsigned char *buf;  // the block: bytes [start, end) are those of the file
	std::size_t room;    // from offset base + start on
	std::size_t start, end;
	std::int64_t base;
	std::int64_t pos;  // where the next read begins
	bool error;        // a read failed; set until the reader is closed
	bool eof;          // a read came up short at the end; cleared by positioning
};

// A reader of fd at offset 0 whose block is buf, room bytes.
Reader open_reader(int fd, ReadAt read_at, unsigned char *buf, std::size_t room);

// Moves to offset at; a place already in the block costs no system call.
void seek_reader(Reader *r, std::int64_t at);

// Reads up to want bytes and gives the number delivered at *got: in place
// in the block when want fits it, else in spill, which has room for want.
// As fread does, a short count sets the end-of-file or the error indicator.
const unsigned char *read_bytes(Reader *r, std::size_t want, unsigned char *spill,
				std::size_t *got);

#endif

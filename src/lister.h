// The lister: listing lines for the records that level_filter selects.
#ifndef USERLIST_LISTER_H
#define USERLIST_LISTER_H

#include <cstddef>

#include "codepage.h"
#include "system.h"
#include "user_record.h"

// "%c %-20.20s %-24.24s %-14.14s\n": 62 characters and the platform's line end.
inline constexpr std::size_t LINE_TEXT = 1 + 1 + COL1_WIDTH + 1 + COL2_WIDTH + 1 + COL3_WIDTH;
inline constexpr std::size_t LINE_SIZE = LINE_TEXT + sizeof LINE_END - 1;

// Room for a line as the lister puts it together: the columns go out in
// whole vectors of sixteen bytes, and the last one reaches byte 63.
inline constexpr std::size_t LINE_ROOM = LINE_TEXT - COL3_WIDTH + 16;
static_assert(LINE_ROOM >= LINE_SIZE);

// The longest line in UTF-8, where each byte of a text may take three.
inline constexpr std::size_t UTF8_LINE_ROOM =
    LINE_SIZE + 2 * (COL1_WIDTH + COL2_WIDTH + COL3_WIDTH);

// How the texts' bytes are shown; set once, before the scan. Into a file or
// a pipe every byte is copied unchanged, as a listing kept in a file needs,
// and lines go out when the lister's block is full or flush_listing is
// called. On a terminal the bytes of a text below 0x20 and 0x7F would be
// obeyed rather than shown, so that a user's name could drive the
// operator's terminal: they are shown as "?"; and each call's lines go out
// before it returns. A terminal that is not UTF-8 would obey bytes 0x80 to
// 0x9F too, and is shown "?" for every byte from 0x80 up, one column each;
// a UTF-8 one is shown each of them as its character in the board's code
// page, in UTF-8.
enum Show {
	SHOW_BYTES,   // a file or a pipe
	SHOW_MARKED,  // a terminal that shows the board's code page itself
	SHOW_ASCII,   // a terminal of another character set
	SHOW_UTF8,    // a UTF-8 terminal, with the board's code page
};
void show_texts(Show how, const CodePage *page = nullptr);

// Writes out the lines that the lister holds; before anything else is
// written to standard output or error, and at the end. False when standard
// output has refused a write, this one or an earlier one.
bool flush_listing();

// Lists on standard output the selected records among the record_count
// records of rec_len bytes that lie back to back in buf; false, at once,
// when standard output refuses a write.
bool list_records(const unsigned char *buf, int record_count, unsigned rec_len);

#endif

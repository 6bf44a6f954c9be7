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

// Whether standard output is a terminal; set once, before the scan. There
// the bytes of a text below 0x20 and 0x7F would be obeyed rather than shown,
// so that a user's name could drive the operator's terminal: they are shown
// as "?". And each call's lines go out before it returns. Elsewhere every
// byte is copied unchanged, as a listing kept in a file needs, and lines go
// out when the lister's block is full or flush_listing is called. With a
// code page, on a terminal whose character set is UTF-8, each byte of a
// text from 0x80 up is shown as its character there, in UTF-8.
void list_to_terminal(bool on, const CodePage *page = nullptr);

// Writes out the lines that the lister holds; before anything else is
// written to standard output or error, and at the end. False when standard
// output has refused a write, this one or an earlier one.
bool flush_listing();

// Lists on standard output the selected records among the record_count
// records of rec_len bytes that lie back to back in buf; false, at once,
// when standard output refuses a write.
bool list_records(const unsigned char *buf, int record_count, unsigned rec_len);

#endif

// The lister: listing lines for the records that level_filter selects.
#ifndef USERLIST_LISTER_H
#define USERLIST_LISTER_H

#include <cstddef>

#include "user_record.h"

// "%c %-20.20s %-24.24s %-14.14s\n": 62 characters and a newline.
inline constexpr std::size_t LINE_SIZE = 1 + 1 + COL1_WIDTH + 1 + COL2_WIDTH + 1 + COL3_WIDTH + 1;

// Room for a line as format_listing_line writes it: the columns go out in
// whole vectors, and the last one reaches one byte past the line.
inline constexpr std::size_t LINE_ROOM = LINE_SIZE + 1;

// On a terminal the bytes of a text below 0x20 and 0x7F would be obeyed
// rather than shown, so that a user's name could drive the operator's
// terminal: with on, they are shown as "?". Off, the default, every byte is
// copied unchanged, as a listing kept in a file needs. Set once, before the scan.
void show_controls_as_marks(bool on);

// Writes the LINE_SIZE bytes of the line of the record at rec into line,
// which has room for LINE_ROOM; the byte past the line is left undefined.
void format_listing_line(char *line, char letter, const unsigned char *rec, unsigned rec_len,
			 bool marks = false);

// Writes to standard output the lines of the selected records among the
// record_count records of rec_len bytes that lie back to back in buf.
void list_records(const unsigned char *buf, int record_count, unsigned rec_len);

#endif

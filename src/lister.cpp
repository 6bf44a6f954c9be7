#include "lister.h"

#include <cstdio>
#include <cstring>

#include "level.h"

// Lines are put together here and written a chunk at a time: one write
// for up to 100 lines costs far less than a formatted print for each.
static char lines[100 * LINE_SIZE];

// Copies the text at offset off up to its first NUL, at most width bytes and
// never past the end of its record, then pads the column with spaces.
static char *put_text(char *out, const unsigned char *rec, unsigned rec_len, std::size_t off,
		      std::size_t width)
{
	const unsigned char *text = rec + (off < rec_len ? off : rec_len);
	std::size_t room = rec + rec_len - text;
	std::size_t max = room < width ? room : width;
	const void *nul = std::memchr(text, '\0', max);
	std::size_t len = nul ? static_cast<const unsigned char *>(nul) - text : max;

	std::memcpy(out, text, len);
	std::memset(out + len, ' ', width - len);
	out[width] = ' ';
	return out + width + 1;
}

void format_listing_line(char *line, char letter, const unsigned char *rec, unsigned rec_len)
{
	char *p = line;

	*p++ = letter;
	*p++ = ' ';
	p = put_text(p, rec, rec_len, offsetof(UserRecord, col1_text), COL1_WIDTH);
	p = put_text(p, rec, rec_len, offsetof(UserRecord, col2_text), COL2_WIDTH);
	p = put_text(p, rec, rec_len, offsetof(UserRecord, col3_text), COL3_WIDTH);
	p[-1] = '\n';
}

void list_records(const unsigned char *buf, int record_count, unsigned rec_len)
{
	std::size_t used = 0;

	for (int i = 0; i < record_count; i++) {
		const unsigned char *rec = buf + static_cast<std::size_t>(i) * rec_len;
		std::int16_t level = record_level(rec, rec_len);

		if (level_filter != LEVEL_ALL && level != level_filter)
			continue;
		if (used == sizeof lines) {
			std::fwrite(lines, 1, used, stdout);
			used = 0;
		}
		format_listing_line(lines + used, level_letter(level), rec, rec_len);
		used += LINE_SIZE;
	}
	if (used > 0)
		std::fwrite(lines, 1, used, stdout);
}

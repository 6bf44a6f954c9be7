#include "reader.h"

#include <cerrno>
#include <cstring>

Reader open_reader(int fd, ReadAt read_at, unsigned char *buf, std::size_t room)
{
	return {fd, read_at, buf, room, 0, 0, 0, 0, false, false};
}

void seek_reader(Reader *r, std::int64_t at)
{
	r->eof = false;
	r->pos = at;
	if (at >= r->base && at <= r->base + static_cast<std::int64_t>(r->end)) {
		r->start = static_cast<std::size_t>(at - r->base);
	} else {
		r->base = at;
		r->start = r->end = 0;
	}
}

// Reads into to until it holds want bytes, the file ends or a read fails;
// the bytes it holds. Asks for up to room bytes at a time.
static std::size_t fill(Reader *r, unsigned char *to, std::size_t have, std::size_t want,
			std::size_t room, std::int64_t at)
{
	while (have < want) {
		std::int64_t n =
		    r->read_at(r->fd, to + have, room - have, at + static_cast<std::int64_t>(have));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			r->error = true;
			break;
		}
		if (n == 0) {
			r->eof = true;
			break;
		}
		have += static_cast<std::size_t>(n);
	}
	return have;
}

const unsigned char *read_bytes(Reader *r, std::size_t want, unsigned char *spill, std::size_t *got)
{
	std::size_t held = r->end - r->start;
	const unsigned char *at;

	if (held >= want) {
		at = r->buf + r->start;
		*got = want;
		r->start += want;
	} else if (want > r->room) {
		// Larger than the block: straight into spill.
		std::memcpy(spill, r->buf + r->start, held);
		*got = fill(r, spill, held, want, want, r->pos);
		r->base = r->pos + static_cast<std::int64_t>(*got);
		r->start = r->end = 0;
		at = spill;
	} else {
		// The block starts anew with what is left of it and takes as
		// many whole reads of want bytes as it has room for, so that
		// the reads that follow find theirs in place.
		std::memmove(r->buf, r->buf + r->start, held);
		r->base = r->pos;
		r->end = fill(r, r->buf, held, want, r->room / want * want, r->pos);
		*got = r->end < want ? r->end : want;
		r->start = *got;
		at = r->buf;
	}
	r->pos += static_cast<std::int64_t>(*got);
	return at;
}

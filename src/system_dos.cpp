// The system layer on DOS, through interrupt 21h.
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "dos.h"
#include "system.h"

// Opens name with access mode 0 (read), 1 (write) or 2 (both), in the
// compatibility sharing mode; the handle, or -1.
static int open_file(const char *name, unsigned char mode)
{
	DosRegs r{static_cast<unsigned short>(0x3D00 | mode), 0, 0, offset_of(name)};
	return dos_call(&r) ? r.ax : -1;
}

static void close_file(int handle)
{
	DosRegs r{0x3E00, static_cast<unsigned short>(handle), 0, 0};
	dos_call(&r);
}

// Whether handle is closed: DOS refuses its device information then.
static bool is_closed(int handle)
{
	DosRegs r{0x4400, static_cast<unsigned short>(handle), 0, 0};
	return !dos_call(&r);
}

// As on Unix: a program may start with handle 0, 1 or 2 closed, and the
// user file, opened for writing too, must never take one. Each closed one
// gets the NUL device opened the wrong way round, so that its use fails as
// it would have; those below it are open by then, and an open takes the
// lowest free handle: NUL takes its number, or cannot be had.
bool guard_std_streams()
{
	for (int handle = 0; handle <= 2; handle++)
		if (is_closed(handle) && open_file(NULL_DEVICE, handle == 0 ? 1 : 0) < 0)
			return false;
	return true;
}

// Read and write access: a file marked read-only, or one that another
// program holds with sharing that excludes writing, is refused by DOS.
int open_user_file(const char *name)
{
	return open_file(name, 2);
}

// Offsets of 32 bits, as DOS has them; DOS reads at most 64 KB less one
// byte a call, more than the segment can hold.
std::int64_t read_at(int fd, unsigned char *buf, std::size_t size, std::int64_t at)
{
	if (at < 0 || at > 0xFFFFFFFF) {
		errno = EINVAL;
		return -1;
	}
	auto offset = static_cast<std::uint32_t>(at);
	DosRegs seek{0x4200, static_cast<unsigned short>(fd),
		     static_cast<unsigned short>(offset >> 16),
		     static_cast<unsigned short>(offset)};
	DosRegs read{0x3F00, static_cast<unsigned short>(fd),
		     static_cast<unsigned short>(size < 0xFFF0 ? size : 0xFFF0), offset_of(buf)};
	if (!dos_call(&seek) || !dos_call(&read)) {
		errno = EIO;
		return -1;
	}
	return read.ax;
}

void close_user_file(int fd)
{
	close_file(fd);
}

void *take_memory(std::size_t size)
{
	return malloc(size);
}

void release_memory(void *block)
{
	free(block);
}

const char *read_setting(const char *name)
{
	return getenv(name);
}

// The device information of handle 1: a device (bit 7) that is the
// console's output (bit 1).
bool output_is_terminal()
{
	DosRegs r{0x4400, 1, 0, 0};
	return dos_call(&r) && (r.dx & 0x82) == 0x82;
}

// A file's handle passes every byte as it is.
void set_binary_output()
{
}

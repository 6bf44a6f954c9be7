// DOS's interrupt 21h, for the DOS start-up and the DOS system layer.
#ifndef USERLIST_DOS_H
#define USERLIST_DOS_H

#include <cstddef>
#include <cstdint>

// The registers of a call: the function in ah (and al), its arguments in
// bx, cx and dx, offsets into the program's one segment; DOS's results
// come back in them.
struct DosRegs {
	unsigned short ax, bx, cx, dx;
};

// The offset of p in the program's one segment, as DOS takes it in a register.
inline unsigned short offset_of(const void *p)
{
	return static_cast<unsigned short>(reinterpret_cast<std::uintptr_t>(p));
}

// The program's own C library (dos_runtime.cpp) has these, which the
// compiler's freestanding <cstdlib> need not declare.
extern "C" void *malloc(std::size_t size) noexcept;
extern "C" void free(void *block) noexcept;
extern "C" char *getenv(const char *name) noexcept;

// Calls DOS; false when it sets the carry flag, its error code in ax.
bool dos_call(DosRegs *r);

// The byte at segment:offset, outside the program's own segment.
unsigned char dos_peek(unsigned short segment, unsigned short offset);

#endif

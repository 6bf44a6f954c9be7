// The little of a C library that userlist needs on DOS, written on DOS's
// interrupt 21h: start-up from the program segment prefix, memory, the two
// output streams, formatting, the environment and the heap. A .COM program
// is one segment of 64 KB that holds code, data, heap and stack, with CS,
// DS, ES and SS alike, loaded at offset 0x100 after its program segment
// prefix.
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dos.h"

bool dos_call(DosRegs *r)
{
	unsigned char carry;

	asm volatile("int $0x21\n\tsetc %4"
		     : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "=qm"(carry)
		     :
		     : "esi", "edi", "memory", "cc");
	return carry == 0;
}

unsigned char dos_peek(unsigned short segment, unsigned short offset)
{
	unsigned char byte;

	asm volatile("pushw %%es\n\tmov %1, %%es\n\tmovb %%es:(%%bx), %0\n\tpopw %%es"
		     : "=a"(byte)
		     : "r"(segment), "b"(offset));
	return byte;
}

// The start: the direction flag cleared for the string instructions, the
// stack pointer's upper half cleared, as 32-bit addressing through it
// needs, the zero data cleared (DOS loads only the file's bytes), and the
// stack's top kept as the heap's limit.
extern "C" char __bss_start[], __bss_end[], _end[];
// The program segment prefix, at offset 0 of the segment.
extern "C" const unsigned char _psp[256];
extern "C" int main(int argc, char *argv[]);
extern "C" int dos_args();
extern "C" char *dos_argv[];
static std::uintptr_t heap_next, heap_limit;

asm(".section .start, \"ax\"\n"
    ".globl _start\n"
    "_start:\n"
    "	cld\n"
    "	movzwl %sp, %esp\n"
    "	movw $__bss_start, %di\n"
    "	movw $__bss_end, %cx\n"
    "	subw %di, %cx\n"
    "	xorb %al, %al\n"
    "	rep stosb\n"
    "	calll dos_args\n"
    "	pushl $dos_argv\n"
    "	pushl %eax\n"
    "	calll main\n"
    "	movb $0x4c, %ah\n"
    "	int $0x21\n"
    ".text\n");

// The stack keeps this much below its top at the start; the heap has the
// rest of the segment above the program's end.
static constexpr std::uintptr_t STACK_ROOM = 3072;

// The command tail, at offset 0x80 of the program segment prefix: its
// length, then the text, split here into arguments at spaces and tabs.
static char args[128];
char *dos_argv[64];

extern "C" int dos_args()
{
	std::uintptr_t sp;
	asm("movl %%esp, %0" : "=r"(sp));
	heap_next = (reinterpret_cast<std::uintptr_t>(_end) + 1) & ~std::uintptr_t{1};
	heap_limit = sp - STACK_ROOM;

	const unsigned char *tail = _psp + 0x80;
	int argc = 0;
	dos_argv[argc++] = const_cast<char *>("USERLIST");
	std::size_t length = tail[0] < 127 ? tail[0] : 127, n = 0;
	for (std::size_t i = 1; i <= length && tail[i] != '\r'; i++) {
		if (tail[i] == ' ' || tail[i] == '\t') {
			args[n++] = '\0';
			continue;
		}
		if (n == 0 || args[n - 1] == '\0')
			dos_argv[argc++] = &args[n];
		args[n++] = static_cast<char>(tail[i]);
		if (argc == 63)
			break;
	}
	args[n] = '\0';
	dos_argv[argc] = nullptr;
	return argc;
}

extern "C" {

static int errno_value;

int *__errno_location()
{
	return &errno_value;
}

void *memcpy(void *to, const void *from, std::size_t n)
{
	void *d = to;
	asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
	return to;
}

void *memmove(void *to, const void *from, std::size_t n)
{
	auto *d = static_cast<unsigned char *>(to);
	const auto *s = static_cast<const unsigned char *>(from);
	if (d <= s || d >= s + n)
		return memcpy(to, from, n);
	while (n-- > 0)
		d[n] = s[n];
	return to;
}

void *memset(void *to, int c, std::size_t n)
{
	void *d = to;
	asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
	return to;
}

void *memchr(const void *p, int c, std::size_t n)
{
	const auto *s = static_cast<const unsigned char *>(p);
	for (; n > 0; s++, n--)
		if (*s == static_cast<unsigned char>(c))
			return const_cast<unsigned char *>(s);
	return nullptr;
}

std::size_t strlen(const char *s)
{
	std::size_t n = 0;
	while (s[n] != '\0')
		n++;
	return n;
}

int strcmp(const char *a, const char *b)
{
	for (; *a != '\0' && *a == *b; a++, b++) {
	}
	return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// The heap: the free room between the program's end and its stack, given
// out from the bottom. A block that does not fit is refused; only the last
// block given is taken back.
void *malloc(std::size_t size) noexcept
{
	if (size > heap_limit - heap_next)
		return nullptr;
	void *p = reinterpret_cast<void *>(heap_next);
	heap_next += (size + 1) & ~std::size_t{1};
	return p;
}

void free(void *p) noexcept
{
	if (p != nullptr && reinterpret_cast<std::uintptr_t>(p) < heap_next)
		heap_next = reinterpret_cast<std::uintptr_t>(p);
}

// The streams write straight to handles 1 and 2, unbuffered; each keeps
// whether a write failed or came up short. Standard output is binary, as
// the lister writes its own line ends; standard error is text, whose line
// feeds go out as DOS's CR LF.
struct DosStream {
	unsigned short handle;
	bool text, error;
};
static DosStream out{1, false, false}, err{2, true, false};
FILE *stdout = reinterpret_cast<FILE *>(&out);
FILE *stderr = reinterpret_cast<FILE *>(&err);

static bool write_handle(DosStream *s, const char *p, std::size_t size)
{
	DosRegs r{0x4000, s->handle, static_cast<unsigned short>(size), offset_of(p)};
	if (size > 0 && (!dos_call(&r) || r.ax != size))
		s->error = true;
	return !s->error;
}

std::size_t fwrite(const void *p, std::size_t size, std::size_t n, FILE *f)
{
	auto *s = reinterpret_cast<DosStream *>(f);
	const auto *from = static_cast<const char *>(p);
	std::size_t left = size * n;

	while (s->text && left > 0) {
		const auto *nl = static_cast<const char *>(memchr(from, '\n', left));
		if (nl == nullptr)
			break;
		auto line = static_cast<std::size_t>(nl - from);
		if (!write_handle(s, from, line) || !write_handle(s, "\r\n", 2))
			return 0;
		from += line + 1;
		left -= line + 1;
	}
	return write_handle(s, from, left) ? n : 0;
}

int fputs(const char *text, FILE *f)
{
	std::size_t n = strlen(text);
	return fwrite(text, 1, n, f) == n ? 0 : EOF;
}

int fflush(FILE *f)
{
	return f != nullptr && reinterpret_cast<DosStream *>(f)->error ? EOF : 0;
}

int ferror(FILE *f)
{
	return reinterpret_cast<DosStream *>(f)->error;
}

int setvbuf(FILE *, char *, int, std::size_t)
{
	return 0;
}

// The formats that userlist uses: %s, %c, %d and %lld.
static void put_number(char *&o, char *end, long long v)
{
	char digits[24];
	int n = 0;
	unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : v;
	auto hi = static_cast<std::uint32_t>(u >> 32), lo = static_cast<std::uint32_t>(u);
	do {
		// Divided by ten a half at a time: the 386's 64-by-32-bit divide.
		std::uint32_t rem = hi % 10;
		hi /= 10;
		asm("divl %4" : "=a"(lo), "=d"(rem) : "a"(lo), "d"(rem), "r"(10u));
		digits[n++] = static_cast<char>('0' + rem);
	} while (hi != 0 || lo != 0);
	if (v < 0)
		digits[n++] = '-';
	while (n > 0 && o < end)
		*o++ = digits[--n];
}

int vsnprintf(char *buf, std::size_t size, const char *format, va_list ap)
{
	char *o = buf, *end = buf + (size > 0 ? size - 1 : 0);

	for (const char *f = format; *f != '\0' && o < end; f++) {
		if (*f != '%') {
			*o++ = *f;
			continue;
		}
		f++;
		if (*f == 's') {
			for (const char *s = va_arg(ap, const char *); *s != '\0' && o < end; s++)
				*o++ = *s;
		} else if (*f == 'c') {
			*o++ = static_cast<char>(va_arg(ap, int));
		} else if (*f == 'd') {
			put_number(o, end, va_arg(ap, int));
		} else if (f[0] == 'l' && f[1] == 'l' && f[2] == 'd') {
			put_number(o, end, va_arg(ap, long long));
			f += 2;
		} else {
			*o++ = *f;
		}
	}
	if (size > 0)
		*o = '\0';
	return static_cast<int>(o - buf);
}

int snprintf(char *buf, std::size_t size, const char *format, ...)
{
	va_list ap;
	va_start(ap, format);
	int n = vsnprintf(buf, size, format, ap);
	va_end(ap);
	return n;
}

int fprintf(FILE *f, const char *format, ...)
{
	char text[256];
	va_list ap;
	va_start(ap, format);
	int n = vsnprintf(text, sizeof text, format, ap);
	va_end(ap);
	return fputs(text, f) == 0 ? n : -1;
}

// The environment: NAME=value texts, each ended by a NUL, one more NUL at
// the end, in the segment whose number is at offset 0x2C of the program
// segment prefix. The value found is copied here.
char *getenv(const char *name) noexcept
{
	static char value[128];
	auto segment = static_cast<unsigned short>(_psp[0x2C] | _psp[0x2D] << 8);
	unsigned short at = 0;

	while (segment != 0 && dos_peek(segment, at) != '\0') {
		std::size_t i = 0;
		while (name[i] != '\0' && dos_peek(segment, at + i) == name[i])
			i++;
		bool found = name[i] == '\0' && dos_peek(segment, at + i) == '=';
		at += i;
		if (found) {
			at++;
			std::size_t n = 0;
			for (unsigned char c; (c = dos_peek(segment, at)) != '\0'; at++)
				if (n < sizeof value - 1)
					value[n++] = static_cast<char>(c);
			value[n] = '\0';
			return value;
		}
		while (dos_peek(segment, at) != '\0')
			at++;
		at++;
	}
	return nullptr;
}
}

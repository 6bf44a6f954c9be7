// RUN.COM: runs a DOS program for the tests under DOSBox, whose shell can
// neither send standard error to a file nor give an exit status, and
// answers the program's calls of DOS where DOSBox cannot answer as a real
// DOS does.
//
//	RUN [/C] [/R] [/0] [/1] [/2] [/F] [/F3] [/E] [/O:FILE] [/T] [/X:BYTE] [/W:HANDLE] [/G]
//	    [/N] PROGRAM [ARGUMENT...]
//
// Standard output goes to OUT.TXT (or FILE) and standard error to ERR.TXT
// in the current folder; the program's exit status is written to
// STATUS.TXT. /C leaves standard output on the console, cleared first, and
// writes what the screen shows afterwards to SCREEN.TXT, a line each. /R
// marks USER.BBS read-only first (STATUS.TXT says "noattr" where DOS
// cannot). /0, /1 and /2 start the program with that handle closed; /F
// with one free handle in its table, the last, and /F3 with handle 3 the
// only free one. /E gives it the environment in ENV.TXT, a variable a line
// (ended by CR LF; a lone LF is part of its value), in that order, in place
// of this one's. /T gives it TAIL.TXT as its command tail, byte for byte:
// the length byte as DOS keeps it, then up to 127 bytes, CR or not.
//
// While the program runs, its calls of interrupt 21h pass through here. A
// handle that it opened for reading refuses writes (error 5), as a real
// DOS's does and DOSBox's NUL device does not. /X:BYTE: its files fail
// every read from that byte on, as at a bad sector that DOS gives up on
// (error 30): a read that reaches the byte delivers the bytes before it,
// the next one fails. /W:HANDLE: every write to that handle fails (error
// 29, as a disk that is write-protected, or a printer off line, once the
// user answers "Fail"), and WRITES.TXT has the count of the writes that
// the program tried there. /G: its files are as long as FAT32 lets a file
// be, 4 GiB less one byte; a read past a file's real end delivers what the
// buffer held. READ.TXT has the offset of the buffer of the longest read of
// a file that the program asked for, the first that long: where its chunk
// of records lies. /N: its opens of NUL fail (error 4, as when DOS's table
// of files is full), and OPENS.TXT has the count of the opens that DOS
// granted it.
//
// RUN.COM has a start-up and calls of DOS of its own, and no part of the
// tool's runtime, so that a fault there shows in what the tool does, never
// in the runner.
#include <cstddef>
#include <cstdint>

#include "dos.h"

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
    "	calll run\n"
    "	movb $0x4c, %ah\n"
    "	int $0x21\n"
    ".text\n");

extern "C" char __bss_start[], __bss_end[];
extern "C" const unsigned char _psp[256];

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

// What the compiler may call for the runner's own copies and clearing.
extern "C" void *memset(void *to, int c, std::size_t n)
{
	auto *p = static_cast<unsigned char *>(to);
	while (n-- > 0)
		*p++ = static_cast<unsigned char>(c);
	return to;
}

extern "C" void *memcpy(void *to, const void *from, std::size_t n)
{
	auto *p = static_cast<unsigned char *>(to);
	const auto *q = static_cast<const unsigned char *>(from);
	while (n-- > 0)
		*p++ = *q++;
	return to;
}

// The handler of interrupt 21h while the program runs: it sees each call,
// answers some itself, and passes the rest on to DOS. Its state lies in
// this segment, reached through CS, as DS is the program's.
asm(".data\n"
    ".globl dosrun_old21, dosrun_fail, dosrun_fail_at, dosrun_failing, dosrun_writes, dosrun_big\n"
    ".globl dosrun_longest, dosrun_longest_at, dosrun_no_nul, dosrun_opens\n"
    "dosrun_old21: .word 0, 0\n"
    "dosrun_fail: .byte 0\n"
    "dosrun_big: .byte 0\n"
    "dosrun_fail_at: .long 0\n"
    "dosrun_failing: .word 0xffff\n"
    "dosrun_writes: .word 0\n"
    "dosrun_longest: .word 0\n"
    "dosrun_longest_at: .word 0\n"
    "dosrun_no_nul: .byte 0\n"
    "dosrun_opens: .word 0\n"
    // The file position of the last seek from the start, which the
    // program makes before each read, and what each read moves it by.
    "dosrun_at: .long 0\n"
    "dosrun_mode: .byte 0\n"
    // For each handle the program opened: 1 for reading only, 2 for
    // writing only, 3 for both; 0 for the rest.
    "dosrun_modes: .fill 20, 1, 0\n"
    ".text\n"
    ".code16\n"
    ".globl dosrun_int21\n"
    "dosrun_int21:\n"
    "	cmpb $0x3d, %ah\n"
    "	je .Lopen\n"
    "	cmpb $0x3e, %ah\n"
    "	je .Lclose\n"
    "	cmpb $0x3f, %ah\n"
    "	je .Lread\n"
    "	cmpb $0x40, %ah\n"
    "	je .Lwrite\n"
    "	cmpb $0x42, %ah\n"
    "	je .Lseek\n"
    ".Lchain:\n"
    "	ljmpw *%cs:dosrun_old21\n"
    // Back to the program with the flags as they are now, its carry above
    // all, rather than as it called.
    ".Lret:\n"
    "	sti\n"
    "	lretw $2\n"
    // The name at DS:DX, NUL and its end, "NUL\0" as a double word.
    ".Lopen:\n"
    "	cmpb $0, %cs:dosrun_no_nul\n"
    "	je 1f\n"
    "	pushw %bx\n"
    "	movw %dx, %bx\n"
    "	cmpl $0x004c554e, (%bx)\n"
    "	popw %bx\n"
    "	jne 1f\n"
    "	movw $4, %ax\n"
    "	stc\n"
    "	jmp .Lret\n"
    "1:	movb %al, %cs:dosrun_mode\n"
    "	pushfw\n"
    "	lcallw *%cs:dosrun_old21\n"
    "	jc .Lret\n"
    "	incw %cs:dosrun_opens\n"
    "	cmpw $20, %ax\n"
    "	jae .Lret\n"
    "	pushw %bx\n"
    "	pushw %dx\n"
    "	movw %ax, %bx\n"
    "	movb %cs:dosrun_mode, %dl\n"
    "	andb $3, %dl\n"
    "	incb %dl\n"
    "	movb %dl, %cs:dosrun_modes(%bx)\n"
    "	popw %dx\n"
    "	popw %bx\n"
    "	clc\n"
    "	jmp .Lret\n"
    ".Lclose:\n"
    "	cmpw $20, %bx\n"
    "	jae .Lchain\n"
    "	movb $0, %cs:dosrun_modes(%bx)\n"
    "	jmp .Lchain\n"
    ".Lwrite:\n"
    "	cmpw %cs:dosrun_failing, %bx\n"
    "	jne 1f\n"
    "	incw %cs:dosrun_writes\n"
    "	movw $29, %ax\n"
    "	stc\n"
    "	jmp .Lret\n"
    "1:	cmpw $20, %bx\n"
    "	jae .Lchain\n"
    "	cmpb $1, %cs:dosrun_modes(%bx)\n"
    "	jne .Lchain\n"
    "	movw $5, %ax\n"
    "	stc\n"
    "	jmp .Lret\n"
    ".Lseek:\n"
    "	cmpb $0, %al\n"
    "	jne .Lchain\n"
    "	movw %dx, %cs:dosrun_at\n"
    "	movw %cx, %cs:dosrun_at+2\n"
    "	jmp .Lchain\n"
    // Reads of the standard handles pass; the program's files are the
    // ones that fail, or grow.
    ".Lread:\n"
    "	cmpw $3, %bx\n"
    "	jb .Lchain\n"
    "	cmpw %cs:dosrun_longest, %cx\n"
    "	jbe 5f\n"
    "	movw %cx, %cs:dosrun_longest\n"
    "	movw %dx, %cs:dosrun_longest_at\n"
    "5:	cmpb $0, %cs:dosrun_fail\n"
    "	je 2f\n"
    "	pushl %eax\n"
    "	movl %cs:dosrun_fail_at, %eax\n"
    "	subl %cs:dosrun_at, %eax\n"
    "	jbe .Lbad\n"
    "	cmpl $0xffff, %eax\n"
    "	ja 1f\n"
    "	cmpw %ax, %cx\n"
    "	jbe 1f\n"
    "	movw %ax, %cx\n"
    "1:	popl %eax\n"
    "2:	pushfw\n"
    "	lcallw *%cs:dosrun_old21\n"
    "	jc .Lret\n"
    "	cmpb $0, %cs:dosrun_big\n"
    "	je 3f\n"
    // Of a file 4 GiB less one byte long, the bytes asked for, up to its end.
    "	pushl %edx\n"
    "	movl $0xffffffff, %edx\n"
    "	subl %cs:dosrun_at, %edx\n"
    "	movw %cx, %ax\n"
    "	cmpl $0xffff, %edx\n"
    "	jae 4f\n"
    "	cmpw %dx, %ax\n"
    "	jbe 4f\n"
    "	movw %dx, %ax\n"
    "4:	popl %edx\n"
    "3:	pushl %eax\n"
    "	andl $0xffff, %eax\n"
    "	addl %eax, %cs:dosrun_at\n"
    "	popl %eax\n"
    "	clc\n"
    "	jmp .Lret\n"
    ".Lbad:\n"
    "	popl %eax\n"
    "	movw $30, %ax\n"
    "	stc\n"
    "	jmp .Lret\n"
    ".code16gcc\n");

extern "C" {
extern unsigned short dosrun_old21[2];
extern unsigned char dosrun_fail, dosrun_big, dosrun_no_nul;
extern std::uint32_t dosrun_fail_at;
extern unsigned short dosrun_failing, dosrun_writes, dosrun_longest, dosrun_longest_at,
    dosrun_opens;
void dosrun_int21();
}

static unsigned short segment()
{
	unsigned short cs;
	asm("movw %%cs, %0" : "=r"(cs));
	return cs;
}

// Puts the handler in place of DOS's, and DOS's back.
static void hook()
{
	unsigned short offset, seg;
	asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%dx\n\tpopw %%es"
		     : "=b"(offset), "=d"(seg)
		     : "a"(0x3521)
		     : "memory");
	dosrun_old21[0] = offset;
	dosrun_old21[1] = seg;
	DosRegs r{0x2521, 0, 0,
		  static_cast<unsigned short>(reinterpret_cast<std::uintptr_t>(&dosrun_int21))};
	dos_call(&r);
}

static void unhook()
{
	asm volatile("pushw %%ds\n\tmovw %%bx, %%ds\n\tint $0x21\n\tpopw %%ds"
		     :
		     : "a"(0x2521), "b"(dosrun_old21[1]), "d"(dosrun_old21[0])
		     : "memory");
}

static int create(const char *name)
{
	DosRegs r{0x3C00, 0, 0, offset_of(name)};
	return dos_call(&r) ? r.ax : -1;
}

static void close_handle(int handle)
{
	DosRegs r{0x3E00, static_cast<unsigned short>(handle), 0, 0};
	dos_call(&r);
}

// Handle to becomes what the new file name is.
static bool redirect(int to, const char *name)
{
	int handle = create(name);
	DosRegs r{0x4600, static_cast<unsigned short>(handle), static_cast<unsigned short>(to), 0};
	if (handle < 0 || !dos_call(&r))
		return false;
	close_handle(handle);
	return true;
}

static void write_file(const char *name, const char *text, std::size_t size)
{
	int handle = create(name);
	DosRegs r{0x4000, static_cast<unsigned short>(handle), static_cast<unsigned short>(size),
		  offset_of(text)};
	if (handle >= 0) {
		dos_call(&r);
		close_handle(handle);
	}
}

// A number, in decimal, as the whole of a file.
static void write_number(const char *name, unsigned n)
{
	char text[8];
	std::size_t i = sizeof text;
	do {
		text[--i] = static_cast<char>('0' + n % 10);
		n /= 10;
	} while (n != 0);
	write_file(name, text + i, sizeof text - i);
}

// Up to size bytes of the file name; the count, or -1.
static int read_file(const char *name, char *to, std::size_t size)
{
	DosRegs open{0x3D00, 0, 0, offset_of(name)};
	if (!dos_call(&open))
		return -1;
	DosRegs read{0x3F00, open.ax, static_cast<unsigned short>(size), offset_of(to)};
	bool ok = dos_call(&read);
	close_handle(open.ax);
	return ok ? read.ax : -1;
}

// The environment of ENV.TXT as DOS lays it out: each line a NUL-ended
// text, one more NUL at the end; in paragraphs of its own, as EXEC takes
// it. Its segment, or 0 when the file cannot be read.
static unsigned short make_environment(unsigned short cs)
{
	alignas(16) static char env[1024];
	static char text[1000];
	int size = read_file("ENV.TXT", text, sizeof text);
	if (size < 0)
		return 0;
	std::size_t n = 0;
	for (int i = 0; i < size; i++) {
		if (text[i] != '\r' || i + 1 == size || text[i + 1] != '\n')
			env[n++] = text[i];
		else if (i++, n > 0 && env[n - 1] != '\0')
			env[n++] = '\0';
	}
	if (n > 0 && env[n - 1] != '\0')
		env[n++] = '\0';
	env[n++] = '\0';
	// The count of strings that follow, none, as DOS 3 and later read it.
	env[n++] = '\0';
	env[n++] = '\0';
	return static_cast<unsigned short>(cs + offset_of(env) / 16);
}

// The parameter block of EXEC (function 4Bh): the environment (0, this
// program's), the command tail, and two file control blocks.
struct ExecBlock {
	unsigned short environment, tail, tail_segment, fcb1, fcb1_segment, fcb2, fcb2_segment;
};

// DOS may leave any register changed after EXEC, the stack's too: they are
// set anew from CS, which it keeps.
extern "C" {
unsigned short dosrun_saved_sp;
}

static bool exec(const char *program, ExecBlock *block)
{
	unsigned char carry;
	asm volatile("pushl %%ebp\n\t"
		     "movw %%sp, %%cs:dosrun_saved_sp\n\t"
		     "int $0x21\n\t"
		     "setc %%cl\n\t"
		     "movw %%cs, %%bx\n\t"
		     "movw %%bx, %%ss\n\t"
		     "movw %%cs:dosrun_saved_sp, %%sp\n\t"
		     "movzwl %%sp, %%esp\n\t"
		     "movw %%bx, %%ds\n\t"
		     "movw %%bx, %%es\n\t"
		     "popl %%ebp\n\t"
		     "cld"
		     : "=c"(carry)
		     : "a"(0x4B00), "b"(offset_of(block)), "d"(offset_of(program))
		     : "esi", "edi", "memory", "cc");
	return carry == 0;
}

// The text screen, from the video memory of colour text mode: each line
// without its trailing spaces, up to the last that is not empty.
static void dump_screen()
{
	static char text[25 * 82];
	std::size_t n = 0, last = 0;
	for (unsigned row = 0; row < 25; row++) {
		std::size_t start = n, end = n;
		for (unsigned col = 0; col < 80; col++) {
			auto at = static_cast<unsigned short>((row * 80 + col) * 2);
			text[n] = static_cast<char>(dos_peek(0xB800, at));
			if (text[n++] != ' ')
				end = n;
		}
		n = end;
		text[n++] = '\r';
		text[n++] = '\n';
		if (end > start)
			last = n;
	}
	write_file("SCREEN.TXT", text, last);
}

// This program's own command tail, in words at blanks.
static int words(char **word, int most)
{
	static char text[128];
	std::size_t length = _psp[0x80] < 127 ? _psp[0x80] : 127, n = 0;
	int count = 0;
	for (std::size_t i = 0; i < length && _psp[0x81 + i] != '\r'; i++) {
		char c = static_cast<char>(_psp[0x81 + i]);
		if (c == ' ' || c == '\t') {
			text[n++] = '\0';
			continue;
		}
		if ((n == 0 || text[n - 1] == '\0') && count < most)
			word[count++] = &text[n];
		text[n++] = c;
	}
	text[n] = '\0';
	return count;
}

// A number in decimal.
static std::uint32_t number(const char *s)
{
	std::uint32_t n = 0;
	for (; *s >= '0' && *s <= '9'; s++)
		n = n * 10 + static_cast<std::uint32_t>(*s - '0');
	return n;
}

extern "C" int run()
{
	char *argv[64];
	int argc = words(argv, 64);
	bool console = false, closed[3] = {}, own_env = false, verbatim = false;
	int free_handle = -1;
	const char *out_name = "OUT.TXT";
	int a = 0;
	for (; a < argc && argv[a][0] == '/'; a++) {
		char flag = argv[a][1];
		if (flag == 'C' || flag == 'c') {
			console = true;
		} else if (flag >= '0' && flag <= '2') {
			closed[flag - '0'] = true;
		} else if (flag == 'F' || flag == 'f') {
			free_handle = argv[a][2] == '3' ? 3 : 19;
		} else if (flag == 'E' || flag == 'e') {
			own_env = true;
		} else if (flag == 'T' || flag == 't') {
			verbatim = true;
		} else if ((flag == 'O' || flag == 'o') && argv[a][2] == ':') {
			out_name = argv[a] + 3;
		} else if ((flag == 'X' || flag == 'x') && argv[a][2] == ':') {
			dosrun_fail = 1;
			dosrun_fail_at = number(argv[a] + 3);
		} else if ((flag == 'W' || flag == 'w') && argv[a][2] == ':') {
			dosrun_failing = static_cast<unsigned short>(number(argv[a] + 3));
		} else if (flag == 'G' || flag == 'g') {
			dosrun_big = 1;
		} else if (flag == 'N' || flag == 'n') {
			dosrun_no_nul = 1;
		} else if (flag == 'R' || flag == 'r') {
			DosRegs r{0x4301, 0, 1, offset_of("USER.BBS")};
			DosRegs check{0x4300, 0, 0, offset_of("USER.BBS")};
			if (!dos_call(&r) || !dos_call(&check) || (check.cx & 1) == 0) {
				write_file("STATUS.TXT", "noattr", 6);
				return 0;
			}
		}
	}
	if (a >= argc)
		return 2;

	// The command tail: its length, the arguments after a space, CR; or
	// with /T the bytes of TAIL.TXT.
	static char tail[128];
	if (verbatim) {
		if (read_file("TAIL.TXT", tail, sizeof tail) < 1)
			return 2;
	} else {
		std::size_t n = 1;
		for (int i = a + 1; i < argc; i++) {
			for (const char *s = " "; *s != '\0' && n < 126; s++)
				tail[n++] = *s;
			for (const char *s = argv[i]; *s != '\0' && n < 126; s++)
				tail[n++] = *s;
		}
		tail[0] = static_cast<char>(n - 1);
		tail[n] = '\r';
	}

	if (!redirect(2, "ERR.TXT"))
		return 2;
	if (console) {
		DosRegs mode{0x0003, 0, 0, 0};
		asm volatile("int $0x10"
			     : "+a"(mode.ax)
			     :
			     : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
	} else if (!closed[1] && !redirect(1, out_name)) {
		return 2;
	}
	for (int h = 0; h < 3; h++)
		if (closed[h])
			close_handle(h);
	// A program's table has 20 handles: all but the one left free are
	// taken by handles of the NUL device, which the program inherits.
	if (free_handle >= 0) {
		for (;;) {
			DosRegs r{0x3D00, 0, 0, offset_of("NUL")};
			if (!dos_call(&r) || r.ax >= 19)
				break;
		}
		close_handle(free_handle);
	}

	// A .COM program holds all memory: it keeps its own segment only
	// (ES is the segment of the block, its own).
	DosRegs shrink{0x4A00, 0x1000, 0, 0};
	dos_call(&shrink);
	unsigned short env = own_env ? make_environment(segment()) : 0;
	if (own_env && env == 0) {
		write_file("STATUS.TXT", "noenv", 5);
		return 2;
	}
	ExecBlock block{env, offset_of(tail), segment(), 0x5C, segment(), 0x6C, segment()};
	hook();
	bool ran = exec(argv[a], &block);
	unhook();
	if (!ran) {
		write_file("STATUS.TXT", "noexec", 6);
		return 2;
	}
	DosRegs code{0x4D00, 0, 0, 0};
	dos_call(&code);
	if (console)
		dump_screen();
	if (dosrun_failing != 0xFFFF)
		write_number("WRITES.TXT", dosrun_writes);
	if (dosrun_longest != 0)
		write_number("READ.TXT", dosrun_longest_at);
	if (dosrun_no_nul != 0)
		write_number("OPENS.TXT", dosrun_opens);
	write_number("STATUS.TXT", code.ax & 0xFF);
	return 0;
}

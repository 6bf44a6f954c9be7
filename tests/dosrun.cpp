// RUN.COM: runs a DOS program for the tests under DOSBox, whose shell can
// neither send standard error to a file nor give an exit status.
//
//	RUN [/C] [/R] [/1] PROGRAM [ARGUMENT...]
//
// Standard output goes to OUT.TXT and standard error to ERR.TXT in the
// current folder; the program's exit status is written to STATUS.TXT. /C
// leaves standard output on the console, cleared first, and writes what the
// screen shows afterwards to SCREEN.TXT, a line each. /R marks USER.BBS
// read-only first (STATUS.TXT says "noattr" where DOS cannot). /1 starts
// the program with handle 1 closed.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dos.h"

static unsigned short segment()
{
	unsigned short cs;
	asm("movw %%cs, %0" : "=r"(cs));
	return cs;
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

int main(int argc, char *argv[])
{
	bool console = false, closed = false;
	int a = 1;
	for (; a < argc && argv[a][0] == '/'; a++) {
		char flag = argv[a][1];
		if (flag == 'C' || flag == 'c') {
			console = true;
		} else if (flag == '1') {
			closed = true;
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

	// The command tail: its length, the arguments after a space, CR.
	static char tail[128];
	std::size_t n = 1;
	for (int i = a + 1; i < argc; i++) {
		for (const char *s = " "; *s != '\0' && n < 126; s++)
			tail[n++] = *s;
		for (const char *s = argv[i]; *s != '\0' && n < 126; s++)
			tail[n++] = *s;
	}
	tail[0] = static_cast<char>(n - 1);
	tail[n] = '\r';

	if (!redirect(2, "ERR.TXT"))
		return 2;
	if (closed) {
		close_handle(1);
	} else if (console) {
		DosRegs mode{0x0003, 0, 0, 0};
		asm volatile("int $0x10"
			     : "+a"(mode.ax)
			     :
			     : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
	} else if (!redirect(1, "OUT.TXT")) {
		return 2;
	}

	// A .COM program holds all memory: it keeps its own segment only
	// (ES is the segment of the block, its own).
	DosRegs shrink{0x4A00, 0x1000, 0, 0};
	dos_call(&shrink);
	ExecBlock block{0, offset_of(tail), segment(), 0x5C, segment(), 0x6C, segment()};
	if (!exec(argv[a], &block)) {
		write_file("STATUS.TXT", "noexec", 6);
		return 2;
	}
	DosRegs code{0x4D00, 0, 0, 0};
	dos_call(&code);
	if (console)
		dump_screen();
	char status[8];
	int length = std::snprintf(status, sizeof status, "%d", code.ax & 0xFF);
	write_file("STATUS.TXT", status, static_cast<std::size_t>(length));
	return 0;
}

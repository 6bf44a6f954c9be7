// RUN.COM: runs a DOS program for the tests under DOSBox, whose shell can
// neither send standard error to a file nor give an exit status.
//
//	RUN [/C] [/R] [/0] [/1] [/2] [/F] [/E] [/O:FILE] [/T] PROGRAM [ARGUMENT...]
//
// Standard output goes to OUT.TXT (or FILE) and standard error to ERR.TXT
// in the current folder; the program's exit status is written to
// STATUS.TXT. /C leaves standard output on the console, cleared first, and
// writes what the screen shows afterwards to SCREEN.TXT, a line each. /R
// marks USER.BBS read-only first (STATUS.TXT says "noattr" where DOS
// cannot). /0, /1 and /2 start the program with that handle closed; /F
// with one free handle in its table. /E gives it the environment in
// ENV.TXT, a variable a line, in that order, in place of this one's. /T
// gives it TAIL.TXT as its command tail, byte for byte, up to 126 bytes.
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
		if (text[i] == '\r')
			continue;
		if (text[i] != '\n')
			env[n++] = text[i];
		else if (n > 0 && env[n - 1] != '\0')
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

int main(int argc, char *argv[])
{
	bool console = false, closed[3] = {}, one_free = false, own_env = false, verbatim = false;
	const char *out_name = "OUT.TXT";
	int a = 1;
	for (; a < argc && argv[a][0] == '/'; a++) {
		char flag = argv[a][1];
		if (flag == 'C' || flag == 'c') {
			console = true;
		} else if (flag >= '0' && flag <= '2') {
			closed[flag - '0'] = true;
		} else if (flag == 'F' || flag == 'f') {
			one_free = true;
		} else if (flag == 'E' || flag == 'e') {
			own_env = true;
		} else if (flag == 'T' || flag == 't') {
			verbatim = true;
		} else if ((flag == 'O' || flag == 'o') && argv[a][2] == ':') {
			out_name = argv[a] + 3;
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
	std::size_t n = 1;
	if (verbatim) {
		int size = read_file("TAIL.TXT", tail + 1, 126);
		if (size < 0)
			return 2;
		n += static_cast<std::size_t>(size);
	} else {
		for (int i = a + 1; i < argc; i++) {
			for (const char *s = " "; *s != '\0' && n < 126; s++)
				tail[n++] = *s;
			for (const char *s = argv[i]; *s != '\0' && n < 126; s++)
				tail[n++] = *s;
		}
	}
	tail[0] = static_cast<char>(n - 1);
	tail[n] = '\r';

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
	// A program's table has 20 handles: all but the last are taken by
	// handles of the NUL device, which the program inherits.
	if (one_free)
		for (;;) {
			DosRegs r{0x3D00, 0, 0, offset_of("NUL")};
			if (!dos_call(&r) || r.ax >= 18)
				break;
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

// What userlist asks of the operating system, kept in one place: the
// standard streams, the open and reads of the user file, whether output is a
// terminal, and the line end.
#ifndef USERLIST_SYSTEM_H
#define USERLIST_SYSTEM_H

#include <cstddef>
#include <cstdint>

// Gives each closed standard stream a stand-in, the null device, that fails
// as the closed one would, so that no later open takes its descriptor; false
// when the null device cannot be opened for one. Windows keeps a closed
// one's descriptor in use itself: true there.
bool guard_std_streams();

// Opens the user file for reading and writing, in binary mode; -1 when it
// cannot be opened or is a named pipe, which the board never uses and whose
// reader, holding it open for writing too, would wait for ever.
int open_user_file(const char *name);

// The system's ReadAt (reader.h): reads at an offset, without moving.
std::int64_t read_at(int fd, unsigned char *buf, std::size_t size, std::int64_t at);

void close_user_file(int fd);

// The heap, and a setting of the environment (nullptr when unset): the C
// library's, or on DOS the program's own, which a freestanding compiler's
// headers need not declare.
void *take_memory(std::size_t size);
void release_memory(void *block);
const char *read_setting(const char *name);

// Whether standard output is a terminal (on Windows, a console), where
// lines must show as written.
bool output_is_terminal();

// Whether the terminal on standard output shows UTF-8: on Unix, whether
// the locale's character set is, as LC_ALL, LC_CTYPE and LANG name it; on
// Windows always, as the console is given the characters themselves. Not
// on DOS (below).
bool terminal_is_utf8();

// Writes UTF-8 text to the terminal on standard output: through the
// standard stream, or on Windows as wide characters to the console,
// whatever its code page. Not on DOS.
void write_terminal(const char *utf8, std::size_t size);

// Standard output passes every byte unchanged: on Windows it is put in
// binary mode, and the lister writes the line ends itself.
void set_binary_output();

// The null device, the stand-in for a closed standard stream, by the name
// that its failure is reported with.
#if defined(USERLIST_DOS) || defined(_WIN32)
inline constexpr char NULL_DEVICE[] = "NUL";
#else
inline constexpr char NULL_DEVICE[] = "/dev/null";
#endif

// What differs from one system to the next: the line end, which ends each
// listing line; the size of the reader's block and of the lister's block of
// lines; and whether the lister's helpers are inlined by force, for speed.
// On DOS the program, its blocks, the chunk buffer and the stack share one
// segment of 64 KB, and the blocks are small: a chunk of 100 records of 180
// bytes is larger than the reader's, and is read into the chunk buffer.
// On DOS the console shows the board's own code page, and obeys no control
// codes from 0x80 up: the program has no UTF-8 to write, and carries no
// tables for it.
#if defined(USERLIST_DOS)
inline constexpr bool CONSOLE_SHOWS_CODE_PAGE = true;
inline constexpr char LINE_END[] = "\r\n";
inline constexpr std::size_t READ_BLOCK = 4096;
inline constexpr std::size_t LINE_BLOCK = 2048;
#define USERLIST_INLINE inline
#else
inline constexpr bool CONSOLE_SHOWS_CODE_PAGE = false;
// A test build may take the two-byte line end here too, where the
// sanitizers can watch that a line's room holds it.
#if defined(_WIN32) || defined(USERLIST_CRLF)
inline constexpr char LINE_END[] = "\r\n";
#else
inline constexpr char LINE_END[] = "\n";
#endif
// With records of the default length, seven chunks of 100 records a
// system call; and two thousand lines a write.
inline constexpr std::size_t READ_BLOCK = 1 << 17;
inline constexpr std::size_t LINE_BLOCK = 1 << 17;
#define USERLIST_INLINE [[gnu::always_inline]] inline
#endif

#endif

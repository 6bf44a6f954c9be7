#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "level.h"
#include "scan.h"
#include "system.h"
#include "user_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

#ifndef _WIN32
// A pseudo-terminal in raw mode whose reads come back empty after a pause
// of tenths tenths of a second, or -1 for either end when none can be had.
static void open_raw_pty(int *master, int *slave, cc_t tenths)
{
	*master = posix_openpt(O_RDWR | O_NOCTTY);
	*slave = -1;
	if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0)
		return;
	*slave = open(ptsname(*master), O_RDWR | O_NOCTTY);
	termios t;
	if (*slave < 0 || tcgetattr(*slave, &t) != 0)
		return;
	cfmakeraw(&t);
	t.c_cc[VMIN] = 0;
	t.c_cc[VTIME] = tenths;
	if (tcsetattr(*slave, TCSANOW, &t) != 0) {
		close(*slave);
		*slave = -1;
	}
}

static bool need_all()
{
	const char *need = std::getenv("USERLIST_NEED_ALL");
	return need != nullptr && std::strcmp(need, "1") == 0;
}
#endif

#define NEED_PTY(master, slave, tenths)                                                            \
	open_raw_pty(&master, &slave, tenths);                                                     \
	if (slave < 0) {                                                                           \
		if (need_all())                                                                    \
			FAIL() << "this machine lacks a pseudo-terminal (USERLIST_NEED_ALL=1)";    \
		GTEST_SKIP() << "this machine lacks a pseudo-terminal";                            \
	}

// A terminal cannot be read at an offset: the user file that is one is read
// where it stands, as a stream would, not reported as a read error.
TEST(ReadAt, TerminalIsReadWhereItStands)
{
#ifdef _WIN32
	GTEST_SKIP() << "Windows has no terminal among its files";
#else
	int master, slave;
	NEED_PTY(master, slave, 0);
	std::string sent;
	for (int i = 0; i < 300; i++)
		sent += static_cast<char>('A' + i % 26 + (i / 26 % 2) * 32);
	ASSERT_EQ(write(master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
	// Whatever the offset asked for, the bytes come in the order sent.
	std::string got;
	for (std::int64_t at = 5000; got.size() < sent.size(); at += 7) {
		unsigned char buf[64];
		std::int64_t n = read_at(slave, buf, sizeof buf, at);
		ASSERT_GT(n, 0) << "at " << at;
		got.append(reinterpret_cast<char *>(buf), static_cast<std::size_t>(n));
	}
	EXPECT_EQ(got, sent);
	close(slave);
	close(master);
#endif
}

#ifndef _WIN32
// The typist of TerminalAsUserFile: before each read of the terminal, the
// next records go into it, as much as it takes at once, so that they come a
// few KiB a read and the reader's block holds what a seek passes over. One
// thread does both: qemu-user hangs starting a thread or a process on some
// machines.
static struct {
	int master;
	std::string file;
	std::size_t typed;
} typist;

static std::int64_t read_as_typed(int fd, unsigned char *buf, std::size_t size, std::int64_t at)
{
	std::size_t left = typist.file.size() - typist.typed;
	ssize_t n = write(typist.master, typist.file.data() + typist.typed,
			  std::min<std::size_t>(1000, left));
	if (n > 0)
		typist.typed += static_cast<std::size_t>(n);
	return read_at(fd, buf, size, at);
}
#endif

// Records typed into a terminal that is the user file, read as they come:
// the reader keeps its block across the scan's seeks, so that each record
// is listed once, in order; the pause after the last ends the file.
TEST(ListUserFile, TerminalAsUserFile)
{
#ifdef _WIN32
	GTEST_SKIP() << "Windows has no terminal among its files";
#else
	int master, slave;
	NEED_PTY(master, slave, 10);
	std::vector<User> users;
	std::string want;
	for (int i = 0; i < 300; i++) {
		users.push_back(EXAMPLE_USERS[static_cast<std::size_t>(i) % EXAMPLE_USERS.size()]);
		users.back().phone = std::to_string(i + 1);
		auto &u = users.back();
		want += printf_line(level_letter(u.level), u.name, u.from, u.phone);
	}
	// A full terminal makes the typist wait for the next read, not block.
	fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
	typist = {master, make_user_file(users, 0), 0};
	level_filter = LEVEL_ALL;
	bool ok = false;
	auto c = capture([&] { ok = list_user_file(slave, read_as_typed, std::malloc); });
	EXPECT_EQ(typist.typed, typist.file.size());
	EXPECT_TRUE(ok);
	EXPECT_EQ(c.out, want);
	EXPECT_EQ(c.err, "End of input.\n");
	close(slave);
	close(master);
#endif
}

// The terminal's character set is the locale's, named by the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty.
TEST(TerminalIsUtf8, LocaleFromEnvironment)
{
#ifdef _WIN32
	GTEST_SKIP() << "the Windows console is given wide characters, whatever the locale";
#else
	const struct {
		const char *all, *ctype, *lang;
		bool utf8;
	} cases[] = {
	    {nullptr, nullptr, nullptr, false},
	    {nullptr, nullptr, "C.UTF-8", true},
	    {nullptr, nullptr, "en_US.utf8", true},
	    {nullptr, nullptr, "de_DE.UTF-8@euro", true},
	    {nullptr, nullptr, "de_DE.ISO-8859-1", false},
	    {nullptr, nullptr, "C", false},
	    {nullptr, nullptr, "POSIX", false},
	    {nullptr, nullptr, "en_US.UTF-16", false},
	    {nullptr, "C", "C.UTF-8", false},
	    {nullptr, "", "C.UTF-8", true},
	    {"C", "C.UTF-8", "C.UTF-8", false},
	    {"", "C.UTF-8", "C", true},
	    {"fr_FR.UTF-8", "C", "C", true},
	    // A bare character set, as macOS sends LC_CTYPE.
	    {nullptr, "UTF-8", nullptr, true},
	    {nullptr, "utf8", nullptr, true},
	    {nullptr, "Utf-8", "C", true},
	    {nullptr, "UTF-8@x", nullptr, true},
	    {nullptr, nullptr, "de_DE.utf8@euro", true},
	    // Names that are as long as UTF-8 or utf8, or begin like them.
	    {nullptr, nullptr, "ja_JP.eucJP", false},
	    {nullptr, nullptr, "zh_TW.BIG5", false},
	    {nullptr, nullptr, "en_US.UTF-7", false},
	    {nullptr, nullptr, "en_US.UTF7", false},
	    {nullptr, nullptr, "en_US.UTF-8x", false},
	    {nullptr, nullptr, "en_US.utf", false},
	    {nullptr, nullptr, "UTF-16", false},
	    {nullptr, nullptr, "UTF8X", false},
	    {nullptr, nullptr, "de_DE@euro", false},
	    {nullptr, nullptr, "en_US.ISO-8859-1", false},
	    {nullptr, nullptr, "en_US", false},
	    {nullptr, nullptr, "", false},
	};
	for (auto c : cases) {
		const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
		const char *values[] = {c.all, c.ctype, c.lang};
		for (int i = 0; i < 3; i++)
			if (values[i] == nullptr)
				unsetenv(names[i]);
			else
				setenv(names[i], values[i], 1);
		EXPECT_EQ(terminal_is_utf8(), c.utf8)
		    << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
		    << (c.lang ? c.lang : "-");
	}
	unsetenv("LC_ALL");
	unsetenv("LC_CTYPE");
	unsetenv("LANG");
#endif
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "system.h"

#ifndef _WIN32
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

// A terminal cannot be read at an offset: the user file that is one is read
// where it stands, as a stream would, not reported as a read error.
TEST(ReadAt, TerminalIsReadWhereItStands)
{
#ifdef _WIN32
	GTEST_SKIP() << "Windows has no terminal among its files";
#else
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
		const char *need = std::getenv("USERLIST_NEED_ALL");
		if (need != nullptr && std::strcmp(need, "1") == 0)
			FAIL() << "this machine lacks a pseudo-terminal (USERLIST_NEED_ALL=1)";
		GTEST_SKIP() << "this machine lacks a pseudo-terminal";
	}
	int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
	ASSERT_GE(slave, 0);
	termios t;
	ASSERT_EQ(tcgetattr(slave, &t), 0);
	cfmakeraw(&t);
	ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);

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

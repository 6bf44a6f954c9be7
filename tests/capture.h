// Runs a piece of the tool with its standard output and error captured.
#ifndef USERLIST_TESTS_CAPTURE_H
#define USERLIST_TESTS_CAPTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lister.h"

struct Captured {
	std::string out, err;
};

template <typename F>
Captured capture(F run)
{
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	run();
	flush_listing();
	std::fflush(stdout);
	Captured c;
	c.err = testing::internal::GetCapturedStderr();
	c.out = testing::internal::GetCapturedStdout();
	return c;
}

// The listing line as the C library's printf writes it: the reference that
// the tool's own line composition must match byte for byte.
inline std::string printf_line(char letter, const std::string &a, const std::string &b,
			       const std::string &c)
{
	char line[128];
	std::snprintf(line, sizeof line, "%c %-20.20s %-24.24s %-14.14s\n", letter, a.c_str(),
		      b.c_str(), c.c_str());
	return line;
}

#endif

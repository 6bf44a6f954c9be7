// Runs a piece of the tool with its standard output and error captured.
#ifndef USERLIST_TESTS_CAPTURE_H
#define USERLIST_TESTS_CAPTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "redirect.h"

struct Captured {
	std::string out, err;
};

template <typename F>
Captured capture(F run)
{
	Redirect out = begin_redirect(1), err = begin_redirect(2);
	run();
	Captured c;
	c.err = end_redirect(err);
	c.out = end_redirect(out);
	return c;
}

// Runs a piece of the tool with standard output and error sent to one file,
// as "> file 2>&1" does, and gives what the file holds, in order.
template <typename F>
std::string capture_together(F run)
{
	Redirect out = begin_redirect(1);
	std::fflush(stderr);
	int err = dup(2);
	if (err < 0 || dup2(1, 2) < 0)
		std::abort();
	run();
	std::fflush(stderr);
	if (dup2(err, 2) < 0)
		std::abort();
	close(err);
	return end_redirect(out);
}

// The listing line as the C library's printf writes it, with the platform's
// line end: the reference that the tool's own line composition must match
// byte for byte.
inline std::string printf_line(char letter, const std::string &a, const std::string &b,
			       const std::string &c)
{
	char line[128];
	std::snprintf(line, sizeof line, "%c %-20.20s %-24.24s %-14.14s%s", letter, a.c_str(),
		      b.c_str(), c.c_str(), LINE_END);
	return line;
}

#endif

// What the fuzz targets share: the capture of what a run writes to standard
// output and error, and a check that stops the fuzzer.
#ifndef USERLIST_FUZZ_HARNESS_H
#define USERLIST_FUZZ_HARNESS_H

#include <cstdio>
#include <cstdlib>

#include "redirect.h"

#define CHECK(cond)                                                                                \
	do {                                                                                       \
		if (!(cond)) {                                                                     \
			std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__,      \
				     #cond);                                                       \
			std::abort();                                                              \
		}                                                                                  \
	} while (0)

#endif

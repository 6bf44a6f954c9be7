// The lister's speed in records and bytes per second, off a terminal, on
// one and on a UTF-8 one, next to the same walk with one printf per record.
// The listing goes to /dev/null; the figures to standard error.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "codepage.h"
#include "level.h"
#include "lister.h"
#include "user_file.h"

static const std::string &chunk(unsigned code)
{
	static std::string files[256];
	if (files[code].empty()) {
		std::vector<User> users;
		for (std::size_t i = 0; i < 100; i++)
			users.push_back(EXAMPLE_USERS[i % EXAMPLE_USERS.size()]);
		files[code] = make_user_file(users, code);
	}
	return files[code];
}

static void count(benchmark::State &state, std::size_t rec_len)
{
	state.SetItemsProcessed(state.iterations() * 100);
	state.SetBytesProcessed(state.iterations() * 100 * static_cast<std::int64_t>(rec_len));
}

static void walk(benchmark::State &state, Show how, const CodePage *page = nullptr)
{
	auto code = static_cast<unsigned>(state.range(0));
	unsigned rec_len = rec_len_from_code(static_cast<std::uint8_t>(code));
	auto *buf = reinterpret_cast<const unsigned char *>(chunk(code).data());
	level_filter = LEVEL_ALL;
	show_texts(how, page);
	for (auto _ : state)
		list_records(buf, 100, rec_len);
	show_texts(SHOW_BYTES);
	count(state, rec_len);
}

static void lister(benchmark::State &state)
{
	walk(state, SHOW_BYTES);
}

// As on a terminal: control bytes of the texts shown as marks, and the
// lines of each call written out at its end.
static void lister_terminal(benchmark::State &state)
{
	walk(state, SHOW_MARKED);
}

// As on a terminal that is not UTF-8: bytes from 0x80 up shown as marks too.
static void lister_ascii(benchmark::State &state)
{
	walk(state, SHOW_ASCII);
}

// As on a UTF-8 terminal: the marks, and the high bytes of the texts as
// the characters of code page 437, in UTF-8.
static void lister_utf8(benchmark::State &state)
{
	walk(state, SHOW_UTF8, &CODE_PAGES[0]);
}

// A stream of its own for the plain walk, buffered as a redirected
// standard output is by default.
static std::FILE *printf_out;

// The plain walk: the same buffer, one formatted print per record.
static void printf_walk(benchmark::State &state)
{
	auto code = static_cast<unsigned>(state.range(0));
	unsigned rec_len = rec_len_from_code(static_cast<std::uint8_t>(code));
	auto *buf = reinterpret_cast<const unsigned char *>(chunk(code).data());
	for (auto _ : state)
		for (int i = 0; i < 100; i++) {
			const unsigned char *rec = buf + static_cast<std::size_t>(i) * rec_len;
			std::fprintf(printf_out, "%c %-20.20s %-24.24s %-14.14s\n",
				     level_letter(record_level(rec, rec_len)),
				     reinterpret_cast<const char *>(rec),
				     reinterpret_cast<const char *>(rec + 36),
				     reinterpret_cast<const char *>(rec + 93));
		}
	count(state, rec_len);
}

BENCHMARK(lister)->Arg(0)->Arg(12)->Arg(255);
BENCHMARK(lister_terminal)->Arg(0)->Arg(12)->Arg(255);
BENCHMARK(lister_ascii)->Arg(0)->Arg(12)->Arg(255);
BENCHMARK(lister_utf8)->Arg(0)->Arg(12)->Arg(255);
BENCHMARK(printf_walk)->Arg(0)->Arg(12)->Arg(255);

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	if (std::freopen("/dev/null", "w", stdout) == nullptr)
		return 1;
	printf_out = std::fopen("/dev/null", "w");
	if (printf_out == nullptr)
		return 1;
	// As the tool has it off a terminal: the lister's block goes straight out.
	std::setvbuf(stdout, nullptr, _IONBF, 0);
	benchmark::ConsoleReporter reporter;
	reporter.SetOutputStream(&std::cerr);
	reporter.SetErrorStream(&std::cerr);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}

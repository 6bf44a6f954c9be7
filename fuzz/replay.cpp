// Runs a fuzz target once on each file named, or on each file in each folder
// named, so that the corpus is replayed by any compiler, without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

static void replay(const std::filesystem::path &path)
{
	std::ifstream in(path, std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
				std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

int main(int argc, char *argv[])
{
	int inputs = 0;
	for (int i = 1; i < argc; i++) {
		std::vector<std::filesystem::path> paths;
		if (std::filesystem::is_directory(argv[i])) {
			for (auto &e : std::filesystem::directory_iterator(argv[i]))
				paths.push_back(e.path());
		} else {
			paths.push_back(argv[i]);
		}
		for (auto &p : paths) {
			replay(p);
			inputs++;
		}
	}
	std::fprintf(stderr, "replayed %d inputs\n", inputs);
	return inputs > 0 ? 0 : 1;
}

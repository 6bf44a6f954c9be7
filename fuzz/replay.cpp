// Runs a fuzz target once on each file named, or on each file in each folder
// named, so that the corpus is replayed by any compiler, without libFuzzer.
// A path that cannot be read, or a folder with no inputs, fails the replay:
// a corpus that has moved must not leave its test passing on nothing.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

static bool replay(const std::filesystem::path &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		std::fprintf(stderr, "replay: cannot read %s\n", path.string().c_str());
		return false;
	}
	std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
				std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
	return true;
}

int main(int argc, char *argv[])
{
	int inputs = 0;
	bool ok = argc > 1;
	for (int i = 1; i < argc; i++) {
		std::vector<std::filesystem::path> paths;
		std::error_code error;
		if (std::filesystem::is_directory(argv[i], error)) {
			for (auto &e : std::filesystem::directory_iterator(argv[i], error))
				paths.push_back(e.path());
			if (paths.empty()) {
				std::fprintf(stderr, "replay: no inputs in %s\n", argv[i]);
				ok = false;
			}
		} else {
			paths.push_back(argv[i]);
		}
		for (auto &p : paths) {
			ok = replay(p) && ok;
			inputs++;
		}
	}
	std::fprintf(stderr, "replayed %d inputs\n", inputs);
	return ok ? 0 : 1;
}

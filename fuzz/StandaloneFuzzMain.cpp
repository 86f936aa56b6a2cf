// Runs a fuzz target over files and folders of inputs, as libFuzzer would replay a corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Passes each input's bytes to the linked target within this one process, so an abort in the
// target ends the whole run; LLVMFuzzerInitialize is not called here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int RunFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
        return 1;
    }
    // An empty file still runs, with size 0 and a pointer that may be null.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) failures += RunFile(entry.path()), ++runs;
        } else {
            // A path that doesn't exist lands here too, and counts as both a run and a failure.
            failures += RunFile(arg), ++runs;
        }
    }
    std::printf("%d inputs run\n", runs);
    // With no inputs, 0 failures still exits 1, so an empty folder can't pass.
    return failures == 0 && runs > 0 ? 0 : 1;
}

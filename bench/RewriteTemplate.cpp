// rewrite-template SIZE_MB TEMPLATE PAIRS [COUNT]: writes the benchmark template (Shift-JIS HTML with
// tags) of at least SIZE_MB megabytes and its list of COUNT pairs (100 unless given; fewer are the
// first of the 100), one per line, CR LF.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/RewriteCorpus.h"

namespace {

bool Save(const char* path, const std::string& data) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: rewrite-template SIZE_MB TEMPLATE PAIRS [COUNT]\n");
        return 2;
    }
    const std::size_t megabytes = std::strtoul(argv[1], nullptr, 10);
    const std::size_t count = argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 100;
    std::string pairs;
    for (const std::string& line : corpus::PairLines(count)) pairs += line + "\r\n";
    if (!Save(argv[2], corpus::Template(megabytes << 20)) || !Save(argv[3], pairs)) {
        std::perror("rewrite-template");
        return 1;
    }
    return 0;
}

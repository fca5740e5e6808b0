// Writes which member keys of the interop assembly have behaviour and which
// still raise NotImplementedException, and prints the totals.
//
//   vemora_coverage_report <assembly.so> <report file>
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string member;
    bool implemented;
};

using Visit = void (*)(const char*, const char*, int, void*);
using Coverage = void (*)(Visit, void*);

void collect(const char* type_key, const char* member_key, int implemented, void* context) {
    auto& types = *static_cast<std::map<std::string, std::vector<Entry>>*>(context);
    types[type_key].push_back({member_key, implemented != 0});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <assembly.so> <report file>\n", argv[0]);
        return 2;
    }
    void* assembly = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!assembly) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    auto coverage = reinterpret_cast<Coverage>(dlsym(assembly, "vemora_standin_coverage"));
    if (!coverage) {
        std::fprintf(stderr, "%s has no coverage table\n", argv[1]);
        return 1;
    }
    std::map<std::string, std::vector<Entry>> types;
    coverage(collect, &types);
    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::size_t real = 0, total = 0;
    for (const auto& [type, entries] : types) {
        std::size_t type_real = 0;
        for (const Entry& e : entries) type_real += e.implemented;
        std::fprintf(out, "%s  %zu/%zu\n", type.c_str(), type_real, entries.size());
        for (const Entry& e : entries)
            if (!e.implemented) std::fprintf(out, "    raises: %s\n", e.member.c_str());
        real += type_real;
        total += entries.size();
    }
    std::fprintf(out, "\n%zu of %zu member keys have behaviour; %zu raise NotImplementedException.\n", real, total,
                 total - real);
    std::fclose(out);
    std::printf("interop coverage: %zu of %zu member keys have behaviour (%zu still raise); see %s\n", real, total,
                total - real, argv[2]);
    return 0;
}

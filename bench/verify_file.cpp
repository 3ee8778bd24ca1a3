// The whole-process verification of bench/compare-verify:
//   zand_verify_file FILE PUBLIC_KEY SIGNATURE
// checks the Ed25519 signature (a file of its 64 raw bytes) of the whole
// FILE with the raw 32-byte public key, as a downloaded update is checked;
// exits 0 when it verifies, 1 when not, 2 on an error. Prints the resident
// memory the run took beyond the file's own pages: the peak resident set
// minus the file's size, and the anonymous resident memory at the end.

#include "zand-platform/desktop/ed25519.h"

#include "read_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// A "Name:   123 kB" line of /proc/self/status, in KiB.
long status_kib(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t length = std::strlen(name);
    while (std::getline(status, line))
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

template <class Array> bool read_exactly(const char* path, Array& out) {
    std::string bytes = zand::bench::read_file(path);
    if (bytes.size() != out.size()) return false;
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zand_verify_file FILE PUBLIC_KEY SIGNATURE\n");
        return 2;
    }
    zand::platform::Ed25519Key key;
    zand::platform::Ed25519Signature signature;
    if (!read_exactly(argv[2], key) || !read_exactly(argv[3], signature)) {
        std::fprintf(stderr, "zand_verify_file: a key of 32 bytes and a signature of 64 bytes are needed\n");
        return 2;
    }
    auto verified = zand::platform::ed25519_verify_file(argv[1], signature, key);
    if (!verified) {
        std::fprintf(stderr, "zand_verify_file: %s\n", verified.error().describe().c_str());
        return 2;
    }
    struct stat st {};
    ::stat(argv[1], &st);
    long peak = status_kib("VmHWM");
    std::printf("%s peak_above_file_kib=%ld rss_anon_kib=%ld\n", *verified ? "verified" : "not-verified",
                peak - long(st.st_size / 1024), status_kib("RssAnon"));
    return *verified ? 0 : 1;
}

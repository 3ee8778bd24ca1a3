// The in-process anchor of bench/compare-pty: libvterm with its screen layer
// fed the same stream as zand_bench_pty --time-feed, in the same 64 KiB
// pieces, at 200 × 50 with UTF-8 on. Its scrollback callback keeps each row
// that scrolls off in a ring of 10,000 rows, as an embedder's history does:
// the row's cells up to its last non-blank one (zand keeps its history rows
// in its compact wire form instead). Timed from creation to freeing, as
// zand's Term is made and dropped in its timed pass; reading the file is not.
//
//   zand_vterm_feed STREAM   prints "<MB/s> MB/s <ms> ms" for one pass
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int COLUMNS = 200, ROWS = 50;
constexpr size_t HISTORY_ROWS = 10'000;
constexpr size_t PIECE = 65536;

struct History {
    std::vector<std::vector<VTermScreenCell>> rows = std::vector<std::vector<VTermScreenCell>>(HISTORY_ROWS);
    size_t next = 0, pushed = 0;
};

bool blank(const VTermScreenCell& c) {
    return c.chars[0] == 0 || (c.chars[0] == ' ' && c.chars[1] == 0);
}

int push_line(int cols, const VTermScreenCell* cells, void* user) {
    auto& h = *static_cast<History*>(user);
    int n = cols;
    while (n > 0 && blank(cells[n - 1]))
        --n;
    h.rows[h.next].assign(cells, cells + n); // a recycled row keeps its buffer
    h.next = (h.next + 1) % HISTORY_ROWS;
    ++h.pushed;
    return 1;
}

void drop_output(const char*, size_t, void*) {}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zand_vterm_feed STREAM\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    std::string bytes(in ? size_t(in.tellg()) : 0, '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), std::streamsize(bytes.size())) || bytes.empty()) {
        std::fprintf(stderr, "zand_vterm_feed: cannot read %s\n", argv[1]);
        return 1;
    }

    History history;
    auto start = std::chrono::steady_clock::now();
    VTerm* vt = vterm_new(ROWS, COLUMNS);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, drop_output, nullptr); // replies to queries go nowhere
    VTermScreen* screen = vterm_obtain_screen(vt);
    VTermScreenCallbacks callbacks{};
    callbacks.sb_pushline = push_line;
    vterm_screen_set_callbacks(screen, &callbacks, &history);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    for (size_t at = 0; at < bytes.size(); at += PIECE)
        vterm_input_write(vt, bytes.data() + at, std::min(PIECE, bytes.size() - at));
    vterm_free(vt);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    if (history.pushed == 0) {
        std::fprintf(stderr, "zand_vterm_feed: nothing scrolled into the history\n");
        return 1;
    }
    std::printf("%.1f MB/s %.0f ms\n", double(bytes.size()) / 1e3 / ms, ms);
    return 0;
}

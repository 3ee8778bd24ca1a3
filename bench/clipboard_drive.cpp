// zand_clipboard_drive: the window's clipboard client (the X selection it
// reads and offers text through) as a whole process, for
// bench/compare-clipboard to time beside xclip doing the same.
//
//   zand_clipboard_drive read        reads the clipboard's text as a paste
//                                    does; prints its size in bytes
//   zand_clipboard_drive own FILE    offers FILE's text as a copy does,
//                                    prints "ready" and serves it until
//                                    another client takes the clipboard
//
// Exit status 1 when the read gives no text or the clipboard is refused.

#include "zand-shell/x11_selection.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

// A requestor gone mid-transfer is the selection's own business; without a
// handler Xlib would end the process.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace zand::shell;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "read" && argc == 2) && !(mode == "own" && argc == 3)) {
        std::fprintf(stderr, "usage: zand_clipboard_drive read | own FILE\n");
        return 2;
    }
    auto library = load_sdl_library();
    if (!library) {
        std::fprintf(stderr, "zand_clipboard_drive: %s\n", library.error().describe().c_str());
        return 2;
    }
    (*library)->XSetErrorHandler(ignore_x_error);
    auto selection = X11Selection::open(**library, "");
    if (!selection) {
        std::fprintf(stderr, "zand_clipboard_drive: no X display\n");
        return 2;
    }
    if (mode == "read") {
        auto text = selection->get_text();
        if (!text) return 1;
        std::printf("%zu\n", text->bytes.size());
        return 0;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!selection->put_text(std::move(text))) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    while (selection->owns())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}

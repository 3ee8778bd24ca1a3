// zand_document_lex_file LANGUAGE FILE: the whole-process side of the lexer
// states in bench/compare-document. Reads the file into a rope document of
// that language and fills its lexer states to the last line, as the editor
// does once a file is open and its end is shown. One summary line (lines and
// the last line's state) goes to standard output.

#include "zand-editor/document.h"
#include "zand-editor/lex_state_window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace zand::editor;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zand_document_lex_file LANGUAGE FILE\n");
        return 2;
    }
    const auto* language = zand::syntax::Language::by_name(argv[1]);
    if (!language) {
        std::fprintf(stderr, "zand_document_lex_file: no language %s\n", argv[1]);
        return 2;
    }
    int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "zand_document_lex_file: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    zand::platform::RopeBuilder builder;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, "zand_document_lex_file: %s: %s\n", argv[2], std::strerror(errno));
            return 1;
        }
        if (n == 0) break;
        builder.append(std::string_view(buffer, size_t(n)));
    }
    ::close(fd);
    Document doc = Document::new_document(1, builder.finish());
    doc.set_language(*language);
    uint64_t last = doc.text().len_lines() - 1;
    auto state = state_at(doc.lex, *doc.text().rope(), last, UNLIMITED_LEX_LOOKAHEAD);
    std::printf("%llu lines, last state %u\n", static_cast<unsigned long long>(last + 1), unsigned(state));
    return 0;
}

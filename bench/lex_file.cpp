// zand_lex_file LANGUAGE FILE: the whole-process side of bench/compare-lexer.
// Reads the file, splits it into lines, decodes each from UTF-8 and lexes it
// from the state the line before ended in, with a token list, as painting
// does. It writes no coloured output: one summary line (lines and tokens)
// goes to standard output, so that the work cannot be optimised away.

#include "zand-syntax/language.h"
#include "zand-syntax/lexer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace zand::syntax;

namespace {

bool read_file(const char* path, std::string& out) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        out.append(buffer, size_t(n));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zand_lex_file LANGUAGE FILE\n");
        return 2;
    }
    const Language* lang = Language::by_name(argv[1]);
    if (!lang) {
        std::fprintf(stderr, "zand_lex_file: no language %s\n", argv[1]);
        return 2;
    }
    std::string text;
    if (!read_file(argv[2], text)) {
        std::fprintf(stderr, "zand_lex_file: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    std::vector<char32_t> chars;
    std::vector<Token> tokens;
    LexState state = 0;
    size_t lines = 0;
    size_t token_count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        decode_line(line, chars);
        tokens.clear();
        LexContext ctx(chars, *lang, &tokens);
        state = lex_chars(ctx, state);
        token_count += tokens.size();
        ++lines;
        start = end + 1;
    }
    std::printf("%zu lines, %zu tokens\n", lines, token_count);
    return 0;
}

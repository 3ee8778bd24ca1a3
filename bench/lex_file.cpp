// zand_lex_file LANGUAGE FILE: the whole-process side of bench/compare-lexer.
// Reads the file in large blocks, decodes the whole lines of each from UTF-8
// and lexes every line from the state the line before ended in, with a token
// list, as painting does. It writes no coloured output: one summary line (lines and tokens)
// goes to standard output, so that the work cannot be optimised away.

#include "zand-syntax/language.h"
#include "zand-syntax/lexer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace zand::syntax;

namespace {

// Reads are this large; the buffers are reused, so the bytes and their
// chars stay in the cache and the process never faults in a copy of the
// whole file.
constexpr size_t READ_BYTES = 128 << 10;

struct Totals {
    size_t lines = 0;
    size_t tokens = 0;
};

struct FileLexer {
    explicit FileLexer(const Language& language) : lang(language) {}

    const Language& lang;
    Totals totals;
    std::vector<char32_t> chars;
    std::vector<Token> tokens;
    LexState state = 0;

    void lex(std::span<const char32_t> line) {
        if (!line.empty() && line.back() == '\r') line = line.first(line.size() - 1);
        tokens.clear();
        LexContext ctx(line, lang, &tokens);
        state = lex_chars(ctx, state);
        totals.tokens += tokens.size();
        ++totals.lines;
    }

    // Whole lines (the last without its line feed when the file ends so):
    // decoded in one pass, then lexed line by line. A line feed is never part
    // of a multi-byte sequence, so the chars split where the bytes do.
    void lex_lines(std::string_view text, bool last) {
        decode_line(text, chars);
        std::span<const char32_t> rest(chars);
        if (chars.size() == text.size()) {
            // One char a byte: the bytes' line feeds are the chars' too.
            size_t start = 0;
            while (const void* nl = std::memchr(text.data() + start, '\n', text.size() - start)) {
                size_t at = size_t(static_cast<const char*>(nl) - text.data());
                lex(rest.subspan(start, at - start));
                start = at + 1;
            }
            rest = rest.subspan(start);
        } else {
            for (auto nl = std::ranges::find(rest, U'\n'); nl != rest.end();
                 nl = std::ranges::find(rest, U'\n')) {
                lex(rest.first(size_t(nl - rest.begin())));
                rest = rest.subspan(size_t(nl - rest.begin()) + 1);
            }
        }
        if (last && !rest.empty()) lex(rest);
    }
};

// Lexes every line of the file, read in large blocks: each block's whole
// lines are lexed and the partial line at its end moves to the front for the
// next read. False with errno set when a read fails.
bool lex_file(int fd, FileLexer& lexer) {
    std::vector<char> buffer(READ_BYTES);
    size_t held = 0; // bytes of an unfinished line at the front of the buffer
    for (;;) {
        if (held == buffer.size()) buffer.resize(2 * buffer.size()); // a line longer than the buffer
        ssize_t got = ::read(fd, buffer.data() + held, buffer.size() - held);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) {
            lexer.lex_lines(std::string_view(buffer.data(), held), true);
            return true;
        }
        std::string_view block(buffer.data(), held + size_t(got));
        size_t nl = block.rfind('\n');
        size_t cut = nl == std::string_view::npos ? 0 : nl + 1;
        lexer.lex_lines(block.substr(0, cut), false);
        held = block.size() - cut;
        std::memmove(buffer.data(), block.data() + cut, held);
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
    int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    FileLexer lexer(*lang);
    if (fd < 0 || !lex_file(fd, lexer)) {
        std::fprintf(stderr, "zand_lex_file: %s: %s\n", argv[2], std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return 1;
    }
    ::close(fd);
    std::printf("%zu lines, %zu tokens\n", lexer.totals.lines, lexer.totals.tokens);
    return 0;
}

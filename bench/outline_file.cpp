// zand_outline_file LANGUAGE FILE: the whole-process side of bench/compare-
// navigation. Reads the file into a rope and computes its outline as quick
// open's "@" does; one line per symbol (name, kind, line) goes to standard
// output, as `ctags -x` prints one per tag.

#include "zand-navigation/outline_symbols.h"
#include "zand-syntax/language.h"

#include "read_file.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zand_outline_file LANGUAGE FILE\n");
        return 2;
    }
    const zand::syntax::Language* language = zand::syntax::Language::by_name(argv[1]);
    if (!language) {
        std::fprintf(stderr, "zand_outline_file: no language %s\n", argv[1]);
        return 2;
    }
    zand::platform::Rope text(zand::bench::read_file(argv[2]));
    std::string out;
    for (const zand::navigation::OutlineSymbol& symbol :
         zand::navigation::document_symbols(text, *language)) {
        out += symbol.name;
        out += ' ';
        out += zand::navigation::symbol_kind_label_id(symbol.kind);
        out += ' ';
        out += std::to_string(symbol.line + 1);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

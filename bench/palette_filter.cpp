// The whole-process palette filter of bench/compare-palette.
//   zand_palette_filter --texts   every palette command's en-US label and
//                                 English name, one a line (the other side's
//                                 input)
//   zand_palette_filter QUERY     the ranked palette list for QUERY (leading
//                                 ">" optional), one row a line: the label,
//                                 a tab and the English name

#include "zand-app/input/state/palette.h"
#include "zand-i18n/ui_language.h"

#include <cstdio>
#include <string>
#include <string_view>

using namespace zand::app;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zand_palette_filter --texts | QUERY\n");
        return 2;
    }
    zand::i18n::set_current_ui_language(zand::i18n::UiLanguage::EnUS);
    std::string out;
    std::string_view arg = argv[1];
    if (arg == "--texts") {
        for (Command id : palette_commands()) {
            out.append(command_label(id)).push_back('\n');
            out.append(command_english_name(id)).push_back('\n');
        }
    } else {
        for (const PaletteRow& row : palette_list(arg, true, true)) {
            out.append(command_label(row.command)).push_back('\t');
            out.append(command_english_name(row.command)).push_back('\n');
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

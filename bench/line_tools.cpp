// The whole processes of bench/compare-line-commands, each doing what the
// tool beside it does with the editor's own code:
//   zand_line_tools sort FILE    Sort Lines over the whole text (as a caret
//                                within one line asks) applied to a document,
//                                the sorted text written out (sort -f);
//   zand_line_tools align FILE   the table layout of a CSV document, every row
//                                written out padded to its cells' columns
//                                (column -t -s,);
//   zand_line_tools lines N FILE / csv BYTES FILE   the inputs, from a fixed seed.

#include "line_inputs.h"
#include "zand-core/table_layout.h"
#include "zand-editor/document.h"
#include "zand-editor/line_commands.h"
#include "zand-syntax/language.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zand;

namespace {

int usage() {
    std::fprintf(stderr, "usage: zand_line_tools sort FILE | align FILE | lines N FILE | csv BYTES FILE\n");
    return 2;
}

void write_out(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int write_file(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written ? 0 : 1;
}

// The file read block by block into a rope, as the editor loads a file.
platform::Rope read_rope(const char* path) {
    platform::RopeBuilder builder;
    if (FILE* f = std::fopen(path, "rb")) {
        std::string block(1 << 16, '\0');
        while (size_t n = std::fread(block.data(), 1, block.size(), f))
            builder.append(std::string_view(block.data(), n));
        std::fclose(f);
    }
    return builder.finish();
}

int sort_file(const char* path) {
    editor::DocumentText text{read_rope(path)};
    auto step = editor::sort_lines_step(text, 0, 0, editor::SortOrder::Ascending);
    if (!step) return 1;
    editor::Document doc = editor::Document::new_document(1, std::move(text));
    if (*step && !doc.apply_edit(std::move(**step))) return 1;
    auto chunks = doc.text().rope()->chunks();
    while (auto chunk = chunks.next())
        write_out(*chunk);
    return 0;
}

int align_file(const char* path) {
    editor::Document doc = editor::Document::new_document(1, read_rope(path));
    doc.set_language(syntax::language_for_file_name("t.csv"));
    auto layout = doc.build_table_layout(8);
    if (!layout) return 1;
    // Each row padded to its cells' columns: the separator is dropped and
    // the gap before the next cell filled with blanks, as column -t shows it.
    std::string out, line;
    std::vector<uint64_t> columns, cells;
    const platform::Rope& rope = *doc.text().rope();
    for (size_t n = 0; n < rope.len_lines(); ++n) {
        line = rope.line_string(n);
        core::slice_column_offsets(*layout, line, 8, UINT64_MAX, columns, &cells);
        size_t byte = 0, index = 0;
        uint64_t column = 0;
        while (byte < line.size()) {
            size_t len = platform::utf8_decode(line, byte).len;
            bool separator =
                line[byte] == ',' && (index + 1 >= cells.size() || cells[index + 1] != cells[index]);
            if (!separator) {
                out.append(columns[index] - column, ' ');
                out.append(line, byte, len);
                column = columns[index + 1];
            }
            byte += len;
            ++index;
        }
        out += '\n';
        if (out.size() > 1 << 16) {
            write_out(out);
            out.clear();
        }
    }
    write_out(out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "sort") == 0) return sort_file(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "align") == 0) return align_file(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "lines") == 0)
        return write_file(argv[3], bench::sort_input(std::strtoull(argv[2], nullptr, 10)));
    if (argc == 4 && std::strcmp(argv[1], "csv") == 0)
        return write_file(argv[3], bench::csv_input(std::strtoull(argv[2], nullptr, 10)));
    return usage();
}

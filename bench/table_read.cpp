// table-read --csv|--xlsx|--xml FILE: reads a file as the table preview
// (parse_delimited_table, load_xlsx_table) or the XML layer
// (XmlDocument::parse) does and prints a summary, for whole-process
// comparisons with other readers.

#include "zand-platform/xml/xml.h"
#include "zand-preview/table/delimited_table.h"
#include "zand-preview/table/xlsx_workbook.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <string>

namespace {

// The whole file in one read of its size, as the editor reads a document,
// into a string not filled with zeros first: the other readers pay no
// such pass over the text.
std::string slurp(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    size_t size = size_t(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    std::string out;
    out.resize_and_overwrite(size, [&](char* buffer, size_t n) {
        in.read(buffer, std::streamsize(n));
        return size_t(in.gcount());
    });
    return out;
}

int summarise(const zand::preview::TableWorkbook& book) {
    if (!book) {
        std::fprintf(stderr, "%s\n", book.error().c_str());
        return 1;
    }
    for (const auto& sheet : *book)
        std::printf("sheet '%s': %llu rows, %llu columns%s, %zu bytes\n", sheet.name().c_str(),
                    (unsigned long long)sheet.row_count(), (unsigned long long)sheet.columns(),
                    sheet.truncated() ? ", truncated" : "", sheet.memory_bytes());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: table-read --csv|--xlsx|--xml FILE\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--csv") == 0) return summarise(zand::preview::parse_delimited_table(slurp(argv[2]), argv[2]));
    if (std::strcmp(argv[1], "--xlsx") == 0) return summarise(zand::preview::load_xlsx_table(argv[2]));
    std::string text = slurp(argv[2]);
    auto doc = zand::platform::XmlDocument::parse(text);
    if (!doc) {
        std::fprintf(stderr, "%llu:%llu: %s\n", (unsigned long long)doc.error().line,
                     (unsigned long long)doc.error().column, doc.error().description.c_str());
        return 1;
    }
    std::printf("nodes=%zu tree_bytes=%zu text_bytes=%zu\n", doc->node_count(), doc->memory_bytes(), text.size());
    return 0;
}

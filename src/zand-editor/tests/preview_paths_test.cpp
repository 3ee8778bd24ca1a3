/*
 * Checks the functions that choose a preview from a path's extension; the paths are plain strings,
 * so no file has to exist. The first table fixes how the extension is cut out and lowercased, and
 * the later ones build on that: three yes-or-no kinds, then the label of an image format. A
 * failing row prints its path.
 */
#include "zand-editor/preview_paths.h"

#include <gtest/gtest.h>

using namespace zand::editor;

// No extension and an empty one are different results: "README" has no dot and gives nullopt,
// "name." gives "". Trailing slashes and a last "." are passed over to reach the name, while a
// last ".." gives nullopt.
TEST(PreviewPaths, ExtensionOfTheFileName) {
    struct Case {
        std::string path;
        std::optional<std::string> ext;
    } cases[] = {
        {"T.CSV", "csv"},
        {"/a/b/notes.MD", "md"},
        {"data.tar.csv", "csv"},
        {"name.", ""}, // a name ending in a dot has the empty extension
        {"README", std::nullopt},
        {".md", std::nullopt}, // a hidden file, not an extension
        {"a/drawing.svg/", "svg"},
        {"a/drawing.svg/.", "svg"},
        {"a/drawing.svg/./", "svg"},
        {"a.b/c", std::nullopt}, // only the file name counts
        {"dir.svg/..", std::nullopt},
        {"/", std::nullopt},
        {"/.", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"x.\xC3\x89X", "\xC3\x89x"}, // only ASCII letters are lowered
        {"x.\xFF", std::nullopt},     // not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_extension_lowercase(c.path), c.ext) << c.path;
}

TEST(PreviewPaths, PreviewKindsByExtension) {
    struct Case {
        std::string path;
        bool svg, markdown, table;
    } cases[] = {
        {"notes.MD", false, true, false},    {"a/b/readme.markdown", false, true, false},
        {"x.Mkdn", false, true, false},      {"y.mdown", false, true, false},
        {"z.mkd", false, true, false},       {"README", false, false, false},
        {".md", false, false, false},        {"a/drawing.svg/", true, false, false},
        {"dir.svg/..", false, false, false}, {"data.tar.csv", false, false, true},
        {"T.CSV", false, false, true},       {"t.tsv", false, false, true},
        {"t.tab", false, false, true},       {"name.", false, false, false},
        {"x.s\xFFg", false, false, false},
    };
    // Asking all three functions about each row also catches overlaps: "data.tar.csv" must be a
    // table and neither SVG nor Markdown.
    for (const Case& c : cases) {
        EXPECT_EQ(is_svg_path(c.path), c.svg) << c.path;
        EXPECT_EQ(is_markdown_path(c.path), c.markdown) << c.path;
        EXPECT_EQ(is_table_path(c.path), c.table) << c.path;
    }
}

// The label names the format, not the extension: "a.apng" gives PNG and "a.jfif" gives JPEG. An
// SVG path gets no label here, though is_svg_path accepts it.
TEST(PreviewPaths, ImageFormats) {
    struct Case {
        std::string path;
        std::optional<std::string_view> label;
    } cases[] = {
        {"photo.PNG", "PNG"},
        {"a.apng", "PNG"},
        {"a.jpg", "JPEG"},
        {"a.JPEG", "JPEG"},
        {"a.jpe", "JPEG"},
        {"a.jfif", "JPEG"},
        {"a.gif", "GIF"},
        {"a.bmp", "BMP"},
        {"a.dib", "BMP"},
        {"a.ico", "ICO"},
        {"a.cur", "CUR"},
        {"a.webp", "WebP"},
        {"x.svg", std::nullopt},
        {"x.tiff", std::nullopt},
        {".png", std::nullopt},
        {"README", std::nullopt},
        {"archive.tar", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image_format_from_extension(c.path), c.label) << c.path;
}

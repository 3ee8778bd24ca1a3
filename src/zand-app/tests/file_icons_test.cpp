// The icon a file name gets: case folded, container names first, then
// exact names, stems, dot files and the last extension.

#include "zand-app/kit/file_icons.h"

#include <gtest/gtest.h>

#include <string>

using namespace zand::app;

namespace {

TEST(FileIcons, NamesPickKindAndBadge) {
    const struct {
        std::string name;
        FileIconKind kind;
        // The text drawn for the Badge kind, empty for the other kinds in this table. It is not
        // always the extension: "main.CPP" gives "C++".
        std::string_view badge;
    } CASES[] = {
        {"Makefile", FileIconKind::Shell, ""},
        {"README.md", FileIconKind::Readme, ""},
        {"LICENSE", FileIconKind::License, ""},
        {"x.PY", FileIconKind::Badge, "PY"},
        {"changelog", FileIconKind::Document, ""},
        {"changelog.md", FileIconKind::Markdown, ""},
        {"readme.txt", FileIconKind::Readme, ""},
        {"compose.prod.yaml", FileIconKind::Container, ""},
        {"docker-compose.yml", FileIconKind::Container, ""},
        {"compose.json", FileIconKind::Json, ""},
        {"Dockerfile.dev", FileIconKind::Container, ""},
        {"app.dockerfile", FileIconKind::Container, ""},
        {".env.local", FileIconKind::Env, ""},
        {".envrc", FileIconKind::Env, ""},
        {"env", FileIconKind::Env, ""},
        {"a.b.c.rs", FileIconKind::Badge, "RS"},
        {"x.d.ts", FileIconKind::Badge, "TS"},
        {"main.CPP", FileIconKind::Badge, "C++"},
        {".bashrc", FileIconKind::Shell, ""},
        {".hidden", FileIconKind::File, ""},
        {"x.", FileIconKind::File, ""},
        {"", FileIconKind::File, ""},
        {".", FileIconKind::File, ""},
        {"x.gitignore", FileIconKind::File, ""},
        {".gitignore", FileIconKind::Git, ""},
        {"Cargo.lock", FileIconKind::Lock, ""},
        {"CODEOWNERS", FileIconKind::List, ""},
        {"Main.java", FileIconKind::Java, ""},
        // Only ASCII capitals fold; other bytes pass through unchanged.
        {"\xc3\x84.TXT", FileIconKind::Document, ""},
        {"x.\xff", FileIconKind::File, ""},
    };
    for (const auto& c : CASES) {
        // Near pairs in the table fix the order of the rules. "compose.prod.yaml" is a container
        // file but "compose.json" is plain JSON, "changelog" has its own kind while "changelog.md"
        // goes by its extension, and ".gitignore" matches only as a whole name, not as the ending
        // of "x.gitignore".
        FileIcon icon = file_icon_for_name(c.name);
        EXPECT_EQ(icon.kind, c.kind) << c.name;
        EXPECT_EQ(icon.badge, c.badge) << c.name;
    }
}

TEST(FileIcons, ColoursFollowTheMatchedRow) {
    const struct {
        std::string_view name;
        // Both colours are checked, since rows can share one of them: "package.json" and "Gemfile"
        // have the same dark colour and differ only in the light one. The last name matches no row
        // and gets the fallback pair.
        uint32_t dark, light;
    } CASES[] = {
        {"Makefile", 0x8CCB84, 0x3D7F35},
        {"package.json", 0xE57373, 0xC03A3A}, // its own light colour, not
                                              // the Gemfile row's
        {"Gemfile", 0xE57373, 0xB23A3A},
        {"compose.yaml", 0x5AA9E6, 0x1D63B8},
        {"x.tsx", 0x61D0EC, 0x0E8AA8},
        {"NOTICE", 0x8FB3D9, 0x44709E},
        {"unknown.zzz", 0x9AA0AA, 0x6B707A},
    };
    for (const auto& c : CASES) {
        FileIcon icon = file_icon_for_name(c.name);
        EXPECT_EQ(icon.dark_color, c.dark) << c.name;
        EXPECT_EQ(icon.light_color, c.light) << c.name;
    }
}

TEST(FileIcons, LongAndOddNamesAreSafe) {
    // Past the stack buffer, with capitals: the lower-cased copy is used.
    std::string long_name(5000, 'A');
    EXPECT_EQ(file_icon_for_name(long_name + ".RS").badge, "RS");
    // Without a dot there is no extension to find, so the length alone must not change the answer.
    EXPECT_EQ(file_icon_for_name(long_name).kind, FileIconKind::File);
    // The last dot has nothing after it, so this ends as a plain file, just as "x." does.
    EXPECT_EQ(file_icon_for_name(std::string(300, '.')).kind, FileIconKind::File);
    // The length is given because the constructor would otherwise stop at the zero byte and pass
    // just "a". The lookup has to read past that byte to find the extension.
    EXPECT_EQ(file_icon_for_name(std::string("a\0.rs", 5)).badge, "RS");
}

} // namespace

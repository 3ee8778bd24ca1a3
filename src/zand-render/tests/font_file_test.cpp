/*
 * Opens font files of many kinds and checks what is refused, which face of a collection is chosen,
 * which variation coordinates apply and how names are decoded. Helpers assemble tiny sfnt files
 * byte by byte for the cases no real font offers; fixtures and installed fonts cover the rest. An
 * opened font then goes through a ScalerContext to show that the chosen face is the one that
 * measures and renders. The last test resolves user settings, as paths or family names, over an
 * index of a temporary folder.
 */
#include "font_fixtures.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/font_index.h"
#include "zand-render/font_scaler.h"
#include "zand-render/sfnt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zand::render;
using namespace zand::render::test;
using zand::config::FontSetting;
using zand::test_support::TempDir;

namespace {

// Reads in binary so that no byte is changed. A file that does not open gives an empty string and
// no exception.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Numbers in sfnt files are big-endian, so the high byte goes first: 0x0409 is written as 04 09.
// Bits above the low 16 are dropped.
void put16(std::string& s, uint32_t v) {
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}
void put32(std::string& s, uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

// A one-face file whose only table is `name`, with the given records
// (platform, encoding, language, name id, raw bytes).
struct NameRecord {
    // The platform numbers are those of OpenType: 0 for Unicode, 1 for Macintosh, 3 for Windows.
    // `bytes` must already be in the encoding the record claims, as nothing converts it.
    uint16_t platform, encoding, language, id;
    std::string bytes;
};
std::string font_with_names(const std::vector<NameRecord>& records) {
    std::string name;
    put16(name, 0);
    put16(name, uint32_t(records.size()));
    // Where the strings begin: after a 6-byte header and 12 bytes for each record, so at 30 for
    // two records.
    put16(name, uint32_t(6 + 12 * records.size()));
    std::string storage;
    for (const NameRecord& r : records) {
        put16(name, r.platform);
        put16(name, r.encoding);
        put16(name, r.language);
        put16(name, r.id);
        put16(name, uint32_t(r.bytes.size()));
        // Offsets count from the start of the string storage, so this has to be taken before the
        // record's own bytes are appended. With a 4-byte name followed by another, the offsets are
        // 0 and 4.
        put16(name, uint32_t(storage.size()));
        storage += r.bytes;
    }
    name += storage;
    std::string file;
    // The table directory: version 1.0, one table, then the three search fields, which are 16, 0
    // and 0 for a single table.
    put32(file, 0x00010000);
    put16(file, 1);
    put16(file, 16);
    put16(file, 0);
    put16(file, 0);
    put32(file, sfnt::tag("name"));
    // The checksum is left at zero; the names are expected to decode all the same.
    put32(file, 0);
    // The table starts at byte 28, right after the 12-byte header and the single 16-byte directory
    // entry.
    put32(file, 12 + 16);
    put32(file, uint32_t(name.size()));
    return file + name;
}

// The directory is consistent, with one table of 8 bytes at offset 28 in a file of 36, so a check
// of the header alone accepts it. "OTTO" announces CFF outlines, but the table holds only filler.
std::string cff_only() {
    std::string file = "OTTO";
    put16(file, 1);
    put16(file, 16);
    put16(file, 0);
    put16(file, 0);
    put32(file, sfnt::tag("CFF "));
    put32(file, 0);
    put32(file, 12 + 16);
    put32(file, 8);
    return file + std::string(8, '\x01');
}

// A view without a copy: the string must outlive the span, so callers pass a named string and no
// temporary.
std::span<const uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// One number for each line, with empty lines and lines starting with # skipped. The order of the
// lines matters to the caller, which takes them by index.
std::vector<int16_t> fixture_coords() {
    std::ifstream in(fixture_font("ZandVar.coords"));
    std::string line;
    std::vector<int16_t> coords;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') coords.push_back(int16_t(std::stoi(line)));
    return coords;
}

} // namespace

TEST(FontFile, BadHeadersAndFilesGiveNone) {
    TempDir dir;
    // The literals contain NUL bytes, so each needs its length; without it the string would end at
    // the first one. Here the collection states zero faces.
    std::string ttc_no_faces =
        std::string("ttcf") + std::string("\x00\x01\x00\x00", 4) + std::string(8, '\0');
    // States one face at offset 0x1000, that is 4096, in a file of only 16 bytes.
    std::string ttc_outside = std::string("ttcf") + std::string("\x00\x01\x00\x00\x00\x00\x00\x01", 8) +
                              std::string("\x00\x00\x10\x00", 4);
    std::string mono = read_all(dejavu("DejaVuSansMono.ttf"));
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"three bytes", std::string("\x00\x01\x00", 3)},
        {"ttcf without faces", ttc_no_faces},
        {"ttcf offset outside", ttc_outside},
        {"foreign", "GIF89a and then some bytes"},
        {"truncated", mono.substr(0, 4096)},
        {"no tables", std::string("\x00\x01\x00\x00", 4) + std::string(8, '\0')},
        // Passes every check of the header and names a glyph table, but
        // FreeType cannot make a face of it (no head, no maxp).
        {"a CFF tag and nothing else", cff_only()},
    };
    for (const Case& c : cases) {
        // The same path is written over for each case, so a font kept from an earlier open of that
        // path would show up here as a failure.
        write_file(dir / "x.ttf", c.bytes);
        EXPECT_FALSE(open_font(dir / "x.ttf")) << c.name;
    }
    EXPECT_FALSE(open_font(dir / "missing.ttf"));
    EXPECT_FALSE(open_font(dir.path()));
    // A FIFO named as the font: opening it would wait for a writer.
    ASSERT_EQ(::mkfifo((dir / "fifo.ttf").c_str(), 0600), 0);
    EXPECT_FALSE(open_font(dir / "fifo.ttf"));
}

TEST(FontFile, RootOwnedFilesAreMappedOthersReadIntoMemory) {
    ZAND_NEED_FONT(dejavu("DejaVuSansMono.ttf"));
    auto system = open_font(dejavu("DejaVuSansMono.ttf"));
    ASSERT_TRUE(system);
    EXPECT_TRUE(system->shared_data()->is_mapped());

    // A copy that another user owns (root gives it away; anyone else owns
    // their copy already) is read whole, so truncating it changes nothing.
    TempDir dir;
    std::filesystem::copy_file(dejavu("DejaVuSansMono.ttf"), dir / "mono.ttf");
    // Files made by root belong to root and would be mapped like the system's own, so the copy is
    // given to another user first. For any other user it already has the right owner.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((dir / "mono.ttf").c_str(), 65534, 65534), 0);
    }
    auto copy = open_font(dir / "mono.ttf");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->shared_data()->is_mapped());
    // Empties the file after it was opened. Reading a mapping past the new end would kill the
    // process with SIGBUS, so the glyph rendered below shows that the bytes are held in memory.
    std::filesystem::resize_file(dir / "mono.ttf", 0);
    ScalerContext context;
    FontFace* face = context.face(*copy);
    ASSERT_NE(face, nullptr);
    GlyphImage image = face->render(face->glyph_for_char('a'), {.pixel_size = 14});
    EXPECT_FALSE(image.empty());
    EXPECT_NE(copy->key(), system->key());
}

TEST(FontFile, CollectionFacesByPostScriptName) {
    auto data = read_all(fixture_font("ZandTrio.ttc"));
    auto offsets = sfnt::face_offsets(bytes_of(data));
    ASSERT_TRUE(offsets);
    ASSERT_EQ(offsets->size(), 3u);
    // No name, or one that no face carries such as "ZandTrio-Oblique", opens face 0 and is not an
    // error.
    struct Case {
        std::optional<std::string> name;
        uint32_t face;
    } cases[] = {
        {std::nullopt, 0}, {"ZandTrio-Bold", 1}, {"ZandTrio-Italic", 2}, {"ZandTrio-Oblique", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        auto font = open_font(fixture_font("ZandTrio.ttc"), true, c.name);
        ASSERT_TRUE(font) << c.name.value_or("none");
        EXPECT_EQ(font->face_index(), c.face) << c.name.value_or("none");
        EXPECT_EQ(font->face_offset(), (*offsets)[c.face]);
        // Each face's zero is 100 units wider than the one before.
        ScalerContext context;
        FontFace* face = context.face(*font);
        ASSERT_NE(face, nullptr);
        // The advance of the zero identifies the face independently of its name: 500, 600 and 700
        // units for faces 0, 1 and 2.
        EXPECT_EQ(face->unscaled_advance(face->glyph_for_char('0')), 500.0f + 100.0f * float(c.face));
        const char* names[] = {"ZandTrio-Regular", "ZandTrio-Bold", "ZandTrio-Italic"};
        EXPECT_EQ(font->postscript_name(), names[c.face]);
    }
}

TEST(FontFile, VariationCoordinates) {
    std::vector<int16_t> expected = fixture_coords(); // weight 400, the bold instance
    ASSERT_EQ(expected.size(), 2u);
    auto var = fixture_font("ZandVar.ttf");
    // A named instance decides the coordinates whatever the flag says. Without one, the flag asks
    // for weight 400, and without the flag the list is empty, which leaves the font at its own
    // default. A static font has no axes, so its list is empty either way.
    struct Case {
        const char* what;
        std::filesystem::path path;
        std::optional<std::string> name;
        bool default_weight;
        std::vector<int16_t> coords;
    } cases[] = {
        {"bold instance", var, "ZandVar-Bold", false, {expected[1]}},
        {"bold instance, default weight", var, "ZandVar-Bold", true, {expected[1]}},
        {"default weight", var, std::nullopt, true, {expected[0]}},
        {"default instance", var, std::nullopt, false, {}},
        {"the face's own name is no instance", var, "ZandVar-Default", true, {expected[0]}},
        {"static", dejavu("DejaVuSansMono.ttf"), std::nullopt, true, {}},
        {"static, no default weight", dejavu("DejaVuSansMono.ttf"), std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        auto font = open_font(c.path, c.default_weight, c.name);
        ASSERT_TRUE(font) << c.what;
        EXPECT_EQ(font->coords(), c.coords) << c.what;
    }
    auto font = open_font(var);
    EXPECT_TRUE(has_weight_axis(font->data(), font->face_offset()));
    auto mono = open_font(dejavu("DejaVuSansMono.ttf"));
    EXPECT_FALSE(has_weight_axis(mono->data(), mono->face_offset()));
}

TEST(FontFile, GlyphDataDecidesWhichFacesOpen) {
    EXPECT_FALSE(open_font(fixture_font("ZandEbdt.ttf")));
    EXPECT_FALSE(open_font(fixture_font("ZandSvg.ttf")));
    EXPECT_TRUE(open_font(fixture_font("ZandSymbol.ttf")));
    // Stands after the fixture checks, so those run whether or not the emoji font is installed.
    ZAND_NEED_FONT(NOTO_EMOJI);
    EXPECT_TRUE(open_font(NOTO_EMOJI));
}

// The surrogate pair D83D DE00 decodes as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which is F0 9F
// 98 80 in UTF-8. A high surrogate followed by "A" gives the replacement character and keeps the
// "A".
TEST(FontFile, NameRecordsDecodeFromTheirEncodings) {
    // U+1F600 as a surrogate pair; Mac Roman 0x8A is ä.
    std::string utf16 = std::string("\x00Z\xD8\x3D\xDE\x00", 6);
    std::string mac = "Caf\x8A";
    // The Windows English record is preferred even when a Macintosh record comes before it in the
    // table. A record with another name id does not count as the family.
    struct Case {
        const char* what;
        std::vector<NameRecord> records;
        std::optional<std::string> family;
    } cases[] = {
        {"windows utf-16", {{3, 1, 0x409, 1, utf16}}, "Z\xF0\x9F\x98\x80"},
        {"mac roman", {{1, 0, 0, 1, mac}}, "Caf\xC3\xA4"},
        {"windows english first", {{1, 0, 0, 1, mac}, {3, 1, 0x409, 1, std::string("\x00W", 2)}}, "W"},
        {"lone surrogate",
         {{0, 3, 0, 1,
           std::string("\xD8\x00\x00"
                       "A",
                       4)}},
         "\xEF\xBF\xBD"
         "A"},
        {"other id only", {{3, 1, 0x409, 2, std::string("\x00W", 2)}}, std::nullopt},
        {"record past the table", {{3, 1, 0x409, 1, std::string("\x00W", 2)}}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string file = font_with_names(c.records);
        // Cutting one byte leaves the only record with a 2-byte string that ends one past the
        // file, so it must be ignored and not read.
        if (std::string_view(c.what) == "record past the table") file.resize(file.size() - 1);
        // Works on the raw bytes, since a file with nothing but a name table would not open as a
        // font.
        EXPECT_EQ(sfnt::name_text(bytes_of(file), 0, sfnt::NAME_FAMILY), c.family) << c.what;
    }
    auto sans = open_font(dejavu("DejaVuSans.ttf"));
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->family_name(), "DejaVu Sans");
    EXPECT_EQ(sans->postscript_name(), "DejaVuSans");
}

TEST(FontFile, FontSettingLoads) {
    TempDir dir;
    write_file(dir / "text.ttf", "just some text\n");
    // A link and not a copy: the index has to follow it, and the candidate checked at the end
    // carries the path of the link, not of its target.
    link_to(fixture_font("ZandTrio.ttc"), dir / "fonts" / "ZandTrio.ttc");
    FontIndex index({dir / "fonts"});
    // A folder or a missing path is NotFound, while a file that exists but holds no font is
    // Unusable. Family names are trimmed first, including the ideographic space U+3000.
    struct Case {
        FontSetting setting;
        FontSettingLoad load;
    } cases[] = {
        {{FontSetting::Kind::FontFile, dir.path().string()}, FontSettingLoad::NotFound},
        {{FontSetting::Kind::FontFile, (dir / "missing.ttf").string()}, FontSettingLoad::NotFound},
        {{FontSetting::Kind::FontFile, (dir / "text.ttf").string()}, FontSettingLoad::Unusable},
        {{FontSetting::Kind::FontFile, (dir / "fonts" / "ZandTrio.ttc").string()}, FontSettingLoad::Loads},
        {{FontSetting::Kind::FamilyName, "Zand Trio"}, FontSettingLoad::Loads},
        {{FontSetting::Kind::FamilyName, " \u3000Zand Trio\t "}, FontSettingLoad::Loads},
        {{FontSetting::Kind::FamilyName, "Zand Quartet"}, FontSettingLoad::NotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font_setting_loads(c.setting, index), c.load) << c.setting.text;
    // "zand-trio" matches the family "Zand Trio", so neither case nor the separator counts. The
    // result has no PostScript name.
    auto candidate = resolve_font_setting({FontSetting::Kind::FamilyName, "zand-trio"}, index);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(*candidate, (FontCandidate{dir / "fonts" / "ZandTrio.ttc", std::nullopt}));
}

// The XLSX reader: the ZIP container, the package's relationships, cell
// values, worksheets, and whole workbooks written by hand or by openpyxl.

#include "zand-preview/table/table_copy.h"
#include "zand-preview/table/xlsx_package.h"
#include "zand-preview/table/xlsx_values.h"
#include "zand-preview/table/xlsx_workbook.h"
#include "zand-preview/table/zip_archive.h"

#include "allocation_probe.h"
#include "image_fixtures.h"
#include "zand-platform/testing/mangle.h"
#include "zand-platform/testing/zip_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>

using namespace zand::preview;
using zand::preview::test::as_bytes;
using zand::test_support::write_zip;
using zand::test_support::ZipFileEntry;
using Rows = std::vector<std::vector<std::string>>;

namespace {

const char* const NS = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const std::string REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The type is only the last segment and is put behind REL, so {"rId1", "styles", "styles.xml"}
// gives a Type ending in "/relationships/styles". Values go in unescaped: a target holding & or a
// quote would break the XML.
std::string rels(const std::vector<std::tuple<std::string, std::string, std::string>>& list) {
    std::string s = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (auto& [id, type, target] : list)
        s += "<Relationship Id=\"" + id + "\" Type=\"" + REL + type + "\" Target=\"" + target + "\"/>";
    return s + "</Relationships>";
}

// One sheet for workbook_parts. `type` is the tail of the relationship type, so "chartsheet"
// changes how the workbook refers to the part while `data` stays as given.
struct Sheet {
    std::string name;
    std::string data; // the worksheet's XML
    // Left empty, no state attribute is written at all.
    std::string state = {};
    std::string type = "worksheet";
};

// A workbook of these sheets, shared strings and styles (either may be
// empty: no part then).
std::vector<ZipFileEntry> workbook_parts(const std::vector<Sheet>& sheets, const std::string& shared = "",
                                         const std::string& styles = "", const std::string& workbook_pr = "") {
    std::vector<ZipFileEntry> parts;
    // Must stay the first part: the Structure test removes the package relationships by erasing
    // parts.begin().
    parts.push_back({"_rels/.rels", rels({{"rId1", "officeDocument", "xl/workbook.xml"}})});
    std::string wb = std::string("<workbook ") + NS + ">" + workbook_pr + "<sheets>";
    std::vector<std::tuple<std::string, std::string, std::string>> wb_rels;
    for (size_t i = 0; i < sheets.size(); ++i) {
        // Ids start at rId10, so the first sheet has rId10, sheetId 1 and sheet1.xml. They differ
        // from rIdS and rIdY below, which matters because a repeated id replaces the earlier
        // relationship.
        std::string id = "rId" + std::to_string(i + 10);
        // An empty name leaves the attribute out instead of writing name="", which is how the
        // tests make an unnamed sheet.
        wb += "<sheet " + (sheets[i].name.empty() ? std::string() : "name=\"" + sheets[i].name + "\" ") + "sheetId=\"" +
              std::to_string(i + 1) + "\" r:id=\"" + id + "\"" + (sheets[i].state.empty() ? "" : " state=\"" + sheets[i].state + "\"") + "/>";
        wb_rels.push_back({id, sheets[i].type, "worksheets/sheet" + std::to_string(i + 1) + ".xml"});
        parts.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheets[i].data});
    }
    wb += "</sheets></workbook>";
    if (!shared.empty()) {
        // This target is absolute from the package root while the sheets and styles use paths
        // relative to xl/, so a workbook with shared strings goes through both forms of
        // resolve_part_path.
        wb_rels.push_back({"rIdS", "sharedStrings", "/xl/sharedStrings.xml"});
        parts.push_back({"xl/sharedStrings.xml", shared});
    }
    if (!styles.empty()) {
        wb_rels.push_back({"rIdY", "styles", "styles.xml"});
        parts.push_back({"xl/styles.xml", styles});
    }
    // The workbook and its relationships come after the parts they point to, so reading depends on
    // names and not on the order in the archive.
    parts.push_back({"xl/workbook.xml", wb});
    parts.push_back({"xl/_rels/workbook.xml.rels", rels(wb_rels)});
    return parts;
}

// `after` lands behind sheetData, where mergeCells belongs; a streaming reader meets it once the
// rows are done.
std::string worksheet(const std::string& rows, const std::string& after = "") {
    return std::string("<worksheet ") + NS + "><sheetData>" + rows + "</sheetData>" + after + "</worksheet>";
}

// The archive string is a temporary that is gone when this returns, so the tests also rely on the
// workbook holding no view into the bytes it was read from.
TableWorkbook read(const std::vector<ZipFileEntry>& parts) { return read_xlsx_workbook(as_bytes(write_zip(parts))); }

// Copies each row at its own length, so the expected tables are ragged: a row without cells is {}
// and nothing pads a short row to the sheet's width.
Rows rows_of(const TableSheet& sheet) {
    Rows rows(sheet.row_count());
    for (uint64_t r = 0; r < sheet.row_count(); ++r)
        for (uint64_t c = 0; c < sheet.row_length(r); ++c) rows[r].emplace_back(sheet.cell(r, c));
    return rows;
}

// Wraps the rows in a one-sheet workbook. A failed read records the error text and returns no
// rows, so the caller's comparison fails too instead of dereferencing an error.
Rows read_rows(const std::string& sheet_rows, const std::string& shared = "", const std::string& styles = "") {
    auto book = read(workbook_parts({{"S", worksheet(sheet_rows)}}, shared, styles));
    EXPECT_TRUE(book.has_value()) << (book ? "" : book.error());
    return book ? rows_of(book->front()) : Rows{};
}

// The "(read)" text keeps error() from being called on a workbook that loaded, and shows up in the
// failed comparison when an error was expected.
std::string failure(const TableWorkbook& book) { return book ? "(read)" : book.error(); }

} // namespace

TEST(ZipArchive, DirectoryAndEntries) {
    std::vector<ZipFileEntry> entries = {{"xl/workbook.xml", "<a/>"}, {"stored.txt", "plain", false}};
    std::string zip = write_zip(entries);
    auto dir = read_zip_directory(as_bytes(zip));
    ASSERT_TRUE(dir.has_value());
    ASSERT_EQ(dir->size(), 2u);
    // Method 8 is deflate, which the entries get unless their third field is false.
    EXPECT_EQ((*dir)[0].method, 8);
    // The lookup ignores case: the entry was written as "xl/workbook.xml".
    EXPECT_EQ(zip_read_entry(*dir, as_bytes(zip), "xl/Workbook.XML").value(), "<a/>");
    EXPECT_EQ(zip_read_entry(*dir, as_bytes(zip), "stored.txt").value(), "plain");
    // An absent entry is a success holding nothing, not an error, so callers can tell a missing
    // optional part from a damaged one.
    EXPECT_EQ(zip_read_entry(*dir, as_bytes(zip), "missing").value(), std::nullopt);

    // A comment of 65,535 bytes is within the search; more than that after
    // the end record hides it.
    EXPECT_TRUE(read_zip_directory(as_bytes(write_zip(entries, std::string(65535, 'c')))).has_value());
    // These bytes are appended outside the archive. The comment length in the end record is a
    // 16-bit field, so 65,535 is the furthest a genuine comment can push the record from the end
    // of the file.
    std::string hidden = write_zip(entries) + std::string(65536, 'c');
    EXPECT_EQ(read_zip_directory(as_bytes(hidden)).error(), "Not a valid xlsx file");
    // Two end records: the one nearest the end counts (here, no entries).
    std::string empty_end = write_zip({});
    auto twice = read_zip_directory(as_bytes(zip + empty_end));
    ASSERT_TRUE(twice.has_value());
    EXPECT_TRUE(twice->empty());
    std::string zip64 = empty_end;
    // An archive without entries is just the end record, so index 16 is that record's directory
    // offset. All four bytes at FF is the ZIP mark for a value kept in the zip64 records.
    zip64[16] = zip64[17] = zip64[18] = zip64[19] = char(0xFF);
    EXPECT_EQ(read_zip_directory(as_bytes(zip64)).error(), "Encrypted and zip64 xlsx files aren’t supported");
    // The fixed part of an end record takes 22 bytes, so 21 can't hold one.
    EXPECT_EQ(read_zip_directory(as_bytes(std::string(21, '\0'))).error(), "Not a valid xlsx file");
    // The last field is the entry's flag bits; bit 0 marks it as encrypted, and the directory
    // alone is enough to refuse the file.
    EXPECT_EQ(read_zip_directory(as_bytes(write_zip({{"e", "x", true, -1, 1}}))).error(),
              "Encrypted and zip64 xlsx files aren’t supported");

    // Sizes come from the directory: a stored entry is read by its
    // compressed size whatever it declares; a deflated one longer than it
    // declares is damaged; flag bit 3 changes nothing.
    std::string odd = write_zip({{"s", "stored", false, 99}, {"d", "longer than declared", true, 5}, {"f", "flagged", true, -1, 8}});
    auto odd_dir = read_zip_directory(as_bytes(odd)).value();
    EXPECT_EQ(zip_read_entry(odd_dir, as_bytes(odd), "s").value(), "stored");
    EXPECT_FALSE(zip_read_entry(odd_dir, as_bytes(odd), "d").has_value());
    EXPECT_EQ(zip_read_entry(odd_dir, as_bytes(odd), "f").value(), "flagged");
}

// A stored part is held to the same limit as a deflated one, whole or in
// chunks: one byte over is an error before any byte reaches the sink.
TEST(ZipArchive, StoredAndDeflatedPartsObeyTheLimit) {
    const std::string body(1000, 'x');
    std::string zip = write_zip({{"stored", body, false}, {"deflated", body, true}});
    auto dir = read_zip_directory(as_bytes(zip)).value();
    for (const char* name : {"stored", "deflated"}) {
        // The limit is inclusive: a 1,000-byte part passes at 1000 and fails at 999.
        EXPECT_EQ(zip_read_entry(dir, as_bytes(zip), name, 1000).value(), body) << name;
        EXPECT_FALSE(zip_read_entry(dir, as_bytes(zip), name, 999).has_value()) << name;
        uint64_t seen = 0;
        auto sink = [&](std::string_view chunk) -> zand::platform::ErrorOr<void> {
            seen += chunk.size();
            return {};
        };
        EXPECT_TRUE(zip_read_entry_chunks(dir, as_bytes(zip), name, 1000, sink).value()) << name;
        EXPECT_EQ(seen, 1000u) << name;
        // The counter still holds the 1,000 bytes of the successful read and has to start again
        // for the failing one.
        seen = 0;
        EXPECT_FALSE(zip_read_entry_chunks(dir, as_bytes(zip), name, 999, sink).has_value()) << name;
        // Bounds what the sink may have been given by the time the error comes back: never more
        // than the limit.
        EXPECT_LE(seen, 999u) << name;
    }
}

TEST(XlsxPackage, PartNamesAndXml) {
    struct Resolve {
        const char* base;
        const char* target;
        const char* expected;
    } resolves[] = {{"xl", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"}, {"xl", "/xl/styles.xml", "xl/styles.xml"},
                    {"xl", "../customXml/item1.xml", "customXml/item1.xml"}, {"xl", "./a//b", "xl/a/b"},
                    {"xl", "../../../x", "x"}, {"", "xl/workbook.xml", "xl/workbook.xml"}};
    // Parent steps beyond the package root are dropped, so "../../../x" from xl is "x"; "." and
    // empty segments vanish, and a leading slash ignores the base.
    for (const Resolve& r : resolves) EXPECT_EQ(resolve_part_path(r.base, r.target), r.expected) << r.target;
    EXPECT_EQ(relationships_part_path("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(relationships_part_path("workbook.xml"), "_rels/workbook.xml.rels");
    EXPECT_EQ(relationships_part_path("/workbook.xml"), "_rels/workbook.xml.rels");
    // The document is well formed, so it is the DOCTYPE that gets it refused. The second argument
    // is the part name that the message shows.
    EXPECT_EQ(read_xml_part("<!DOCTYPE a><a/>", "p").error(), "The workbook is damaged (p)");
    // UTF-16 with its byte order mark is refused. The length of 10 is given because the text
    // contains zero bytes, at which a plain C string would end.
    EXPECT_FALSE(read_xml_part(std::string("\xFF\xFE<\0a\0/\0>\0", 10), "p").has_value());
    // A UTF-8 byte order mark, by contrast, is skipped.
    EXPECT_TRUE(read_xml_part("\xEF\xBB\xBF<a/>", "p").has_value());
    auto doc = read_xml_part(rels({{"a", "x", "../t.xml"}, {"b", "y", "u.xml"}, {"a", "z", "v.xml"}}), "r").value();
    RelationshipMap map = read_relationships(doc, "xl/sub");
    // The id "a" appears twice and the later entry wins: its target is xl/sub/v.xml, not the
    // xl/t.xml that "../t.xml" would have given.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map["a"].target, "xl/sub/v.xml");
    EXPECT_EQ(map["b"].target, "xl/sub/u.xml");
    // The pair is row then column, both counted from zero, so C1 is {0, 2}. In "aa10" the letters
    // give 1 × 26 + 1 = 27, hence column 26, and lower case is accepted.
    EXPECT_EQ(parse_cell_reference("C1"), (std::pair<uint64_t, uint64_t>{0, 2}));
    EXPECT_EQ(parse_cell_reference("aa10"), (std::pair<uint64_t, uint64_t>{9, 26}));
    // Refused are dollar signs, row 0, a missing column or row, trailing text, a sign without
    // digits, and a column name whose value doesn't fit in 64 bits.
    for (const char* bad : {"$A$1", "A0", "1", "A", "A1x", "A+", "ZZZZZZZZZZZZZZZZ1"}) EXPECT_EQ(parse_cell_reference(bad), std::nullopt) << bad;
    // A plus sign before the row number is accepted.
    EXPECT_EQ(parse_cell_reference("A+5"), (std::pair<uint64_t, uint64_t>{4, 0}));
}

TEST(XlsxValues, NumberFormatsAndDates) {
    CustomNumberFormats none;
    // Formats a serial through the whole cell path, with a style list whose only entry is the
    // format being tried. std::to_string writes "-1.000000" for -1, so the "-1" expected below
    // shows that the parsed number is printed and not the raw text.
    auto date = [&](double serial, uint32_t id, bool date1904 = false) {
        std::string v = std::to_string(serial);
        return cell_value_text({std::nullopt, "0", v, std::nullopt}, {}, std::vector<CellFormat>{classify_number_format(id, none)}, date1904);
    };
    // Ids 14, 20, 21 and 22 are built-in formats (date, h:mm, h:mm:ss, date with time), so they
    // work with no custom formats given.
    EXPECT_EQ(date(45292, 14), "2024-01-01");
    EXPECT_EQ(date(45292.5, 22), "2024-01-01 12:00");
    // The fraction is the part of the day: 0.75 × 24 = 18 hours.
    EXPECT_EQ(date(0.75, 20), "18:00");
    EXPECT_EQ(date(0.75, 21), "18:00:00");
    // The 1900 date system counts a 29 February 1900 that never existed. Serial 60 is that day and
    // is shown as the 28th, the same as 59; 61 is then 1 March.
    EXPECT_EQ(date(60, 14), "1900-02-28");
    EXPECT_EQ(date(59, 14), "1900-02-28");
    EXPECT_EQ(date(61, 14), "1900-03-01");
    EXPECT_EQ(date(0, 14), "1899-12-31");
    // In the 1904 system, serial 0 is the first day itself.
    EXPECT_EQ(date(0, 14, true), "1904-01-01");
    EXPECT_EQ(date(2958465, 14), "9999-12-31");
    // Serials outside the calendar, below 0 or after 9999-12-31 (2958465), fall back to the plain
    // number.
    EXPECT_EQ(date(-1, 14), "-1");
    EXPECT_EQ(date(2958466, 14), "2958466");

    // The three flags are date, time and seconds, followed by the percent decimals. An m is a
    // minute beside h or s and a month otherwise, so "mm:ss" has no date while "mmm" has no time.
    // Letters in brackets or quotes don't count (the d of [Red]), and only the section before the
    // first semicolon decides, which makes "0;yyyy" a plain number.
    struct Code {
        const char* code;
        CellFormat expected;
    } codes[] = {
        {"yyyy-mm-dd", {CellFormatKind::DateTime, true, false, false, 0}},
        {"d/m/yy", {CellFormatKind::DateTime, true, false, false, 0}},
        {"h:mm AM/PM", {CellFormatKind::DateTime, false, true, false, 0}},
        {"[h]:mm:ss", {CellFormatKind::DateTime, false, true, true, 0}},
        {"mm:ss", {CellFormatKind::DateTime, false, true, true, 0}},
        {"mmm", {CellFormatKind::DateTime, true, false, false, 0}},
        {"0.00%", {CellFormatKind::Percent, false, false, false, 2}},
        {"0%", {CellFormatKind::Percent, false, false, false, 0}},
        {"0.%", {CellFormatKind::Percent, false, false, false, 0}},
        {"#,##0.00", {}}, {"0.00E+00", {}}, {"General", {}}, {"@", {}}, {"[Red]0.00", {}}, {"\"Total:\" 0", {}}, {"0;yyyy", {}},
    };
    for (const Code& c : codes) EXPECT_EQ(classify_format_code(c.code), c.expected) << c.code;
    // Built-in id 9 is a percent format; a workbook that defines the same id itself takes
    // precedence.
    EXPECT_EQ(classify_number_format(9, {{9, "yyyy"}}).kind, CellFormatKind::DateTime);

    EXPECT_EQ(format_percent(0.123456, 2), "12.35%");
    EXPECT_EQ(format_percent(1, 2), "100.00%");
    EXPECT_EQ(format_percent(-0.005, 1), "-0.5%");
    EXPECT_EQ(format_percent(0.5, 0), "50%");
    // A code of 100,000 zeros: clamped to 65,535 digits, and no stop.
    std::string zeros = "0." + std::string(100000, '0') + "%";
    CellFormat many = classify_format_code(zeros);
    // The classification keeps the full count; the clamp is applied in format_percent. The shown
    // text is therefore "25.", 65,535 digits and "%".
    EXPECT_EQ(many.decimals, 100000u);
    std::string shown = format_percent(0.25, many.decimals);
    EXPECT_EQ(shown.size(), 3 + 65535 + 1u);
    EXPECT_EQ(shown.substr(0, 5), "25.00");

    // Plain numbers never switch to an exponent: 1e21 is written out in full. Noise in the last
    // digits is rounded away, so 0.1 + 0.2 shows as 0.3 and 1e-16 as 0, yet the sign survives as
    // "-0".
    struct General {
        double value;
        const char* text;
    } generals[] = {{123.456, "123.456"}, {1e-16, "0"}, {-1e-16, "-0"}, {2.5e20, "250000000000000000000"}, {0.1 + 0.2, "0.3"},
                    {1.0, "1"}, {1e21, "1000000000000000000000"}, {-0.0, "-0"}, {std::nan(""), "NaN"}, {-INFINITY, "-inf"}};
    for (const General& g : generals) EXPECT_EQ(format_general_number(g.value), g.text) << g.value;
}

TEST(XlsxValues, CellTypesAndStrings) {
    TableBudget budget;
    SharedStrings strings;
    // Strings are added against a budget and the push can be refused, so its result is checked
    // before the cells rely on index 0.
    ASSERT_TRUE(strings.push_back("zero", budget));
    auto text = [&](std::optional<std::string_view> t, std::string_view v) {
        return cell_value_text({t, std::nullopt, v, std::nullopt}, strings, {}, false);
    };
    // Booleans, string indexes and numbers are read with the spaces around them ignored; "str"
    // text below keeps its spaces.
    EXPECT_EQ(text("b", " 1 "), "TRUE");
    EXPECT_EQ(text("b", "0"), "FALSE");
    // A value that doesn't fit its type is shown as it stands, as "abc" is for a number below.
    EXPECT_EQ(text("b", "yes"), "yes");
    EXPECT_EQ(text("s", " 0 "), "zero");
    // A string index that is out of range or no number gives an empty cell and not the raw index,
    // which would look like data.
    EXPECT_EQ(text("s", "1"), "");
    EXPECT_EQ(text("s", "x"), "");
    EXPECT_EQ(text("e", "#DIV/0!"), "#DIV/0!");
    EXPECT_EQ(text("str", " f "), " f ");
    EXPECT_EQ(text(std::nullopt, " 1E3 "), "1000");
    EXPECT_EQ(text("n", "+2"), "2");
    EXPECT_EQ(text("n", "abc"), "abc");
    EXPECT_EQ(text(std::nullopt, "INF"), "inf");
    // An inline string takes its text from the last field; the value field is ignored.
    EXPECT_EQ(cell_value_text({"inlineStr", std::nullopt, "", "in"}, strings, {}, false), "in");

    auto doc = read_xml_part("<sst><si><t>plain</t></si><x/><si><r><t>ri</t></r><r><t xml:space=\"preserve\">ch </t></r>"
                             "<rPh><t>ruby</t></rPh></si><si><t>a<!--c-->b</t></si></sst>",
                             "s")
                   .value();
    SharedStrings read = read_shared_strings(doc, budget);
    // The <x/> between the items takes no index. Counting it would shift every string after it,
    // and cells refer to strings by position.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read.at(0), "plain");
    // The runs "ri" and "ch " are joined with the preserved space kept; the phonetic text in rPh
    // is left out.
    EXPECT_EQ(read.at(1), "rich ");
    // Text of a <t> ends at the first node that isn't text, here the comment, so the "b" is not
    // included.
    EXPECT_EQ(read.at(2), "a");
}

TEST(XlsxValues, StreamedStringsEqualTheTreeReading) {
    // Random string items; the collector fed the push events of each item
    // must give what the tree reading gives.
    std::mt19937 rng(41);
    // Besides plain text and runs, the fragments hold what could make the two readings differ:
    // nested <t>, CDATA, comments and processing instructions inside text, phonetic runs, unknown
    // elements and loose text.
    const char* bits[] = {"<t>x</t>", "<t>é&amp;</t>", "<r><t>r</t></r>", "<rPh><t>no</t></rPh>", "<t><![CDATA[c]]>d</t>",
                          "<t><!--k-->late</t>", "<t><u>in</u>after</t>", "<t>a<?p i?>b</t>", "<t/>", "<x>skip</x>", "text",
                          "<t><t>n</t>o</t>", "<rPh><r><t>deep</t></r></rPh>"};
    for (int round = 0; round < 200; ++round) {
        std::string item = "<si>";
        // Zero to five fragments per item, so an empty <si> occurs as well.
        for (int k = int(rng() % 6); k > 0; --k) item += bits[rng() % std::size(bits)];
        item += "</si>";
        auto doc = zand::platform::XmlDocument::parse(item).value();
        std::string expected = xlsx_shared_string(doc.root());
        // Passes parser events to the collector the way a reader positioned inside an <si> would.
        // The collector has no notion of the item itself, so depth is used to hold back the tags
        // of the <si>.
        struct Feed : zand::platform::XmlHandler {
            XlsxStringCollector c;
            int depth = 0;
            void start_element(std::string_view, std::string_view l, std::span<const zand::platform::XmlAttribute>) override {
                // Depth is 0 only for the <si> itself; its children arrive at 1 or deeper and are
                // passed on.
                if (depth++ > 0) c.start_element(l);
            }
            void end_element(std::string_view, std::string_view) override {
                // Mirrors start_element: closing <si> brings depth back to 0 and is held back, so
                // the collector sees balanced starts and ends.
                if (--depth > 0) c.end_element();
            }
            void text(std::string_view p) override { c.text(p); }
            // Comments and processing instructions must be reported although they carry no text,
            // since they end the text of a <t>.
            void comment(std::string_view) override { c.other(); }
            void processing_instruction(std::string_view, std::string_view) override { c.other(); }
        } feed;
        zand::platform::XmlPushParser parser(feed);
        // Pieces of three bytes split tags, the &amp; entity and at times the two bytes of é, so
        // text may reach the collector in several calls.
        for (size_t at = 0; at < item.size(); at += 3) ASSERT_TRUE(parser.feed(std::string_view(item).substr(at, 3)));
        ASSERT_TRUE(parser.finish());
        EXPECT_EQ(feed.c.result(), expected) << item;
    }
}

TEST(XlsxWorkbook, Structure) {
    std::string one = worksheet("<row><c t=\"inlineStr\"><is><t>one</t></is></c></row>");
    // No package relationships: the default workbook part is read.
    auto parts = workbook_parts({{"A", one}});
    parts.erase(parts.begin());
    EXPECT_EQ(read(parts)->front().name(), "A");
    auto no_workbook = parts;
    // This copy has already lost its package relationships, so the default path is tried and finds
    // nothing. That is reported as not being an xlsx file rather than as damage.
    std::erase_if(no_workbook, [](const ZipFileEntry& e) { return e.name == "xl/workbook.xml"; });
    EXPECT_EQ(failure(read(no_workbook)), "Not a valid xlsx file");
    EXPECT_EQ(failure(read_xlsx_workbook(as_bytes(write_zip({})))), "Not a valid xlsx file");

    // Hidden sheets are left out, and a workbook left with none is an error instead of an empty
    // list, so a loaded book has a front().
    EXPECT_EQ(failure(read(workbook_parts({{"H", one, "hidden"}, {"V", one, "veryHidden"}}))), "The workbook has no sheets to show");
    // The part holds ordinary worksheet XML, so it is the relationship type alone that excludes
    // it.
    EXPECT_EQ(failure(read(workbook_parts({{"C", one, "", "chartsheet"}}))), "The workbook has no sheets to show");
    // Workbook order and unnamed sheets.
    auto book = read(workbook_parts({{"Second", one}, {"", one}, {"Hid", one, "hidden"}}));
    ASSERT_TRUE(book.has_value());
    ASSERT_EQ(book->size(), 2u);
    EXPECT_EQ((*book)[0].name(), "Second");
    EXPECT_EQ((*book)[1].name(), "");

    // Damaged parts name themselves; a malformed tail of a streamed
    // worksheet is damage too.
    auto cut = workbook_parts({{"A", one + "<unclosed>"}});
    // The extra tag follows the closing </worksheet>, when all cells have been read, so the reader
    // has to parse on to the end of the part before it reports success.
    EXPECT_EQ(failure(read(cut)), "The workbook is damaged (xl/worksheets/sheet1.xml)");
    auto bad_utf8 = workbook_parts({{"A", worksheet("<row><c t=\"str\"><v>\xC3</v></c></row>")}});
    // C3 starts a two-byte UTF-8 sequence and the next byte is "<", so the text is invalid.
    EXPECT_EQ(failure(read(bad_utf8)), "The workbook is damaged (xl/worksheets/sheet1.xml)");
    auto bad_shared = workbook_parts({{"A", one}}, "<sst><si>");
    // The only cell is an inline string and uses no shared one; a damaged string table still fails
    // the whole workbook. The same holds for the styles below.
    EXPECT_EQ(failure(read(bad_shared)), "The workbook is damaged (xl/sharedStrings.xml)");
    auto bad_styles = workbook_parts({{"A", one}}, "", "<styleSheet>");
    EXPECT_EQ(failure(read(bad_styles)), "The workbook is damaged (xl/styles.xml)");
}

TEST(XlsxWorkbook, RowsCellsAndMerges) {
    std::string shared = "<sst><si><t>s0</t></si><si><t>s1</t></si></sst>";
    // A cell's s attribute is an index into cellXfs, not a format id: 0 is general, 1 the built-in
    // date, 2 the custom "0.0%".
    std::string styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0%\"/></numFmts>"
                         "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    // Rows and cells without r follow the previous one. The first two become rows 1 and 2, r="5"
    // leaves 3 and 4 empty, and the cell after C5 lands in column D, where 0.5 with style 2 shows
    // as 50.0%.
    EXPECT_EQ(read_rows("<row><c><v>1</v></c></row><row><c t=\"s\"><v>1</v></c></row><row r=\"5\"><c r=\"C5\" s=\"1\"><v>45292</v></c>"
                        "<c s=\"2\"><v>0.5</v></c></row>",
                        shared, styles),
              (Rows{{"1"}, {"s1"}, {}, {}, {"", "", "2024-01-01", "50.0%"}}));
    // Same r twice: the later row; lower-case references; an empty value
    // keeps an earlier one.
    EXPECT_EQ(read_rows("<row r=\"1\"><c><v>old</v></c></row><row r=\"1\"><c r=\"b1\" t=\"str\"><v>new</v></c>"
                        "<c r=\"B1\" t=\"s\"><v>9</v></c></row>"),
              (Rows{{"", "new"}}));

    // ALL is column 676 + 12 × 26 + 12 = 1000, the last one kept, and ALM is the first beyond it.
    std::string last_cells = "<row><c r=\"ALL1\" t=\"str\"><v>kept</v></c><c r=\"ALM1\" t=\"str\"><v>gone</v></c></row>";
    auto wide = read(workbook_parts({{"W", worksheet(last_cells)}}));
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->front().row_length(0), 1000u);
    EXPECT_EQ(wide->front().cell(0, 999), "kept");
    // Dropping a cell past the last column marks the sheet as truncated, so the loss can be told
    // to the user.
    EXPECT_TRUE(wide->front().truncated());
    auto tall = read(workbook_parts({{"T", worksheet("<row><c t=\"str\"><v>a</v></c></row><row r=\"100001\"><c><v>1</v></c></row>"
                                                     "<row r=\"3\"><c><v>2</v></c></row>")}}));
    // Row 3 comes after row 100001 in the XML and is missing too: the first row past the limit
    // ends the reading, even if later rows would fit.
    EXPECT_EQ(rows_of(tall->front()), (Rows{{"a"}}));
    EXPECT_TRUE(tall->front().truncated());

    auto merged = read(workbook_parts({{"M", worksheet("<row><c t=\"str\"><v>top</v></c></row><row><c><v>1</v></c></row>",
                                                       "<mergeCells><mergeCell ref=\"A1:C3\"/><mergeCell ref=\"A5:B6\"/>"
                                                       "<mergeCell ref=\"B2\"/><mergeCell ref=\"D2:C1\"/></mergeCells>")}}));
    ASSERT_TRUE(merged.has_value());
    const TableSheet& m = merged->front();
    // Ranges are first row, first column, last row, last column. A1:C3 is cut to the two rows that
    // exist, A5:B6 lies below them and is dropped, B2 is a single cell and no merge, and D2:C1 has
    // its corners put in order.
    EXPECT_EQ(std::vector<CellRange>(m.merges().begin(), m.merges().end()),
              (std::vector<CellRange>{{0, 0, 1, 2}, {0, 2, 1, 3}}));
    // The cells fill only column A; the width of 4 comes from the merge that reaches D.
    EXPECT_EQ(m.columns(), 4u);
    // Copying: one cell of a merge grows to it and copies its top-left text.
    CellRange grown = expand_selection_to_merges(m.merges(), {1, 1, 1, 1});
    // Growth repeats until nothing more is touched: B2 grows to A1:C2, which shares column C with
    // the merge C1:D2, so the result is A1:D2.
    EXPECT_EQ(grown, (CellRange{0, 0, 1, 3}));
    // A2 holds "1" but is covered by the merge, so it isn't copied, and no tabs or line breaks
    // stand in for covered cells.
    EXPECT_EQ(table_selection_to_tsv(m, m.merges()[0]), "top");
}

TEST(XlsxWorkbook, CellLimitStopsTheStressWorkbook) {
    // 100,000 rows, each with one cell in column ALL: a thousand cells a row
    // would be 100 million; the workbook stops at 20 million.
    std::string rows;
    rows.reserve(100000 * 48);
    for (int r = 1; r <= 100000; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"ALL" + std::to_string(r) + "\"><v>1</v></c></row>";
    std::string zip = write_zip(workbook_parts({{"S", worksheet(rows)}}));
    // Set up after the archive is built, so that the reading is what it measures.
    zand::preview::test::AllocationProbe probe;
    auto book = read_xlsx_workbook(as_bytes(zip));
    ASSERT_TRUE(book.has_value());
    const TableSheet& s = book->front();
    EXPECT_TRUE(s.truncated());
    // Empty cells before ALL count towards the limit: at 1,000 a row, 20 million are used up after
    // 20,000 rows, so index 19999 is the last row.
    EXPECT_EQ(s.row_count(), MAX_WORKBOOK_CELLS / 1000);
    EXPECT_EQ(s.cell(19999, 999), "1");
    // 100 MiB over 20 million cells is about 5 bytes each, which rules out a string object for
    // each empty cell.
    EXPECT_LT(s.memory_bytes(), size_t(100) << 20);
    EXPECT_LT(probe.largest(), size_t(128) << 20);
}

TEST(XlsxWorkbook, OpenpyxlWorkbookReadsBackAsWritten) {
    // The test depends on the system's Python and is skipped where that or the module is absent.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs python3-openpyxl";
    zand::test_support::TempDir dir;
    std::string script = R"(import datetime, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["name", "count", "when"])
ws.append(["é 中", 42, datetime.date(2024, 1, 1)])
ws.append(["half", 0.5, None])
ws["A5"] = "merged"
ws.merge_cells("A5:B6")
hidden = wb.create_sheet("Secret")
hidden["A1"] = "no"
hidden.sheet_state = "hidden"
other = wb.create_sheet("Other")
other["B2"] = True
wb.save(sys.argv[1])
)";
    zand::preview::test::write_bytes(dir / "make.py", script);
    ASSERT_TRUE(zand::preview::test::run_quietly("/usr/bin/python3 " + (dir / "make.py").string() + " " + (dir / "w.xlsx").string()));
    auto book = load_xlsx_table(dir / "w.xlsx");
    ASSERT_TRUE(book.has_value()) << book.error();
    // "Secret" is hidden, so two of the three sheets remain.
    ASSERT_EQ(book->size(), 2u);
    EXPECT_EQ((*book)[0].name(), "Data");
    // The None in the third row leaves no cell behind, so that row has two. Row 4 was never
    // written and comes back empty, because "merged" was put straight into A5.
    EXPECT_EQ(rows_of((*book)[0]), (Rows{{"name", "count", "when"}, {"é 中", "42", "2024-01-01"}, {"half", "0.5"}, {}, {"merged"}}));
    // A5:B6 comes back without its second row: row 5 is the last with a value, and merges are cut
    // to the rows of the sheet.
    EXPECT_EQ(std::vector<CellRange>((*book)[0].merges().begin(), (*book)[0].merges().end()), (std::vector<CellRange>{{4, 0, 4, 1}}));
    EXPECT_EQ((*book)[1].name(), "Other");
    EXPECT_EQ(rows_of((*book)[1]), (Rows{{}, {"", "TRUE"}}));
}

TEST(XlsxWorkbook, LoadingChecksTheFileSize) {
    zand::test_support::TempDir dir;
    // ftruncate sets the length without writing data, so files at the size limit are quick to
    // make; their content reads as zeros. A failed open shows up here as well, since ftruncate
    // then fails on the bad descriptor.
    auto sparse = [&](const char* name, off_t size) {
        int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    };
    sparse("exact.xlsx", off_t(MAX_XLSX_FILE_BYTES));
    sparse("over.xlsx", off_t(MAX_XLSX_FILE_BYTES + 1));
    // Read, then not a workbook; one byte more is not read at all.
    EXPECT_EQ(failure(load_xlsx_table(dir / "exact.xlsx")), "Not a valid xlsx file");
    EXPECT_EQ(failure(load_xlsx_table(dir / "over.xlsx")), "The file is too large");
    EXPECT_EQ(failure(load_xlsx_table(dir / "missing.xlsx")), "No such file or directory");
}

TEST(XlsxWorkbook, MangledWorkbooks) {
    std::string shared = "<sst><si><t>s0</t></si><si><r><t>r</t></r></si></sst>";
    std::string styles = "<styleSheet><cellXfs><xf numFmtId=\"14\"/><xf numFmtId=\"10\"/></cellXfs></styleSheet>";
    // The sheet mixes a shared string, a date, a percentage, an inline string and a merge, so that
    // damage can reach each of those paths.
    std::string sheet = worksheet("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c><c s=\"0\"><v>45000</v></c><c s=\"1\"><v>0.25</v></c></row>"
                                  "<row><c t=\"inlineStr\"><is><t>i</t></is></c></row>",
                                  "<mergeCells><mergeCell ref=\"A1:B2\"/></mergeCells>");
    std::vector<std::string> samples = {write_zip(workbook_parts({{"A", sheet}}, shared, styles)),
                                        write_zip(workbook_parts({{"A", sheet}}, shared, styles), "", 0)};
    std::mt19937 rng(99);
    for (int i = 0; i < 1500; ++i) {
        // The seed is fixed, so a failing round comes up again on the next run; the two samples
        // take turns.
        std::string bad = zand::test_support::mangle(samples[i % 2], rng);
        auto book = read_xlsx_workbook(as_bytes(bad));
        // Either outcome is allowed for damaged input. An error must carry a text, and a workbook
        // that still loads must keep within the table limits.
        if (!book) {
            EXPECT_FALSE(book.error().empty());
            continue;
        }
        for (const TableSheet& s : *book) {
            EXPECT_LE(s.row_count(), MAX_TABLE_ROWS);
            EXPECT_LE(s.columns(), MAX_TABLE_COLUMNS);
        }
    }
}

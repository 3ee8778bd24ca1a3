// make-inputs KIND ... OUT: the generated inputs of the image and table
// benchmarks.
//   png W H plain|interlaced OUT   a smooth picture with some transparency
//   xlsx ROWS COLUMNS OUT          numbers and shared strings, one sheet
//   stress-xlsx OUT                100,000 rows with one cell in column ALL
//   csv BYTES OUT                  quoted and plain fields
//   xml BYTES OUT                  elements, attributes, text and CDATA

#include "zand-platform/testing/zip_writer.h"
#include "zand-preview/tests/image_fixtures.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace {

// Binary mode writes the bytes unchanged, which the zip data and the CSV's "\r\n" line ends need.
// An existing file is truncated. The stream is a temporary, so the file is flushed and closed by
// the end of the statement.
void write(const char* path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Both arguments are pasted into their parts unescaped, so callers must pass finished, well-formed
// XML: whole row elements for the sheet and si elements for the strings. The parts refer to one
// another by name: the sheet's r:id "rId1" must match an Id in workbook.xml.rels, whose targets
// are relative to xl/.
std::string workbook(const std::string& sheet_rows, const std::string& shared) {
    using zand::test_support::ZipFileEntry;
    // Ends in a slash so that relationship names such as "worksheet" can be appended. The
    // workbook's xmlns:r declaration needs the same address without that slash, hence the substr.
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string type = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    // The content types are not read by the preview, but other readers need them.
    std::vector<ZipFileEntry> parts = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + type + "sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + type + "worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + type + "sharedStrings+xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + rel.substr(0, rel.size() - 1) +
                                "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                       "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                       "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + sheet_rows + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<sst " + ns + ">" + shared + "</sst>"},
    };
    return zand::test_support::write_zip(parts);
}

// Takes a zero-based column and builds the letters from the last to the first. The digits run from
// A = 1 to Z = 26 with no zero, so 1 is subtracted before each remainder and division: 25 gives
// "Z", 26 gives "AA" and 999 gives "ALL".
std::string column_name(unsigned c) {
    std::string s;
    for (++c; c; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

} // namespace

int main(int argc, char** argv) {
    // Without arguments the kind is empty, matches no branch and ends at the usage text.
    std::string kind = argc > 1 ? argv[1] : "";
    // The fixed seed makes repeated runs of one build with the same arguments produce the same
    // data. An added or removed draw shifts the values after it.
    std::mt19937 rng(1);
    if (kind == "png" && argc == 6) {
        zand::preview::test::PngSpec spec{uint32_t(std::stoul(argv[2])), uint32_t(std::stoul(argv[3])),
                                          std::strcmp(argv[4], "interlaced") == 0};
        spec.compression = 6;
        return zand::preview::test::write_png(argv[5], spec) ? 0 : 1;
    }
    if (kind == "xlsx" && argc == 5) {
        unsigned rows = unsigned(std::stoul(argv[2])), columns = unsigned(std::stoul(argv[3]));
        std::string shared, data;
        // String i is "label i", so the indices run from 0 to 999. The cells below draw theirs
        // with rng() % 1000, and the two limits must change together.
        for (int i = 0; i < 1000; ++i) shared += "<si><t>label " + std::to_string(i) + "</t></si>";
        // Rows count from 1 as cell references do, while columns count from 0 as column_name
        // expects: the first cell is A1.
        for (unsigned r = 1; r <= rows; ++r) {
            data += "<row r=\"" + std::to_string(r) + "\">";
            for (unsigned c = 0; c < columns; ++c) {
                std::string ref = column_name(c) + std::to_string(r);
                if (c % 4 == 0)
                    data += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(rng() % 1000) + "</v></c>";
                else
                    data += "<c r=\"" + ref + "\"><v>" + std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100) + "</v></c>";
            }
            data += "</row>";
        }
        write(argv[4], workbook(data, shared));
        return 0;
    }
    if (kind == "stress-xlsx" && argc == 3) {
        std::string data;
        // ALL is the 1000th column, so the sheet spans 100 million positions with only 100,000
        // cells filled.
        for (int r = 1; r <= 100000; ++r)
            data += "<row r=\"" + std::to_string(r) + "\"><c r=\"ALL" + std::to_string(r) + "\"><v>1</v></c></row>";
        // No cell has t="s", so the shared string table can stay empty.
        write(argv[2], workbook(data, ""));
        return 0;
    }
    if (kind == "csv" && argc == 4) {
        size_t bytes = std::stoul(argv[2]);
        std::string out;
        out.reserve(bytes + 256);
        // The size is tested between rows, so the last row is complete and the file may run
        // somewhat past the requested bytes.
        while (out.size() < bytes) {
            for (int c = 0; c < 12; ++c) {
                if (c) out += ',';
                switch (rng() % 4) {
                // Reads back as: quoted, with "marks". The comma inside requires the outer quotes,
                // and the inner quotes are doubled to escape them.
                case 0: out += "\"quoted, with \"\"marks\"\"\""; break;
                case 1: out += std::to_string(rng() % 1000000); break;
                case 2: out += "plain text " + std::to_string(rng() % 100); break;
                // About one field in four stays empty; its comma is already written, so the row
                // still has 12 fields.
                default: break;
                }
            }
            out += "\r\n";
        }
        write(argv[3], out);
        return 0;
    }
    if (kind == "xml" && argc == 4) {
        size_t bytes = std::stoul(argv[2]);
        // The root declares the prefix x, which the x:kind attribute of each item needs.
        std::string out = "<?xml version=\"1.0\"?>\n<doc xmlns=\"urn:bench\" xmlns:x=\"urn:x\">\n";
        out.reserve(bytes + 256);
        while (out.size() < bytes) {
            // The <b> inside CDATA is plain text rather than an element, and more text follows it
            // in the same value.
            out += "  <item id=\"" + std::to_string(rng() % 100000) + "\" x:kind=\"k" + std::to_string(rng() % 10) +
                   "\">\n    <name>Some name &amp; more " + std::to_string(rng()) +
                   "</name>\n    <value><![CDATA[a <b> c]]> tail</value>\n    <!-- note -->\n  </item>\n";
        }
        // Added after the size test, so the document is closed even when the requested size leaves
        // no room for an item.
        out += "</doc>\n";
        write(argv[3], out);
        return 0;
    }
    // Reached by an unknown kind and also by a known one with the wrong number of arguments.
    std::fprintf(stderr, "usage: make-inputs png W H plain|interlaced OUT | xlsx ROWS COLUMNS OUT | stress-xlsx OUT | csv BYTES OUT | xml BYTES OUT\n");
    return 2;
}

#pragma once
// The package layer of a workbook: parts parsed as XML, relationship maps,
// and part names resolved from relationship targets. Elements are matched by
// local name in any namespace; attributes by name among those without a
// namespace prefix.

#include "zand-platform/xml/xml.h"

#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace zand::preview {

struct Relationship {
    std::string type;
    std::string target; // a resolved part name
};
using RelationshipMap = std::map<std::string, Relationship, std::less<>>;

// preview-table-damaged for the part.
std::string damaged_part_message(std::string_view part);

// A part's bytes as XML (UTF-8 only, a byte-order mark dropped), or the text
// of preview-table-damaged for `name`.
std::expected<platform::XmlDocument, std::string> read_xml_part(std::string_view bytes, std::string_view name);

// xl/workbook.xml gives xl/_rels/workbook.xml.rels.
std::string relationships_part_path(std::string_view part);
// A target against the folder of the part that names it; "/" starts at the
// package root, "." and empty segments are skipped, ".." goes up (never past
// the root). Not percent-decoded.
std::string resolve_part_path(std::string_view base_folder, std::string_view target);
RelationshipMap read_relationships(const platform::XmlDocument& part, std::string_view folder);

// The first element below `node` (in document order) with this local name.
platform::XmlNode first_element_named(platform::XmlNode node, std::string_view local_name);
// The character data of the node's first child when that child is text.
std::string_view element_text(platform::XmlNode node);

// An unsigned decimal with an optional '+' and nothing else, within T.
template <class T> std::optional<T> parse_unsigned_decimal(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    T value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        T digit = T(c - '0');
        if (value > (T(~T(0)) - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace zand::preview

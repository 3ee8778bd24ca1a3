/*
 * Finds and reads the XML parts of a workbook package. Bytes are checked and parsed into a
 * document, a part's path gives the path of its relationships part, and that part's entries become
 * a map from Id to a resolved target. Two small helpers then look up elements and their text.
 * Failures to read a part come back as a message naming it, while incomplete relationship entries
 * are skipped.
 */
#include "zand-preview/table/xlsx_package.h"

#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

#include <vector>

namespace zand::preview {

using platform::XmlNode;

std::string damaged_part_message(std::string_view part) {
    i18n::MessageArgs args;
    args.set("part", part);
    return i18n::format_message_current("preview-table-damaged", args);
}

std::expected<platform::XmlDocument, std::string> read_xml_part(std::string_view bytes, std::string_view name) {
    if (!platform::utf8_is_valid(bytes)) return std::unexpected(damaged_part_message(name));
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    auto doc = platform::XmlDocument::parse(bytes);
    if (!doc) return std::unexpected(damaged_part_message(name));
    return std::move(*doc);
}

std::string relationships_part_path(std::string_view part) {
    size_t slash = part.rfind('/');
    // A part at the root has no folder to keep, so "/a.xml" and "a.xml" both give
    // "_rels/a.xml.rels".
    if (slash != std::string_view::npos && slash > 0)
        return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
    std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return "_rels/" + std::string(file) + ".rels";
}

std::string resolve_part_path(std::string_view base_folder, std::string_view target) {
    std::vector<std::string_view> segments;
    auto each_segment = [](std::string_view path, auto&& f) {
        while (true) {
            size_t slash = path.find('/');
            // Without a slash the length is npos, which takes the whole rest as the last segment.
            f(path.substr(0, slash));
            if (slash == std::string_view::npos) break;
            path.remove_prefix(slash + 1);
        }
    };
    // Base "xl/worksheets" with target "../drawings/a.xml" drops "worksheets" and gives
    // "xl/drawings/a.xml"; a target starting with "/" leaves the base out.
    if (!target.starts_with('/'))
        each_segment(base_folder, [&](std::string_view s) {
            if (!s.empty()) segments.push_back(s);
        });
    each_segment(target, [&](std::string_view s) {
        if (s.empty() || s == ".") return;
        if (s == "..") {
            if (!segments.empty()) segments.pop_back();
            return;
        }
        segments.push_back(s);
    });
    std::string out;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i) out += '/';
        out += segments[i];
    }
    return out;
}

RelationshipMap read_relationships(const platform::XmlDocument& part, std::string_view folder) {
    RelationshipMap map;
    for (XmlNode n : part.document_node().descendants()) {
        if (!n.is_element() || n.local_name() != "Relationship") continue;
        auto id = n.attribute("Id");
        auto target = n.attribute("Target");
        if (!id || !target) continue;
        // A repeated Id overwrites the earlier entry, and a missing Type is kept as an empty
        // string.
        map[std::string(*id)] = Relationship{std::string(n.attribute("Type").value_or("")), resolve_part_path(folder, *target)};
    }
    return map;
}

XmlNode first_element_named(XmlNode node, std::string_view local_name) {
    for (XmlNode n : node.descendants())
        if (n.is_element() && n.local_name() == local_name) return n;
    // The null node tests as false, which callers use to detect that nothing matched.
    return {};
}

std::string_view element_text(XmlNode node) {
    XmlNode first = node.first_child();
    return first && first.kind() == platform::XmlNodeKind::Text ? first.text() : std::string_view();
}

} // namespace zand::preview

// The XML layer: the tree's shape, the refused constructs with their
// positions, and the push mode against the tree.

#include "zand-platform/xml/xml.h"

#include "zand-platform/testing/mangle.h"
#include "zand-platform/testing/stack_runner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace zand::platform;

namespace {

XmlDocument parse_ok(std::string_view text) {
    auto doc = XmlDocument::parse(text);
    EXPECT_TRUE(doc.has_value()) << text << ": " << (doc ? "" : doc.error().description);
    if (!doc) std::abort();
    return std::move(*doc);
}

// A flat trace of the tree: "<uri|name a=v>", "'text'", "</>", comments and
// instructions, which the push mode must reproduce event for event.
void trace_tree(XmlNode node, std::string& out) {
    // Iterative, like the tree itself: documents in these tests can be deep.
    std::vector<XmlNode> pending{node};
    std::vector<XmlNode> closers;
    for (XmlNode n : node.descendants()) {
        while (!closers.empty() && n.parent() != closers.back()) {
            out += "</>";
            closers.pop_back();
        }
        switch (n.kind()) {
        case XmlNodeKind::Element:
            out += "<" + std::string(n.namespace_uri()) + "|" + std::string(n.local_name());
            for (XmlAttribute a : n.attributes())
                out += " " + std::string(a.namespace_uri) + "|" + std::string(a.local_name) + "=" + std::string(a.value);
            out += ">";
            closers.push_back(n);
            break;
        case XmlNodeKind::Text: out += "'" + std::string(n.text()) + "'"; break;
        case XmlNodeKind::Comment: out += "#" + std::string(n.text()); break;
        case XmlNodeKind::ProcessingInstruction: out += "?" + std::string(n.local_name()) + " " + std::string(n.text()); break;
        case XmlNodeKind::Document: break;
        }
    }
    while (!closers.empty()) {
        out += "</>";
        closers.pop_back();
    }
}

struct TraceHandler : XmlHandler {
    std::string out;
    bool in_text = false;
    void close_text() {
        if (in_text) out += "'";
        in_text = false;
    }
    void start_element(std::string_view uri, std::string_view local, std::span<const XmlAttribute> attributes) override {
        close_text();
        out += "<" + std::string(uri) + "|" + std::string(local);
        for (const XmlAttribute& a : attributes)
            out += " " + std::string(a.namespace_uri) + "|" + std::string(a.local_name) + "=" + std::string(a.value);
        out += ">";
    }
    void end_element(std::string_view, std::string_view) override {
        close_text();
        out += "</>";
    }
    void text(std::string_view piece) override {
        if (!in_text) out += "'";
        in_text = true;
        out += piece;
    }
    void comment(std::string_view text) override {
        close_text();
        out += "#" + std::string(text);
    }
    void processing_instruction(std::string_view target, std::string_view data) override {
        close_text();
        out += "?" + std::string(target) + " " + std::string(data);
    }
};

const char* const SAMPLE =
    "<?xml version=\"1.0\"?>\n<!--before-->\n"
    "<r:root xmlns:r=\"urn:r\" xmlns=\"urn:d\" b=\"2\" a=\"1\" r:c=\"&lt;3&#x41;\">\n"
    "  <item id=\"x\">one &amp; <![CDATA[<two>]]> three</item>\n"
    "  <?pi some data?><e/><!--inside-->tail\n"
    "  <n:x xmlns:n=\"urn:n\" xmlns=\"\"><plain>é 中</plain></n:x>\n"
    "</r:root>\n<?after?>";

} // namespace

TEST(Xml, TreeShapeNamesAttributesAndText) {
    XmlDocument doc = parse_ok(SAMPLE);
    XmlNode root = doc.root();
    EXPECT_EQ(root.namespace_uri(), "urn:r");
    EXPECT_EQ(root.local_name(), "root");
    // Attributes in document order, namespace declarations not among them.
    std::vector<std::string> names;
    for (XmlAttribute a : root.attributes()) names.push_back(std::string(a.namespace_uri) + "|" + std::string(a.local_name));
    EXPECT_EQ(names, (std::vector<std::string>{"|b", "|a", "urn:r|c"}));
    EXPECT_EQ(root.attribute("a"), "1");
    EXPECT_EQ(root.attribute("c"), std::nullopt);
    EXPECT_EQ(root.attribute("urn:r", "c"), "<3A");

    // Character data, an entity and CDATA merge into one text node.
    XmlNode item = root.first_child().next_sibling();
    EXPECT_EQ(item.local_name(), "item");
    EXPECT_EQ(item.namespace_uri(), "urn:d");
    XmlNode text = item.first_child();
    EXPECT_EQ(text.kind(), XmlNodeKind::Text);
    EXPECT_EQ(text.text(), "one & <two> three");
    EXPECT_FALSE(text.next_sibling());
    EXPECT_EQ(text.parent(), item);

    std::string trace;
    trace_tree(doc.document_node(), trace);
    EXPECT_EQ(trace,
              "#before<urn:r|root |b=2 |a=1 urn:r|c=<3A>'\n  '<urn:d|item |id=x>'one & <two> three'</>'\n  '"
              "?pi some data<urn:d|e></>#inside'tail\n  '<urn:n|x><|plain>'é 中'</></>'\n'</>?after ");

    // Document order indexes, and descendants as a run of them.
    uint32_t last = 0;
    size_t count = 0;
    for (XmlNode n : doc.document_node().descendants()) {
        EXPECT_GT(n.document_index(), last);
        last = n.document_index();
        ++count;
    }
    EXPECT_EQ(count + 1, doc.node_count());
    size_t in_item = 0;
    for (XmlNode n : item.descendants()) {
        (void)n;
        ++in_item;
    }
    EXPECT_EQ(in_item, 1u);
}

TEST(Xml, RefusedConstructsNameTheirPosition) {
    struct Case {
        const char* text;
        uint64_t line;
        uint64_t column;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"x\">]>\n<a>&e;</a>", 2, 13},
        {"<a>\n  x &undeclared; y</a>", 2, 5},
        {"<a>\n<p:b/></a>", 2, 1},
        {"<a><b></a>", 1, 9},
        {"", 1, 1},
        {"<a/><b/>", 1, 5},
        {"<a x='1' x='2'/>", 1, 10},
    };
    for (const Case& c : cases) {
        auto doc = XmlDocument::parse(c.text);
        ASSERT_FALSE(doc.has_value()) << c.text;
        EXPECT_FALSE(doc.error().description.empty());
        EXPECT_EQ(doc.error().line, c.line) << c.text << ": " << doc.error().description;
        EXPECT_EQ(doc.error().column, c.column) << c.text << ": " << doc.error().description;
    }
    EXPECT_NE(XmlDocument::parse("<!DOCTYPE a><a/>").error().description.find("document type"), std::string::npos);
}

TEST(Xml, TextIsUtf8WhateverTheDeclarationSays) {
    XmlDocument doc = parse_ok("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>");
    EXPECT_EQ(doc.root().first_child().text(), "\xC3\xA9");
    // A Latin-1 byte alone is not UTF-8.
    EXPECT_FALSE(XmlDocument::parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>").has_value());
}

TEST(Xml, DeepNestingBuildsAndFreesWithoutRecursion) {
    constexpr int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<d>";
    text += "x";
    for (int i = 0; i < depth; ++i) text += "</d>";
    // A small stack: any recursion per level would overflow it.
    zand::test_support::run_with_stack(256u << 10, [&] {
        auto doc = XmlDocument::parse(text);
        ASSERT_TRUE(doc.has_value());
        XmlNode n = doc->root();
        int levels = 1;
        while (n.first_child().is_element()) {
            n = n.first_child();
            ++levels;
        }
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(n.first_child().text(), "x");
        EXPECT_EQ(n.descendants().begin().operator*().text(), "x");
    });
}

TEST(Xml, PushModeInChunksGivesTheTreesEvents) {
    std::string doc_text = SAMPLE;
    for (int i = 0; i < 200; ++i) doc_text.insert(doc_text.rfind("</r:root>"), "<k v=\"" + std::to_string(i) + "\">t" + std::to_string(i) + "&amp;é</k>");
    std::string expected;
    trace_tree(parse_ok(doc_text).document_node(), expected);
    for (size_t chunk : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), size_t(4096)}) {
        TraceHandler handler;
        XmlPushParser parser(handler);
        for (size_t at = 0; at < doc_text.size(); at += chunk) ASSERT_TRUE(parser.feed(std::string_view(doc_text).substr(at, chunk)));
        ASSERT_TRUE(parser.finish());
        handler.close_text();
        EXPECT_EQ(handler.out, expected) << "chunks of " << chunk;
    }
}

TEST(Xml, PushModeRefusesWhatTheTreeRefuses) {
    for (std::string_view text : {"<!DOCTYPE a><a/>", "<a>&nope;</a>", "<p:a/>", "<a>"}) {
        TraceHandler handler;
        XmlPushParser parser(handler);
        auto fed = parser.feed(text);
        auto result = fed ? parser.finish() : fed;
        ASSERT_FALSE(result.has_value()) << text;
        EXPECT_EQ(result.error(), XmlDocument::parse(text).error()) << text;
        // After an error the parser keeps it.
        EXPECT_EQ(parser.finish().error(), result.error());
    }
}

TEST(Xml, MangledDocumentsGiveATreeOrAnError) {
    std::mt19937 rng(2024);
    std::string sample = SAMPLE;
    for (int i = 0; i < 3000; ++i) {
        std::string text = zand::test_support::mangle(sample, rng);
        auto doc = XmlDocument::parse(text);
        if (doc) {
            std::string trace;
            trace_tree(doc->document_node(), trace);
        } else {
            EXPECT_GE(doc.error().line, 1u);
        }
    }
}

// The XML layer: the tree's shape, the refused constructs with their
// positions, the push mode against the tree, and the scanner against expat.

#include "zand-platform/xml/xml.h"

#include "zand-platform/testing/mangle.h"
#include "zand-platform/xml/xml_tree.h"
#include "zand-platform/testing/stack_runner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace zand::platform;

namespace {

// Aborts when the text does not parse: ASSERT cannot be used in a function that returns a value,
// EXPECT alone lets the run go on, and there would be no document to return.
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
    // Elements whose "</>" is still to be written, innermost last. Once the loop below has popped
    // the finished ones, the top is the parent of the node at hand, or the stack is empty beside
    // the root.
    std::vector<XmlNode> closers;
    for (XmlNode n : node.descendants()) {
        // The walk gives no end events, so they are derived: an open element that is not the
        // parent of n has ended. In SAMPLE the whitespace after item has the root as its parent,
        // so item is popped and one "</>" is written before that whitespace.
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
    // No later node comes to close what is still open when the walk ends, as when the root is the
    // last node of the document.
    while (!closers.empty()) {
        out += "</>";
        closers.pop_back();
    }
}

// Writes push events in the format of trace_tree, so that the two strings can be compared. A run
// of text may arrive in several pieces where the tree has one node, so the opening quote is
// written at the first piece and the closing one when another kind of event follows.
struct TraceHandler : XmlHandler {
    std::string out;
    bool in_text = false;
    // Does nothing outside a text run, so the other handlers call it first without checking.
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
    // The names are ignored because trace_tree also writes a bare "</>" for every end.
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

// Has prefixed, default and unset namespaces, references in text and in an attribute, CDATA, and
// comments and instructions inside and outside the root. The push test looks for the exact end tag
// "</r:root>" to insert more elements, so a change of the root's name must be made there too.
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
    // The unprefixed b and a have no namespace even though a default one is declared: the default
    // applies to elements only.
    EXPECT_EQ(names, (std::vector<std::string>{"|b", "|a", "urn:r|c"}));
    EXPECT_EQ(root.attribute("a"), "1");
    // The one-argument lookup does not find r:c by its local name, since that attribute is in a
    // namespace; the call below names the namespace and finds it, with its two references
    // resolved.
    EXPECT_EQ(root.attribute("c"), std::nullopt);
    EXPECT_EQ(root.attribute("urn:r", "c"), "<3A");

    // Character data, an entity and CDATA merge into one text node.
    XmlNode item = root.first_child().next_sibling();
    // The root's first child is the line end and indent before the item, so the item is the second
    // child.
    EXPECT_EQ(item.local_name(), "item");
    EXPECT_EQ(item.namespace_uri(), "urn:d");
    XmlNode text = item.first_child();
    EXPECT_EQ(text.kind(), XmlNodeKind::Text);
    EXPECT_EQ(text.text(), "one & <two> three");
    // Had the entity or the CDATA section started a node of its own, the text would have a sibling
    // here.
    EXPECT_FALSE(text.next_sibling());
    EXPECT_EQ(text.parent(), item);

    std::string trace;
    trace_tree(doc.document_node(), trace);
    // Line ends outside the root leave no node, so "#before" is followed directly by the root and
    // "?after" by nothing but the space that precedes its empty data. The xmlns="" on n:x leaves
    // plain without a namespace.
    EXPECT_EQ(trace,
              "#before<urn:r|root |b=2 |a=1 urn:r|c=<3A>'\n  '<urn:d|item |id=x>'one & <two> three'</>'\n  '"
              "?pi some data<urn:d|e></>#inside'tail\n  '<urn:n|x><|plain>'é 中'</></>'\n'</>?after ");

    // Document order indexes, and descendants as a run of them.
    uint32_t last = 0;
    size_t count = 0;
    for (XmlNode n : doc.document_node().descendants()) {
        // Starting from 0 and strictly rising, this also requires that no descendant has index 0.
        EXPECT_GT(n.document_index(), last);
        last = n.document_index();
        ++count;
    }
    // The one added is the document node itself, which descendants() leaves out.
    EXPECT_EQ(count + 1, doc.node_count());
    size_t in_item = 0;
    for (XmlNode n : item.descendants()) {
        (void)n;
        ++in_item;
    }
    // Only the merged text counts: the item is not its own descendant, and the run must stop
    // before the item's siblings.
    EXPECT_EQ(in_item, 1u);
}

TEST(Xml, RefusedConstructsNameTheirPosition) {
    struct Case {
        const char* text;
        uint64_t line;
        // Lines and columns count from 1. In the first case column 13 is the "[" of the document
        // type; in "<a><b></a>" column 9 is the name inside the wrong end tag, not its "<"; in the
        // last case column 10 is where the second x starts.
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
        // Must be fatal: error() may only be called when there is no value.
        ASSERT_FALSE(doc.has_value()) << c.text;
        EXPECT_FALSE(doc.error().description.empty());
        EXPECT_EQ(doc.error().line, c.line) << c.text << ": " << doc.error().description;
        EXPECT_EQ(doc.error().column, c.column) << c.text << ": " << doc.error().description;
    }
    EXPECT_NE(XmlDocument::parse("<!DOCTYPE a><a/>").error().description.find("document type"), std::string::npos);
}

TEST(Xml, TextIsUtf8WhateverTheDeclarationSays) {
    // The two bytes stay one character. Read as the declared ISO-8859-1 they would become two
    // characters, four bytes in UTF-8.
    XmlDocument doc = parse_ok("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>");
    EXPECT_EQ(doc.root().first_child().text(), "\xC3\xA9");
    // A Latin-1 byte alone is not UTF-8.
    EXPECT_FALSE(XmlDocument::parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>").has_value());
}

TEST(Xml, DeepNestingBuildsAndFreesWithoutRecursion) {
    // With the 256 KiB stack below this leaves under three bytes of stack per level (262144 /
    // 100000), so a single call per level cannot fit.
    constexpr int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<d>";
    text += "x";
    for (int i = 0; i < depth; ++i) text += "</d>";
    // A small stack: any recursion per level would overflow it.
    zand::test_support::run_with_stack(256u << 10, [&] {
        // The document is created and destroyed inside the lambda, so freeing the tree runs on the
        // small stack as well.
        auto doc = XmlDocument::parse(text);
        ASSERT_TRUE(doc.has_value());
        XmlNode n = doc->root();
        int levels = 1;
        // Ends at the innermost element, whose first child is the text "x". Counting starts at 1
        // because n is already the root.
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
    // Each element goes in right before the root's end tag, so they stand in the order 0 to 199.
    // They bring the text above 4096 bytes, so that even the largest chunk size below needs two
    // calls of feed.
    for (int i = 0; i < 200; ++i) doc_text.insert(doc_text.rfind("</r:root>"), "<k v=\"" + std::to_string(i) + "\">t" + std::to_string(i) + "&amp;é</k>");
    // The temporary document lives until the end of this statement, long enough for the node taken
    // from it.
    std::string expected;
    trace_tree(parse_ok(doc_text).document_node(), expected);
    // Chunks of one byte cut every tag, reference and multi-byte character at each possible place;
    // the other sizes put the cuts elsewhere.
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
        // An error may come from feed or only from finish: "<a>" is a valid beginning, and its
        // missing end tag shows only when the input ends.
        auto result = fed ? parser.finish() : fed;
        ASSERT_FALSE(result.has_value()) << text;
        // Compares whole errors, so the position and the description must match those of the tree
        // parser too.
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
            // The trace is not compared with anything; building it walks the whole tree and reads
            // its names, attributes and text, which must work for whatever the parser accepted.
            std::string trace;
            trace_tree(doc->document_node(), trace);
        } else {
            EXPECT_GE(doc.error().line, 1u);
        }
    }
}

namespace {

// A random document from pieces that the scanner reads and pieces that it
// must leave to expat: namespaces bound, rebound and unbound, duplicate
// attributes, references good and bad, sections, line ends, characters at
// the edges of what XML allows, and constructs that are errors. Half the
// documents take only pieces that are well-formed together.
std::string random_document(std::mt19937& rng) {
    using Pieces = std::vector<std::string>;
    static const Pieces good_prologs = {"", "<?xml version=\"1.0\"?>\n", "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>",
                                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "\xEF\xBB\xBF<?xml version=\"1.0\"?>",
                                        "<!--c-->\r\n<?pi d?>\n", "<?xml-stylesheet href=\"a\"?>"};
    static const Pieces bad_prologs = {"<?xml version=\"1.1\"?>", "<?xml encoding=\"UTF-8\"?>", " <?xml version=\"1.0\"?>",
                                       "<!DOCTYPE r>", "<?XML version=\"1.0\"?>", "<?xml version=\"1.0\" standalone=\"maybe\"?>", "x"};
    static const Pieces good_names = {"a", "b", "p:a", "q:b", "x-y.z_1", "_"};
    static const Pieces bad_names = {"u:a", "p:", ":a", "a:b:c", "xml:a", "xmlns:a", "\xC3\xA9", "1a"};
    // The t attribute checks the normalisation of values: literal tabs and line ends become
    // spaces, with \r\n as one, giving "a b c d e". In r the same characters come from references
    // and are kept as they are.
    static const Pieces good_attributes = {" k=\"v\"", " p:k='v'", " xmlns=\"urn:d\"", " xmlns=\"\"", " xmlns:q=\"urn:q2\"",
                                           " xml:lang=\"en\"", " t=\"a\tb\nc\r\nd\re\"", " r=\"&lt;&#9;&#x41;&amp;&#10;&#13;\"",
                                           " s = \"v\"", " c=\"\xC2\xA9 \xE4\xB8\xAD\"", " a1=\"1\" a2=\"2\" a3='3'"};
    // In the second piece p:k and q:k differ as written but both resolve to urn:p, so the
    // duplicate shows only after the namespaces are applied.
    static const Pieces bad_attributes = {" k=\"v\" k=\"w\"", " p:k=\"1\" q:k=\"2\" xmlns:q=\"urn:p\"", " xmlns:p=\"\"",
                                          " xmlns:xml=\"urn:x\"", " k=\"<\"", " k=\"&nope;\"", " k=v", "k=\"v\"", " u:k=\"1\"",
                                          " xmlns:p=\"http://www.w3.org/XML/1998/namespace\"", " k=\"\x01\"", " k=\"\xC2\x85\""};
    // The section "<![CDATA[a]]b]]]>" holds "a]]b]": only the last two brackets before the ">"
    // belong to its end.
    static const Pieces good_texts = {"text", " ", "\n  ", "&amp;&lt;&gt;&quot;&apos;", "&#65;&#x4e2d;&#x1F600;&#x10FFFF;", "a]b",
                                      "x\r\ny\rz", "\t", "<![CDATA[<in>&amp;]]>", "<![CDATA[]]>", "<![CDATA[a]]b]]]>",
                                      "<![CDATA[\r\n]]>", "<!-- c -->", "<!---->", "<!--\r\n-->", "<?pi?>", "<?pi  data ?>",
                                      "<?pi\r\nx\ry?>", "\xC2\xA9", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80", ">", "'\""};
    // Not each of these is an error: "&#00065;" is a plain "A" with leading zeros. What matters is
    // that both engines agree.
    static const Pieces bad_texts = {"&#0;", "&#xD800;", "&#xFFFE;", "&undeclared;", "&#X41;", "&#;", "]]>", "<!-- a -- b -->",
                                     "<!-- a --->", "<?xml x?>", "<?p:i x?>", "\xC2\x80", "\xEF\xBF\xBE", "\xEF\xB7\x90",
                                     "\xF4\x8F\xBF\xBF", "\xED\xA0\x80", "\xFF", "\x80", "\xE4\xB8", "\x01", "\x7F",
                                     "&#1114112;", "&#00065;", "<!DOCTYPE x>", "<![CDATA[x"};
    static const Pieces good_epilogs = {"", "\n", "<!--after-->", "<?after?>", " \r\n "};
    static const Pieces bad_epilogs = {"tail", "<b/>", "<?xml version=\"1.0\"?>"};
    // When true, pick never takes from the bad lists; otherwise each pick has one chance in six to
    // do so.
    bool clean = rng() % 2;
    auto pick = [&](const Pieces& good, const Pieces& bad) {
        const Pieces& from = !clean && rng() % 6 == 0 ? bad : good;
        return from[rng() % from.size()];
    };
    std::string out = pick(good_prologs, bad_prologs);
    std::vector<std::string> open;
    // Between 4 and 27 steps of the loop below, which bounds the size of the document.
    int budget = 4 + int(rng() % 24);
    auto start = [&] {
        std::string name = open.empty() ? "r" : pick(good_names, bad_names);
        out += "<" + name;
        // Binds the prefixes that the good pieces use. The prefix u is bound nowhere, so u:a and
        // u:k are errors.
        if (open.empty()) out += " xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"";
        if (rng() % 2) out += pick(good_attributes, bad_attributes);
        // The root is never written as an empty element, so open is not empty after the first
        // start().
        if (!open.empty() && rng() % 4 == 0) {
            out += "/>";
        } else {
            out += ">";
            open.push_back(name);
        }
    };
    start();
    while (!open.empty() && budget-- > 0) {
        switch (rng() % 4) {
        case 0: start(); break;
        case 1:
            // The root stays open for the whole loop; the step is used up without output.
            if (open.size() == 1) break;
            out += "</" + open.back() + (rng() % 8 ? ">" : " >");
            open.pop_back();
            break;
        // Takes two of the four values, so about half of the steps add text, comments or other
        // content.
        default: out += pick(good_texts, bad_texts); break;
        }
    }
    // Forgets a name without writing its end tag, so the next end tag does not match, or the root
    // is never closed. There is a name to remove because the loop never pops the root.
    if (!clean && rng() % 8 == 0) open.pop_back(); // an element left open
    while (!open.empty()) {
        out += "</" + open.back() + ">";
        open.pop_back();
    }
    return out + pick(good_epilogs, bad_epilogs);
}

// Turns either result into one string, so that a single comparison covers the tree, the node
// count, and the position and wording of an error.
std::string outcome(const std::expected<XmlDocument, XmlError>& doc) {
    if (!doc) return "error " + std::to_string(doc.error().line) + ":" + std::to_string(doc.error().column) + " " + doc.error().description;
    std::string trace;
    trace_tree(doc->document_node(), trace);
    return trace + " nodes " + std::to_string(doc->node_count());
}

// Runs the scanner alone and drops the tree. False means that the scanner did not read the
// document by itself.
bool scanned(std::string_view text) {
    xml_detail::DocumentData data;
    xml_detail::TreeBuilder builder(data);
    return xml_detail::scan_document(text, builder);
}

} // namespace

TEST(Xml, ScannerReadsAsExpat) {
    std::mt19937 rng(71);
    int read_by_scanner = 0, refused = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = random_document(rng);
        // Every fourth document is damaged further, which gives errors at places that the pieces
        // alone do not produce.
        if (i % 4 == 3) text = zand::test_support::mangle(text, rng);
        auto ours = xml_detail::parse_document(text, xml_detail::XmlEngine::Any);
        auto expat = xml_detail::parse_document(text, xml_detail::XmlEngine::ExpatOnly);
        // Expat is the reference: whatever mix of scanner and expat produced the first result, a
        // caller must not be able to tell the difference.
        ASSERT_EQ(outcome(ours), outcome(expat)) << text;
        read_by_scanner += scanned(text);
        refused += !expat.has_value();
    }
    // Both kinds are common enough for the comparison to mean something.
    EXPECT_GT(read_by_scanner, 4000);
    EXPECT_GT(refused, 4000);
    EXPECT_TRUE(scanned(SAMPLE));

    // A long document of one repeated shape, whose arrays grow many times.
    std::string long_text = "<?xml version=\"1.0\"?>\n<doc xmlns=\"urn:d\" xmlns:x=\"urn:x\">\n";
    for (int i = 0; i < 5000; ++i)
        long_text += "  <item id=\"" + std::to_string(i) + "\" x:kind=\"k\">\n    <name>n &amp; " + std::to_string(i * 7) +
                     "</name>\n    <value><![CDATA[a <b> c]]> tail</value>\n    <!-- note -->\n  </item>\n";
    long_text += "</doc>\n";
    // Without this check the comparison below could pass with expat on both sides.
    EXPECT_TRUE(scanned(long_text));
    EXPECT_EQ(outcome(xml_detail::parse_document(long_text, xml_detail::XmlEngine::Any)),
              outcome(xml_detail::parse_document(long_text, xml_detail::XmlEngine::ExpatOnly)));
}

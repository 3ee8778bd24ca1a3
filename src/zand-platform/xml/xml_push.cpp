/*
 * Passes expat's events on to an XmlHandler while the text arrives in pieces. State both receives
 * the events and owns the session that sends them, so the handler is called before feed or finish
 * returns. finish comes last, since it tells expat that the input has ended.
 */
#include "zand-platform/xml/xml.h"

#include "zand-platform/xml/xml_expat.h"

#include <vector>

namespace zand::platform {

using xml_detail::split_name;

struct XmlPushParser::State final : xml_detail::ExpatEvents {
    // The session only stores the reference to this State here; no event arrives before the first
    // feed.
    explicit State(XmlHandler& h) : handler(h), session(*this) {}

    void on_start(const char* name, const char** attributes) override {
        attribute_list.clear();
        // Names and values alternate up to the null: "a", "1", null gives one attribute.
        for (const char** a = attributes; *a; a += 2) {
            auto split = split_name(a[0]);
            attribute_list.push_back({split.namespace_uri, split.local_name, a[1]});
        }
        auto split = split_name(name);
        handler.start_element(split.namespace_uri, split.local_name, attribute_list);
    }
    void on_end(const char* name) override {
        auto split = split_name(name);
        handler.end_element(split.namespace_uri, split.local_name);
    }
    void on_text(std::string_view piece) override { handler.text(piece); }
    void on_comment(const char* text) override { handler.comment(text); }
    void on_processing_instruction(const char* target, const char* data) override {
        handler.processing_instruction(target, data);
    }

    XmlHandler& handler;
    xml_detail::ExpatSession session;
    std::vector<XmlAttribute> attribute_list;
};

XmlPushParser::XmlPushParser(XmlHandler& handler) : m_state(std::make_unique<State>(handler)) {}
XmlPushParser::~XmlPushParser() = default;

std::expected<void, XmlError> XmlPushParser::feed(std::string_view chunk) { return m_state->session.feed(chunk, false); }

std::expected<void, XmlError> XmlPushParser::finish() { return m_state->session.feed({}, true); }

} // namespace zand::platform

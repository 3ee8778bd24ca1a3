/*
 * Runs an expat parser and turns its C callbacks into calls on an ExpatEvents object. The session
 * registers itself as expat's user data, which is how the static handlers find their way back to
 * it. feed drives the parse, and the handlers run inside that call. The first error is kept, and
 * every later feed returns it without parsing.
 */
#include "zand-platform/xml/xml_expat.h"

#include "zand-platform/invariant.h"

#include <expat.h>

#include <algorithm>
#include <new>

namespace zand::platform::xml_detail {

namespace {

XML_Parser parser_of(void* p) { return static_cast<XML_Parser>(p); }

}

ExpatEvents& ExpatSession::events_of(void* user) { return static_cast<ExpatSession*>(user)->m_events; }

namespace {

void XMLCALL start_handler(void* user, const XML_Char* name, const XML_Char** attributes) {
    ExpatSession::events_of(user).on_start(name, attributes);
}
void XMLCALL end_handler(void* user, const XML_Char* name) { ExpatSession::events_of(user).on_end(name); }
void XMLCALL text_handler(void* user, const XML_Char* s, int len) {
    ExpatSession::events_of(user).on_text(std::string_view(s, size_t(len)));
}
void XMLCALL comment_handler(void* user, const XML_Char* text) { ExpatSession::events_of(user).on_comment(text); }
void XMLCALL pi_handler(void* user, const XML_Char* target, const XML_Char* data) {
    ExpatSession::events_of(user).on_processing_instruction(target, data);
}

// expat's len is an int: larger chunks go in steps.
constexpr size_t MAX_PARSE_STEP = size_t(1) << 30;

} // namespace

ExpatSession::ExpatSession(ExpatEvents& events) : m_events(events) {
    // The encoding given here overrides any declaration in the document.
    XML_Parser parser = XML_ParserCreateNS("UTF-8", NAME_SEPARATOR);
    if (!parser) throw std::bad_alloc();
    m_parser = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, start_handler, end_handler);
    XML_SetCharacterDataHandler(parser, text_handler);
    XML_SetCommentHandler(parser, comment_handler);
    XML_SetProcessingInstructionHandler(parser, pi_handler);
    XML_SetStartDoctypeDeclHandler(parser, &on_doctype);
}

ExpatSession::~ExpatSession() { XML_ParserFree(parser_of(m_parser)); }

XmlError ExpatSession::error_here(std::string description) const {
    XML_Parser parser = parser_of(m_parser);
    // expat counts lines from 1 but columns from 0, so the added 1 makes both start at 1.
    return XmlError{std::move(description), uint64_t(XML_GetCurrentLineNumber(parser)),
                    uint64_t(XML_GetCurrentColumnNumber(parser)) + 1};
}

void ExpatSession::abort(std::string description) {
    // The first error wins, as expat may still make some callbacks after it has been told to stop.
    if (!m_error) m_error = error_here(std::move(description));
    XML_StopParser(parser_of(m_parser), XML_FALSE);
}

void ExpatSession::on_doctype(void* self, const char*, const char*, const char*, int) {
    static_cast<ExpatSession*>(self)->abort("document type declarations are not allowed");
}

std::expected<void, XmlError> ExpatSession::feed(std::string_view chunk, bool final) {
    if (m_error) return std::unexpected(*m_error);
    XML_Parser parser = parser_of(m_parser);
    // The body runs at least once, so an empty final chunk still reaches expat, which can then
    // report an unfinished document.
    do {
        size_t step = std::min(chunk.size(), MAX_PARSE_STEP);
        // Only the last step may be final: a final chunk of 2^30 + 5 bytes goes as 2^30 bytes with
        // false, then 5 with true.
        bool last = final && step == chunk.size();
        if (XML_Parse(parser, chunk.data(), int(step), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            // After abort, m_error already holds the reason; expat's own code would only say that
            // parsing was aborted.
            if (!m_error) m_error = error_here(XML_ErrorString(XML_GetErrorCode(parser)));
            return std::unexpected(*m_error);
        }
        chunk.remove_prefix(step);
    } while (!chunk.empty());
    return {};
}

} // namespace zand::platform::xml_detail

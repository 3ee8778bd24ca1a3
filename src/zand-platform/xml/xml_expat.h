#pragma once
// The expat session behind XmlDocument and XmlPushParser: one place that sets
// the rules (UTF-8 always, namespaces, no document type declaration) and
// turns expat's failures into XmlErrors. Names arrive as expat gives them:
// "URI<NAME_SEPARATOR>local", or the bare local name without namespace.

#include "zand-platform/xml/xml.h"

#include <expected>
#include <optional>
#include <string_view>

namespace zand::platform::xml_detail {

// A character that XML 1.0 allows neither in names nor in URIs (not even as
// a character reference), so it can never be part of a name it separates.
inline constexpr char NAME_SEPARATOR = '\x01';

struct SplitName {
    std::string_view namespace_uri;
    std::string_view local_name;
};
inline SplitName split_name(std::string_view raw) {
    size_t cut = raw.find(NAME_SEPARATOR);
    if (cut == std::string_view::npos) return {{}, raw};
    return {raw.substr(0, cut), raw.substr(cut + 1)};
}

class ExpatEvents {
  public:
    virtual ~ExpatEvents() = default;
    // `attributes` holds name and value pairs and ends with a null pointer.
    virtual void on_start(const char* name, const char** attributes) = 0;
    virtual void on_end(const char* name) = 0;
    virtual void on_text(std::string_view piece) = 0;
    virtual void on_comment(const char* text) = 0;
    virtual void on_processing_instruction(const char* target, const char* data) = 0;
};

class ExpatSession {
  public:
    explicit ExpatSession(ExpatEvents& events);
    ~ExpatSession();
    ExpatSession(const ExpatSession&) = delete;
    ExpatSession& operator=(const ExpatSession&) = delete;

    // Parses the next chunk; `final` marks the end of the input.
    std::expected<void, XmlError> feed(std::string_view chunk, bool final);
    // Stops the parse from inside a callback with this error (its position
    // is filled in with the current one).
    void abort(std::string description);

    // The events of the session whose pointer expat hands to a callback.
    static ExpatEvents& events_of(void* user);

  private:
    XmlError error_here(std::string description) const;
    static void on_doctype(void* self, const char*, const char*, const char*, int);

    void* m_parser; // XML_Parser
    ExpatEvents& m_events;
    std::optional<XmlError> m_error;
};

} // namespace zand::platform::xml_detail

#pragma once
// The one JSON codec of the editor: a lenient reader (comments, trailing
// commas, byte-order mark) for hand-edited files, a strict reader for files and
// lines the program writes itself, and compact and indented writers.
//
// Objects keep their keys in ascending order of their bytes (compared as
// unsigned bytes), never in the order they stood in the text, so every walk
// over an object and every written file is deterministic.

#include "zand-platform/error.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zand::config {

using platform::Error;
using platform::ErrorOr;

// Values nested deeper than this are refused by the readers, which bounds the
// recursion of the readers and of the writers for values the readers made.
inline constexpr int JSON_MAX_DEPTH = 256;

// The tag order is part of the model: null, bool, number, string, array, object.
enum class JsonKind : uint8_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

class JsonValue {
  public:
    using Array = std::vector<JsonValue>;
    // std::string compares through char_traits<char>, i.e. as unsigned bytes,
    // so the map's order is the byte order the files are written in.
    using Object = std::map<std::string, JsonValue, std::less<>>;

    JsonValue() = default; // null
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : m_value(b) {}
    JsonValue(double d) : m_value(d) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) JsonValue(I n) : m_value(double(n)) {}
    JsonValue(std::string s) : m_value(std::move(s)) {}
    JsonValue(std::string_view s) : m_value(std::string(s)) {}
    JsonValue(const char* s) : m_value(std::string(s)) {}
    JsonValue(Array a) : m_value(std::move(a)) {}
    JsonValue(Object o) : m_value(std::move(o)) {}

    static JsonValue array() { return JsonValue(Array{}); }
    static JsonValue object() { return JsonValue(Object{}); }

    JsonKind kind() const { return JsonKind(m_value.index()); }
    bool is_null() const { return kind() == JsonKind::Null; }
    bool is_bool() const { return kind() == JsonKind::Bool; }
    bool is_number() const { return kind() == JsonKind::Number; }
    bool is_string() const { return kind() == JsonKind::String; }
    bool is_array() const { return kind() == JsonKind::Array; }
    bool is_object() const { return kind() == JsonKind::Object; }

    // Accessors of the content; calling one for another kind is a bug.
    bool as_bool() const;
    double as_number() const;
    const std::string& as_string() const;
    const Array& as_array() const;
    Array& as_array();
    const Object& as_object() const;
    Object& as_object();

    // The member `key` of an object; nullptr when absent or when this is not an object.
    const JsonValue* find(std::string_view key) const;
    // Sets a member of an object (replacing an earlier value); this must be an object.
    void set(std::string key, JsonValue value);
    // Appends an element; this must be an array.
    void push(JsonValue value);

    // Appends the compact form: no blank anywhere.
    void write(std::string& out) const;
    // Appends the indented form for a value standing at nesting `level` (0 for a
    // whole document); no newline after the value.
    void write_pretty(std::string& out, size_t level) const;
    std::string to_string() const {
        std::string s;
        write(s);
        return s;
    }

    // Deep equality: numbers compare as doubles (NaN equals nothing, 0 equals -0).
    bool eq(const JsonValue& other) const;
    JsonValue clone() const { return *this; }

  private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> m_value;
};

// What the lenient reader gives: the value and whether any comment was skipped
// (the settings writer copies a commented file aside before rewriting it).
struct JsonDocument {
    JsonValue value;
    bool comments_seen = false;
};

// The cursor of one parse.
struct JsonReader {
    std::string_view input;
    size_t pos = 0;
    int level = 0;
    bool lenient = false;
    bool comments_seen = false;
};

// Every reader failure is this one error, with no position or detail: the
// callers word their own messages.
Error json_parse_error();

// Lenient: skips a leading UTF-8 byte-order mark, allows // and /* */ comments
// and one trailing comma per array or object; only blanks and comments may
// follow the value.
ErrorOr<JsonDocument> json_parse(std::string_view bytes);
// Strict: no byte-order mark, no comments, no trailing commas; only blanks may
// follow the value.
ErrorOr<JsonValue> json_parse_strict(std::string_view bytes);
// Strict, for one value at the start of `bytes` (after blanks) followed by
// anything; `end`, when given, receives the offset just past the value.
ErrorOr<JsonValue> json_parse_prefix(std::string_view bytes, size_t* end = nullptr);

// The two steps both readers are made of.
void json_skip_blank(JsonReader& reader);
ErrorOr<JsonValue> json_parse_value(JsonReader& reader);

// Appends `text` as a quoted JSON string: ", \ and the controls escaped (the
// short forms \b \t \n \f \r, else \u00xx in lower case), everything else as
// UTF-8; an invalid UTF-8 sequence is written as U+FFFD so that the output
// always reads back.
void json_write_string(std::string& out, std::string_view text);
// Appends a number as both writers do: non-finite as null, whole numbers below
// 10^15 as integers (-0 as 0), others as the shortest round-trip digits in
// positional notation without exponent.
void json_write_number(std::string& out, double value);
// The shortest round-trip decimal of `value` in positional notation, without
// the integer special case (used for numbers shown in messages).
std::string json_shortest_decimal(double value);

} // namespace zand::config

#include "zand-platform/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

namespace zand::platform {

struct Regex::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    bool jit = false;
    ~Compiled() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

ErrorOr<Regex> Regex::compile(std::string_view pattern, RegexSyntax syntax, RegexLimits limits) {
    uint32_t options = 0;
    if (has_flag(syntax, RegexSyntax::Utf)) options |= PCRE2_UTF | PCRE2_UCP;
    if (has_flag(syntax, RegexSyntax::Caseless)) options |= PCRE2_CASELESS;
    if (has_flag(syntax, RegexSyntax::Multiline)) options |= PCRE2_MULTILINE;
    if (has_flag(syntax, RegexSyntax::DotAll)) options |= PCRE2_DOTALL;
    int code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                         &code, &error_offset, nullptr);
    if (!compiled) {
        PCRE2_UCHAR buffer[256];
        int len = pcre2_get_error_message(code, buffer, sizeof buffer);
        std::string_view text = len > 0 ? std::string_view(reinterpret_cast<const char*>(buffer), size_t(len))
                                        : std::string_view("invalid pattern");
        return std::unexpected(Error::from_string(fmt::format("{} at byte {}", text, error_offset)));
    }
    auto holder = std::make_shared<Compiled>();
    holder->code = compiled;
    holder->context = pcre2_match_context_create(nullptr);
    if (!holder->context) return std::unexpected(Error::from_errno(ENOMEM, "pcre2_match_context_create"));
    pcre2_set_match_limit(holder->context, limits.match_limit);
    pcre2_set_depth_limit(holder->context, limits.depth_limit);
    // A JIT search ignores the depth limit; its stack is bounded by the JIT
    // stack instead, and the match limit still holds.
    if (has_flag(syntax, RegexSyntax::Jit)) holder->jit = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0;
    return Regex(std::move(holder));
}

uint32_t Regex::capture_count() const {
    uint32_t count = 0;
    (void)pcre2_pattern_info(m_compiled->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

RegexMatch Regex::run(std::string_view subject, size_t offset, uint32_t options) const {
    RegexMatch result;
    if (offset > subject.size()) return result;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(m_compiled->code, nullptr);
    if (!data) {
        result.status = RegexStatus::Failed;
        return result;
    }
    int rc = pcre2_match(m_compiled->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset,
                         options, data, m_compiled->context);
    if (rc >= 0) {
        result.status = RegexStatus::Matched;
        uint32_t pairs = pcre2_get_ovector_count(data);
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        result.groups.resize(capture_count() + 1);
        for (uint32_t i = 0; i < pairs && i < result.groups.size(); ++i) {
            if (ovector[2 * i] == PCRE2_UNSET) continue;
            result.groups[i] = std::pair<size_t, size_t>(ovector[2 * i], ovector[2 * i + 1]);
        }
    } else if (rc == PCRE2_ERROR_NOMATCH) {
        result.status = RegexStatus::NoMatch;
    } else if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
               rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        result.status = RegexStatus::LimitExceeded;
    } else {
        result.status = RegexStatus::Failed;
    }
    pcre2_match_data_free(data);
    return result;
}

RegexMatch Regex::match_at(std::string_view subject, size_t offset) const {
    return run(subject, offset, PCRE2_ANCHORED);
}

RegexMatch Regex::find(std::string_view subject, size_t offset) const { return run(subject, offset, 0); }

RegexMatch Regex::match_whole(std::string_view subject) const {
    return run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

} // namespace zand::platform

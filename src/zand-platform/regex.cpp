/*
 * Compiles patterns with PCRE2 and runs searches with them. The compiled code and a match context
 * carrying the limits sit behind a shared pointer to const, so copies of a Regex share both.
 * Anchored, scanning and whole-subject searches go through one routine and differ only in the
 * options they pass; the span search calls the library itself and reads just the first offset
 * pair. What changes during a search is kept per thread: the match block and the JIT stack.
 * Patterns compiled for a role pass through the parser first.
 */
#include "zand-platform/regex.h"

// Must come before pcre2.h: it makes the unsuffixed names, such as pcre2_match, stand for the
// 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "zand-platform/regex_syntax.h"

#include <fmt/format.h>

#include <algorithm>

namespace zand::platform {
namespace {

// Searches reuse one match block per thread, grown to the most groups asked
// for, instead of allocating one per search (a find scan searches every line).
struct ThreadMatchData {
    pcre2_match_data* data = nullptr;
    uint32_t pairs = 0;
    ~ThreadMatchData() { pcre2_match_data_free(data); }
    // The block belongs to the thread, so the offsets in it hold only until the next search on
    // that thread; callers copy what they need before returning. A larger block also serves
    // smaller requests: one of 20 pairs answers a request for 3.
    pcre2_match_data* get(uint32_t wanted) {
        if (data && pairs >= wanted) return data;
        pcre2_match_data_free(data);
        pairs = std::max<uint32_t>(wanted, 16);
        data = pcre2_match_data_create(pairs, nullptr);
        if (!data) pairs = 0;
        return data;
    }
};
thread_local ThreadMatchData t_match_data;

// Machine-code searches run on a stack of their own per thread; the library's
// default of 32 KiB ends ordinary searches of long lines early.
constexpr size_t JIT_STACK_START = 32 * 1024;
constexpr size_t JIT_STACK_MAX = 4 * 1024 * 1024;
struct ThreadJitStack {
    pcre2_jit_stack* stack = nullptr;
    ~ThreadJitStack() { pcre2_jit_stack_free(stack); }
};
thread_local ThreadJitStack t_jit_stack;

// PCRE2 calls this on the searching thread when a JIT search starts. The stack is made on the
// first such call, so a thread that runs no machine code allocates none.
pcre2_jit_stack* thread_jit_stack(void*) {
    if (!t_jit_stack.stack)
        t_jit_stack.stack = pcre2_jit_stack_create(JIT_STACK_START, JIT_STACK_MAX, nullptr);
    return t_jit_stack.stack; // null: the library's own small stack
}

// Zero counts as a match: PCRE2 returns it when more groups were set than the block has pairs. A
// span search can meet this, with 16 pairs and a pattern of 20 groups; pair 0 is filled all the
// same.
RegexStatus status_of(int rc) {
    if (rc >= 0) return RegexStatus::Matched;
    if (rc == PCRE2_ERROR_NOMATCH) return RegexStatus::NoMatch;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT)
        return RegexStatus::LimitExceeded;
    return RegexStatus::Failed;
}

} // namespace

// Owns both PCRE2 objects. They are set up in compile() and reached only as const afterwards,
// which lets threads share them.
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
    if (has_flag(syntax, RegexSyntax::InvalidUtf)) options |= PCRE2_MATCH_INVALID_UTF;
    int code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_compile_context* compile_context = nullptr;
    if (has_flag(syntax, RegexSyntax::CrLf)) {
        compile_context = pcre2_compile_context_create(nullptr);
        if (!compile_context)
            return std::unexpected(Error::from_errno(ENOMEM, "pcre2_compile_context_create"));
        // The newline convention is compiled into the pattern, so it has to be set before
        // pcre2_compile. It also governs ".", which without DotAll then stops at CR as well as LF.
        pcre2_set_newline(compile_context, PCRE2_NEWLINE_ANYCRLF);
    }
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                         options, &code, &error_offset, compile_context);
    pcre2_compile_context_free(compile_context);
    if (!compiled) {
        PCRE2_UCHAR buffer[256];
        int len = pcre2_get_error_message(code, buffer, sizeof buffer);
        std::string_view text = len > 0 ? std::string_view(reinterpret_cast<const char*>(buffer), size_t(len))
                                        : std::string_view("invalid pattern");
        return std::unexpected(Error::from_string(fmt::format("{} at byte {}", text, error_offset)));
    }
    auto holder = std::make_shared<Compiled>();
    // From here the holder owns the code, so the early return below frees it.
    holder->code = compiled;
    holder->context = pcre2_match_context_create(nullptr);
    if (!holder->context) return std::unexpected(Error::from_errno(ENOMEM, "pcre2_match_context_create"));
    pcre2_set_match_limit(holder->context, limits.match_limit);
    pcre2_set_depth_limit(holder->context, limits.depth_limit);
    // A JIT search ignores the depth limit; its stack is bounded by the JIT
    // stack instead, and the match limit still holds.
    if (has_flag(syntax, RegexSyntax::Jit))
        holder->jit = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0;
    // A callback is assigned rather than a stack because this context is shared between threads,
    // and one JIT stack cannot serve two searches at once. If JIT compilation failed, the pattern
    // runs in PCRE2's interpreter instead.
    if (holder->jit) pcre2_jit_stack_assign(holder->context, thread_jit_stack, nullptr);
    return Regex(std::move(holder));
}

uint32_t Regex::capture_count() const {
    uint32_t count = 0;
    (void)pcre2_pattern_info(m_compiled->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

std::optional<uint32_t> Regex::group_number(std::string_view name) const {
    std::string z(name);
    int n = pcre2_substring_number_from_name(m_compiled->code, reinterpret_cast<PCRE2_SPTR>(z.c_str()));
    if (n < 0) return std::nullopt;
    return uint32_t(n);
}

RegexSpan Regex::find_span(std::string_view subject, size_t offset) const {
    RegexSpan result;
    // An offset equal to the size is let through, since an empty match can lie at the very end.
    if (offset > subject.size()) return result;
    pcre2_match_data* data = t_match_data.get(1);
    if (!data) return {.status = RegexStatus::Failed};
    int rc = pcre2_match(m_compiled->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                         offset, 0, data, m_compiled->context);
    result.status = status_of(rc);
    if (result.matched()) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        result.start = ovector[0];
        result.end = ovector[1];
        // \K in a look-ahead can put the start after the end.
        if (result.end < result.start) result.end = result.start;
    }
    return result;
}

RegexMatch Regex::run(std::string_view subject, size_t offset, uint32_t options) const {
    RegexMatch result;
    if (offset > subject.size()) return result;
    pcre2_match_data* data = t_match_data.get(capture_count() + 1);
    if (!data) {
        result.status = RegexStatus::Failed;
        return result;
    }
    int rc = pcre2_match(m_compiled->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                         offset, options, data, m_compiled->context);
    result.status = status_of(rc);
    if (rc >= 0) {
        uint32_t pairs = pcre2_get_ovector_count(data);
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        // Sized by the pattern, not by the match: (a)|(b) on "b" gives three entries, with group 1
        // none. The block may hold more pairs than that, hence the two bounds of the loop.
        result.groups.resize(capture_count() + 1);
        for (uint32_t i = 0; i < pairs && i < result.groups.size(); ++i) {
            if (ovector[2 * i] == PCRE2_UNSET) continue;
            result.groups[i] = std::pair<size_t, size_t>(ovector[2 * i], ovector[2 * i + 1]);
        }
    }
    return result;
}

RegexMatch Regex::match_at(std::string_view subject, size_t offset) const {
    // The offset goes to the library instead of cutting the subject there, so look-behinds and \b
    // still see the text before it.
    return run(subject, offset, PCRE2_ANCHORED);
}

RegexMatch Regex::find(std::string_view subject, size_t offset) const {
    return run(subject, offset, 0);
}

RegexMatch Regex::match_whole(std::string_view subject) const {
    // Anchoring the end inside the search makes the engine try further alternatives: a|ab matches
    // all of "ab", where testing the end of an ordinary match would find only "a".
    return run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

std::string regex_escape(std::string_view text) {
    static constexpr std::string_view meta = "\\^$.|?*+()[]{}-#";
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        // Bytes of multi-byte UTF-8 chars are 0x80 or above and equal no char of the list, so they
        // pass unchanged.
        if (meta.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

ErrorOr<Regex> compile_regex_role(std::string_view pattern, RegexRole role, RegexSyntax syntax) {
    syntax = syntax | RegexSyntax::Utf | RegexSyntax::InvalidUtf | RegexSyntax::Jit;
    RegexFlags flags{.caseless = has_flag(syntax, RegexSyntax::Caseless),
                     .dot_all = has_flag(syntax, RegexSyntax::DotAll),
                     .multiline = has_flag(syntax, RegexSyntax::Multiline)};
    ErrorOr<RegexParse> parsed = parse_regex(pattern, flags);
    if (role == RegexRole::Backtracking) {
        // What our parser cannot read goes to the library as written.
        std::string_view source = parsed ? std::string_view(parsed->rewritten) : pattern;
        return Regex::compile(source, syntax, BACKTRACKING_ROLE_LIMITS);
    }
    if (!parsed) {
        // A syntax error is reported in the library's words; a pattern the
        // library takes but our parser cannot read is refused as unknown.
        ErrorOr<Regex> library = Regex::compile(pattern, syntax, PLAIN_ROLE_LIMITS);
        if (!library) return library;
        return std::unexpected(Error::from_string("this pattern syntax is not supported"));
    }
    // The check walks the tree, where a class subtraction is a plain piece, so the look-ahead that
    // stands for it in the rewritten text is not refused.
    std::string_view construct = regex_unsupported_construct(parsed->root);
    if (!construct.empty())
        return std::unexpected(Error::from_string(fmt::format("{} not supported", construct)));
    return Regex::compile(parsed->rewritten, syntax, PLAIN_ROLE_LIMITS);
}

} // namespace zand::platform

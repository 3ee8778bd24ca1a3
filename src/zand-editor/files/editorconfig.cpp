/*
 * Works out the editor settings for one path by climbing from its folder towards the file system
 * root, or to a config marked root. Config text found on the way is parsed into sections whose
 * globs become regular expressions, with numeric ranges kept beside them because the expression
 * does not compare numbers. Matching sections are then applied from the outermost config inwards,
 * so plain overwriting gives the nearer and later values the last word.
 */
#include "zand-editor/files/editorconfig.h"

#include "zand-platform/ascii.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/regex.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::editor {

namespace {

// A path is short; a pattern that needs more steps than this against one is
// hostile, and its section does not apply.
constexpr platform::RegexLimits GLOB_LIMITS{.match_limit = 100000, .depth_limit = 2000};

// Entry k of ranges belongs to capture group k + 1 of pattern, so the two have to come from the
// same translated glob. Properties stay in file order, because a repeated key is settled by
// applying the later one last.
struct Section {
    std::optional<platform::Regex> pattern; // none: the glob did not compile
    std::vector<std::pair<int64_t, int64_t>> ranges;
    std::vector<std::pair<std::string, std::string>> properties; // keys lower-cased, values as written
};

struct ConfigFile {
    std::filesystem::path folder;
    bool root = false;
    std::vector<Section> sections;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && platform::is_ascii_white_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && platform::is_ascii_white_space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = platform::ascii_lower(c);
    return out;
}

// A char as a literal of the expression.
void append_literal(std::string& out, char c) {
    auto u = static_cast<unsigned char>(c);
    // Letters and digits stay bare, since a backslash can give them a meaning of their own, as in
    // \d. Bytes from 0x80 up are parts of multi-byte UTF-8 characters, which a backslash in the
    // middle would break.
    bool plain =
        u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!plain) out.push_back('\\');
    out.push_back(c);
}

// The index of the brace that closes the one at `open`, counting nested
// braces and skipping escaped chars; npos when there is none.
size_t matching_brace(std::string_view t, size_t open) {
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i] == '\\') {
            ++i;
        } else if (t[i] == '{') {
            ++depth;
        } else if (t[i] == '}' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Tells an alternation from literal braces. The content a,b has such a comma; in {{a,b}} the comma
// is one level down, so the outer braces stay literal and the inner ones alternate.
bool has_top_level_comma(std::string_view content) {
    int depth = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        char c = content[i];
        if (c == '\\')
            ++i;
        else if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        else if (c == ',' && depth == 0)
            return true;
    }
    return false;
}

// "n..m" with both ends accepted by parse_signed_integer.
std::optional<std::pair<int64_t, int64_t>> numeric_range(std::string_view content) {
    size_t dots = content.find("..");
    if (dots == std::string_view::npos) return std::nullopt;
    auto a = parse_signed_integer(content.substr(0, dots));
    auto b = parse_signed_integer(content.substr(dots + 2));
    if (!a || !b) return std::nullopt;
    // The ends may come in either order: 3..1 gives the pair (1, 3), so the later test needs just
    // one low and one high bound.
    return std::pair(std::min(*a, *b), std::max(*a, *b));
}

// Whether the glob holds a slash outside square brackets.
bool anchored_glob(std::string_view t) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '/') return true;
        // A bracket pair with a slash inside is not skipped: translate_editorconfig_glob reads its
        // opening bracket as a plain character, so the slash separates folders and counts here.
        if (t[i] == '[') {
            size_t close = t.find(']', i + 1);
            if (close != std::string_view::npos &&
                t.substr(i + 1, close - i - 1).find('/') == std::string_view::npos)
                i = close;
        }
    }
    return false;
}

// Overwrites one setting, so the order of calls decides which value wins. The key must arrive
// lower-cased; the value is lower-cased here. A value that is not understood leaves the earlier
// setting in place, unlike unset, which clears it.
void apply_property(EditorConfigSettings& s, std::string_view key, std::string_view raw_value) {
    std::string value = lower(raw_value);
    bool unset = value == "unset";
    auto positive = [&]() -> std::optional<uint64_t> {
        if (value.starts_with('-')) return std::nullopt;
        auto n = parse_signed_integer(value);
        if (!n || *n <= 0) return std::nullopt;
        return uint64_t(*n);
    };
    auto boolean = [&](std::optional<bool>& field) {
        if (unset)
            field.reset();
        else if (value == "true")
            field = true;
        else if (value == "false")
            field = false;
    };
    if (key == "tab_width") {
        if (unset)
            s.tab_width.reset();
        else if (auto n = positive())
            s.tab_width = *n;
    } else if (key == "indent_size") {
        if (unset)
            s.indent_size.reset();
        else if (value == "tab")
            s.indent_size = IndentSize::tab();
        else if (auto n = positive())
            s.indent_size = IndentSize::of(*n);
    } else if (key == "indent_style") {
        if (unset)
            s.indent_style.reset();
        else if (value == "tab")
            s.indent_style = IndentStyle::Tab;
        else if (value == "space")
            s.indent_style = IndentStyle::Space;
    } else if (key == "end_of_line") {
        if (unset)
            s.end_of_line.reset();
        else if (value == "lf")
            s.end_of_line = core::LineEnding::Lf;
        else if (value == "crlf")
            s.end_of_line = core::LineEnding::CrLf;
        else if (value == "cr")
            s.end_of_line = core::LineEnding::Cr;
    } else if (key == "insert_final_newline") {
        boolean(s.insert_final_newline);
    } else if (key == "trim_trailing_whitespace") {
        boolean(s.trim_trailing_whitespace);
    }
}

// The preamble lasts until the first section header; root counts only there, and other preamble
// keys are dropped. A line that fits no known form is skipped without affecting the rest.
ConfigFile parse_config(std::string_view text, std::filesystem::path folder) {
    ConfigFile file;
    file.folder = std::move(folder);
    bool in_preamble = true;
    while (!text.empty()) {
        size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            in_preamble = false;
            EditorConfigGlob glob = translate_editorconfig_glob(line.substr(1, line.size() - 2));
            Section section;
            if (auto re = platform::Regex::compile(glob.expression, platform::RegexSyntax::Utf, GLOB_LIMITS))
                section.pattern = std::move(*re);
            section.ranges = std::move(glob.ranges);
            // Stored even when its glob did not compile, so that the properties below go to this
            // section and drop out with it instead of landing in the section before.
            file.sections.push_back(std::move(section));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key = lower(trim(line.substr(0, eq)));
        std::string_view value = trim(line.substr(eq + 1));
        if (in_preamble) {
            if (key == "root") file.root = platform::equals_ignoring_ascii_case(value, "true");
        } else {
            // back() is valid here because in_preamble turns false only in the branch that also
            // pushes a section.
            file.sections.back().properties.emplace_back(std::move(key), std::string(value));
        }
    }
    return file;
}

// The expression checks the shape of the path and the loop then checks the numbers: f{1..3} lets
// f7 through the expression, and the range test turns it down.
bool section_matches(const Section& section, std::string_view relative) {
    if (!section.pattern) return false;
    platform::RegexMatch m = section.pattern->match_whole(relative);
    if (!m.matched()) return false; // a search that hit a limit counts as no match
    for (size_t k = 0; k < section.ranges.size(); ++k) {
        if (k + 1 >= m.groups.size() || !m.groups[k + 1]) return false;
        auto [start, end] = *m.groups[k + 1];
        auto n = parse_signed_integer(relative.substr(start, end - start));
        // The expression takes digits of any length, so a number too large for int64_t reaches
        // this point and counts as outside the range; 007 is read as 7.
        if (!n || *n < section.ranges[k].first || *n > section.ranges[k].second) return false;
    }
    return true;
}

// The path below `folder` as names joined by "/"; none when a component is
// not a plain name or not valid UTF-8.
std::optional<std::string> relative_path(const std::filesystem::path& path,
                                         const std::filesystem::path& folder) {
    // Works on the text of the paths without touching the disk. A path outside the folder yields a
    // leading .. component, which the loop refuses.
    std::filesystem::path rel = path.lexically_relative(folder);
    std::string out;
    for (const std::filesystem::path& part : rel) {
        const std::string& name = part.native();
        if (name.empty() || name == "." || name == ".." || !platform::utf8_is_valid(name))
            return std::nullopt;
        if (!out.empty()) out.push_back('/');
        out += name;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

} // namespace

std::optional<int64_t> parse_signed_integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a negative number, which reaches the minimum as well.
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. The division rounds toward
        // zero: for the digit 9 the bound is -922337203685477579, so a value of
        // -922337203685477580 is refused, while the digit 8 still passes and gives the minimum
        // exactly.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

EditorConfigGlob translate_editorconfig_glob(std::string_view glob) {
    // Has to be asked before the leading slash goes, because /a.txt is tied to the config's folder
    // by that slash alone, while a.txt matches at any depth below it.
    bool anchored = anchored_glob(glob);
    if (glob.starts_with('/')) glob.remove_prefix(1);
    EditorConfigGlob result;
    std::string tr;
    // Open braces whose closing brace is still ahead: where it is, and
    // whether it closes an alternation (else a literal brace).
    struct OpenBrace {
        size_t close;
        bool alternation;
    };
    std::vector<OpenBrace> open;
    for (size_t i = 0; i < glob.size();) {
        char c = glob[i];
        if (c == '*') {
            if (i + 1 < glob.size() && glob[i + 1] == '*') {
                if (i + 2 < glob.size() && glob[i + 2] == '/') {
                    tr += "(?:.*/)?";
                    i += 3;
                } else {
                    tr += ".*";
                    i += 2;
                }
            } else {
                tr += "[^/]*";
                ++i;
            }
        } else if (c == '?') {
            tr += "[^/]";
            ++i;
        } else if (c == '[') {
            size_t close = glob.find(']', i + 1);
            std::string_view content =
                close == std::string_view::npos ? std::string_view() : glob.substr(i + 1, close - i - 1);
            if (close == std::string_view::npos || content.find('/') != std::string_view::npos) {
                tr += "\\[";
                ++i;
                continue;
            }
            if (content.starts_with('!')) {
                // The slash joins the excluded characters, as a negated class would otherwise
                // match one and reach into another folder: [!ab] becomes [^/ab].
                tr += "[^/";
                content.remove_prefix(1);
            } else {
                tr += "[";
            }
            for (char k : content) {
                if (k == '-')
                    tr.push_back('-');
                else
                    append_literal(tr, k);
            }
            tr += "]";
            i = close + 1;
        } else if (c == '{') {
            size_t close = matching_brace(glob, i);
            if (close == std::string_view::npos) {
                tr += "\\{";
                ++i;
                continue;
            }
            std::string_view content = glob.substr(i + 1, close - i - 1);
            if (auto range = numeric_range(content)) {
                tr += "([+-]?[0-9]+)";
                result.ranges.push_back(*range);
                i = close + 1;
            } else if (has_top_level_comma(content)) {
                tr += "(?:";
                open.push_back({close, true});
                ++i;
            } else {
                tr += "\\{";
                open.push_back({close, false});
                ++i;
            }
        } else if (c == '}') {
            if (!open.empty() && open.back().close == i) {
                tr += open.back().alternation ? ")" : "\\}";
                open.pop_back();
            } else {
                tr += "\\}";
            }
            ++i;
        } else if (c == ',') {
            tr += !open.empty() && open.back().alternation ? "|" : "\\,";
            ++i;
        } else if (c == '\\') {
            if (i + 1 < glob.size()) {
                append_literal(tr, glob[i + 1]);
                i += 2;
            } else {
                tr += "\\\\";
                ++i;
            }
        } else {
            append_literal(tr, c);
            ++i;
        }
    }
    result.expression = anchored ? "^" + tr + "$" : "^(?:.*/)?" + tr + "$";
    return result;
}

namespace {

// The bytes of a folder's .editorconfig when it is a regular file owned by
// us or by root. A shared folder such as /tmp lets anyone plant one, and it
// would rewrite our saves below it; git skips another user's repository
// alike. Only a regular file is read: a pipe of that name would block.
std::optional<std::string> read_trusted_config(const std::filesystem::path& file) {
    auto opened = platform::open_regular_file(file);
    if (!opened) return std::nullopt;
    // The owner is taken from the open descriptor and not from the path, so it belongs to the very
    // file that is read below even if the name is replaced meanwhile.
    struct stat st {};
    if (::fstat(opened->get(), &st) != 0) return std::nullopt;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(opened->get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A failed read drops what came before it, so a half-read config is not applied.
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(buffer, size_t(n));
    }
}

} // namespace

EditorConfigSettings editorconfig_for_path(const std::filesystem::path& given) {
    std::error_code ec;
    // Made absolute so that the climb can reach the root, and normalized because folders are
    // compared by their text. If that fails, the path is used as given.
    std::filesystem::path path = std::filesystem::absolute(given, ec).lexically_normal();
    if (ec) path = given;
    std::vector<ConfigFile> files;
    std::filesystem::path folder = path.parent_path();
    for (;;) {
        std::optional<std::string> text = read_trusted_config(folder / ".editorconfig");
        if (text && platform::utf8_is_valid(*text)) {
            files.push_back(parse_config(*text, folder));
            // Tested after the push, so a config marked root still contributes its own sections.
            if (files.back().root) break;
        }
        std::filesystem::path parent = folder.parent_path();
        if (parent == folder || parent.empty()) break;
        folder = std::move(parent);
    }
    EditorConfigSettings settings;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        std::optional<std::string> relative = relative_path(path, it->folder);
        if (!relative) continue;
        for (const Section& section : it->sections) {
            if (!section_matches(section, *relative)) continue;
            for (const auto& [key, value] : section.properties)
                apply_property(settings, key, value);
        }
    }
    return settings;
}

} // namespace zand::editor

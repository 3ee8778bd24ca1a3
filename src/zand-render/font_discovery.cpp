/*
 * Builds the window's FontSet from ordered candidate lists, where the first file that opens wins.
 * discover_fonts gathers monospace and interface candidates from the settings, fc-match and fixed
 * paths (and ZAND_FONT for monospace), opens those and a math font at once, and leaves italic, CJK
 * and emoji as pending slots. Of the fonts it looks for, only a missing monospace one is an error.
 * PendingFontDiscovery runs the same function on its own thread; its Run holds the inputs, the
 * thread and the result, and is joined before the result is read. The font language must be set
 * before discovery to shape its fc-match patterns.
 */
#include "zand-render/font_discovery.h"

#include "zand-platform/ascii.h"
#include "zand-platform/invariant.h"
#include "zand-platform/utf8.h"
#include "zand-render/fc_match.h"

#include <cstdlib>
#include <fmt/format.h>
#include <mutex>
#include <system_error>
#include <thread>

namespace zand::render {

namespace fs = std::filesystem;

namespace {

// `fc-match` patterns.
constexpr std::string_view MONOSPACE_PATTERN = "monospace";
constexpr std::string_view INTERFACE_PATTERN = "sans-serif";
constexpr std::string_view CJK_PATTERN = "sans-serif:lang=";
constexpr std::string_view EMOJI_PATTERN = "emoji";

// Guards g_font_language, which discovery may read on its own thread while another one sets it;
// readers get a copy.
std::mutex g_language_mutex;
std::optional<std::string> g_font_language;

std::vector<FontCandidate> candidates_of(const std::vector<fs::path>& paths) {
    std::vector<FontCandidate> out;
    for (const fs::path& p : paths)
        out.push_back({p, std::nullopt});
    return out;
}

// The first candidate that opens, and which one it was.
std::optional<std::pair<FontFile, size_t>> open_first(const std::vector<FontCandidate>& candidates) {
    // The index goes back with the font because the italic search needs the candidate that opened,
    // not just its file.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (auto font = FontFile::open(candidates[i], true)) return std::pair{std::move(*font), i};
    return std::nullopt;
}

// A path as the error text lists it: quoted, with quotes, backslashes and
// control chars escaped, and bytes that are not UTF-8 as \xNN.
void append_quoted_path(std::string& out, std::string_view path) {
    out += '"';
    for (size_t i = 0; i < path.size();) {
        auto step = platform::utf8_decode(path, i);
        if (!step.valid) {
            out += fmt::format("\\x{:02X}", uint8_t(path[i]));
            // Only one byte is skipped, so decoding resumes right after it and each bad byte is
            // listed by itself.
            i += 1;
            continue;
        }
        char32_t c = step.cp;
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            out += fmt::format("\\u{{{:x}}}", uint32_t(c));
        else
            out.append(path.substr(i, step.len));
        i += step.len;
    }
    out += '"';
}

} // namespace

FontSources FontSources::system() {
    FontSources s;
    s.monospace = {"/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf",
                   "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                   "/usr/share/fonts/TTF/DejaVuSansMono.ttf",
                   "/usr/share/fonts/liberation/LiberationMono-Regular.ttf"};
    s.interface = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
                   "/usr/share/fonts/noto/NotoSans-Regular.ttf"};
    s.math = {"/usr/share/fonts/opentype/stix/STIXTwoMath-Regular.otf",
              "/usr/share/fonts/opentype/lmodern/latinmodern-math.otf",
              "/usr/share/fonts/texlive-lm-math/latinmodern-math.otf",
              // Debian's DejaVu extras: without any math font, formulas'
              // italic letters (U+1D434 onwards) would have no glyph at all.
              "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf"};
    s.cjk = {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
             "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
             "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
    s.emoji = {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"};
    return s;
}

bool set_font_language(std::optional<std::string_view> tag) {
    std::lock_guard lock(g_language_mutex);
    // Setting the same tag again, or clearing an unset one, counts as no change. The presence test
    // comes first so that the stored text is dereferenced only when there is one.
    bool changed = tag.has_value() != g_font_language.has_value() || (tag && *tag != *g_font_language);
    g_font_language = tag ? std::optional<std::string>(*tag) : std::nullopt;
    return changed;
}

std::optional<std::string> get_font_language() {
    std::lock_guard lock(g_language_mutex);
    return g_font_language;
}

std::string cjk_language_tag() {
    if (auto language = get_font_language()) return *language;
    std::string text;
    // The first variable with usable text decides alone: LC_ALL=en_US.UTF-8 with LANG=ja_JP.UTF-8
    // ends in zh-cn, not ja-jp.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value && platform::utf8_is_valid(value)) {
            text = value;
            break;
        }
    }
    // Cuts the encoding and modifier: zh_TW.UTF-8 becomes zh_TW here and zh-tw after the loop.
    text = text.substr(0, text.find_first_of("@."));
    for (char& c : text) {
        c = platform::ascii_lower(c);
        if (c == '_') c = '-';
    }
    std::string_view head = std::string_view(text).substr(0, text.find('-'));
    if (head == "ja" || head == "ko" || (head == "zh" && text.size() > 2)) return text;
    return "zh-cn";
}

std::optional<FontCandidate> fc_match_sans_serif(std::string_view suffix, std::chrono::milliseconds limit) {
    return fc_match(std::string(INTERFACE_PATTERN) + std::string(suffix), limit);
}

std::string no_monospace_font_error(const std::vector<FontCandidate>& tried) {
    std::string list = "[";
    for (size_t i = 0; i < tried.size(); ++i) {
        if (i) list += ", ";
        append_quoted_path(list, tried[i].path.native());
    }
    list += "]";
    return "找不到等宽字体，尝试过：" + list +
           "。可以用 ZAND_FONT 指定字体文件，或在配置里设置 editor.font。";
}

std::vector<FontCandidate> find_italic_candidates(const FontCandidate& candidate, const FontFile& font,
                                                  FontIndex& index) {
    std::vector<FontCandidate> out;
    std::string name = candidate.path.filename().native();
    if (name.empty() || name == "." || name == "..") return out;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return out; // no extension
    std::string stem = name.substr(0, dot), extension = name.substr(dot + 1);
    if (!platform::utf8_is_valid(stem) || !platform::utf8_is_valid(extension)) return out;

    if (platform::equals_ignoring_ascii_case(extension, "ttc")) {
        std::optional<std::string> ps =
            candidate.postscript_name ? candidate.postscript_name : font.postscript_name();
        // The new name is returned without checking that the collection has such a face, and the
        // index is not asked. Without a PostScript name the search goes on to the index below.
        if (ps) {
            std::string italic = *ps;
            // Drops the 8 characters of the suffix, so Foo-Regular gives Foo-Italic; a name
            // without it simply gains -Italic.
            if (italic.ends_with("-Regular")) italic.resize(italic.size() - 8);
            out.push_back({candidate.path, italic + "-Italic"});
            return out;
        }
    } else {
        std::vector<std::string> names;
        if (size_t at = stem.find("Regular"); at != std::string::npos)
            names.push_back(stem.substr(0, at) + "Italic" + stem.substr(at + 7));
        // Keeps the bracketed part of the name at the end: Foo[wght] becomes Foo-Italic[wght].
        if (size_t at = stem.find('['); at != std::string::npos)
            names.push_back(stem.substr(0, at) + "-Italic[" + stem.substr(at + 1));
        for (const char* suffix : {"Italic", "-Italic", "-Oblique", "i"})
            names.push_back(stem + suffix);
        for (const std::string& n : names) {
            fs::path path = candidate.path;
            path.replace_filename(n + "." + extension);
            std::error_code ec;
            // Every existing sibling is kept, in the order the names were built; the error code
            // makes a path that cannot be checked count as absent instead of throwing.
            if (fs::is_regular_file(path, ec)) out.push_back({std::move(path), std::nullopt});
        }
    }
    if (!out.empty()) return out;
    // Reached only when no sibling was found. A match without italic_found is dropped, so the
    // result can be empty.
    if (auto family = font.family_name()) {
        auto match = index.find_styled_font(*family, false, true);
        if (match && match->italic_found) out.push_back({match->path, std::nullopt});
    }
    return out;
}

std::expected<FontSetRef, std::string>
discover_fonts(const std::optional<config::FontSetting>& editor_font,
               const std::optional<config::FontSetting>& interface_font, const FontSources& sources) {
    FontIndex& index = sources.index ? *sources.index : process_font_index();
    std::vector<FontCandidate> monospace, interface;
    // Pushed first, so it outranks the setting, fc-match and the fixed paths; when it does not
    // open, the search moves on to them.
    if (const char* forced = std::getenv("ZAND_FONT")) monospace.push_back({forced, std::nullopt});
    if (editor_font)
        if (auto c = resolve_font_setting(*editor_font, index)) monospace.push_back(std::move(*c));
    if (interface_font)
        if (auto c = resolve_font_setting(*interface_font, index)) interface.push_back(std::move(*c));

    std::optional<std::string> language = get_font_language();
    std::string suffix = language ? ":lang=" + *language : std::string();
    std::optional<FontCandidate> interface_match, monospace_match;
    {
        std::optional<std::thread> second;
        try {
            second.emplace([&] { interface_match = fc_match_sans_serif(suffix, sources.fc_match_limit); });
        } catch (const std::system_error&) {
            ZAND_INVARIANT(false, "font discovery could not start its fc-match thread");
        }
        // Runs here while the other match runs on the thread, so the wait is roughly the longer of
        // the two, not their sum.
        monospace_match = fc_match(std::string(MONOSPACE_PATTERN) + suffix, sources.fc_match_limit);
        // Must come before interface_match is read, as the thread writes it by reference, and
        // before second is destroyed, since destroying a joinable std::thread ends the process.
        second->join();
    }
    if (monospace_match) monospace.push_back(std::move(*monospace_match));
    for (FontCandidate& c : candidates_of(sources.monospace))
        monospace.push_back(std::move(c));
    if (interface_match) interface.push_back(std::move(*interface_match));
    for (FontCandidate& c : candidates_of(sources.interface))
        interface.push_back(std::move(c));

    PendingFont cjk{candidates_of(sources.cjk), std::string(CJK_PATTERN) + cjk_language_tag()};
    PendingFont emoji{candidates_of(sources.emoji), std::string(EMOJI_PATTERN)};

    auto mono = open_first(monospace);
    if (!mono) return std::unexpected(no_monospace_font_error(monospace));
    const FontCandidate& mono_candidate = monospace[mono->second];
    auto ui = open_first(interface);
    // With no interface font the monospace candidates are tried again, which opens a separate
    // FontFile.
    if (!ui) ui = open_first(monospace);
    // The monospace file vanished between the two openings: the interface
    // slot must hold a font, so it shares the monospace font's bytes.
    if (!ui) ui = std::pair{mono->first.share(), mono->second};
    // Has to run before mono->first is moved into the slots below.
    std::vector<FontCandidate> italic = find_italic_candidates(mono_candidate, mono->first, index);
    auto math = open_first(candidates_of(sources.math));

    // The order is monospace, interface, italic, math, CJK, emoji. A missing math font still takes
    // up its place, or the two after it would shift.
    std::vector<FontSlot> slots;
    slots.push_back(std::move(mono->first));
    slots.push_back(std::move(ui->first));
    slots.push_back(PendingFont{std::move(italic), std::nullopt});
    if (math)
        slots.push_back(std::move(math->first));
    else
        slots.push_back(MissingFont{});
    slots.push_back(std::move(cjk));
    slots.push_back(std::move(emoji));
    FontSetRef fonts = FontSet::create(std::move(slots), sources.fc_match_limit);
    for (uint8_t r : {SLOT_MONOSPACE, SLOT_INTERFACE, SLOT_MATH})
        fonts->fill_ascii_table(r);
    return fonts;
}

// The thread works on this object by address, so it must stay in place and outlive the thread. The
// result is empty until discover finishes, and other threads may read it only after wait.
struct PendingFontDiscovery::Run {
    std::optional<config::FontSetting> editor_font;
    std::optional<config::FontSetting> interface_font;
    FontSources sources;
    std::optional<std::expected<FontSetRef, std::string>> result;
    std::thread thread;

    void discover() { result = discover_fonts(editor_font, interface_font, sources); }
    void wait() {
        // Does nothing when no thread was started or it was joined before, so calls may repeat.
        if (thread.joinable()) thread.join();
    }
};

PendingFontDiscovery::PendingFontDiscovery(std::unique_ptr<Run> run) : m_run(std::move(run)) {}
PendingFontDiscovery::PendingFontDiscovery(PendingFontDiscovery&&) noexcept = default;

PendingFontDiscovery& PendingFontDiscovery::operator=(PendingFontDiscovery&& other) noexcept {
    // Replacing a Run whose thread is still joinable would destroy that std::thread and end the
    // process.
    if (m_run) m_run->wait();
    m_run = std::move(other.m_run);
    return *this;
}

PendingFontDiscovery::~PendingFontDiscovery() {
    if (m_run) m_run->wait();
}

PendingFontDiscovery PendingFontDiscovery::start(std::optional<config::FontSetting> editor_font,
                                                 std::optional<config::FontSetting> interface_font,
                                                 FontSources sources) {
    auto run = std::make_unique<Run>();
    // The inputs must be in place before the thread starts, as it reads them without a lock.
    run->editor_font = std::move(editor_font);
    run->interface_font = std::move(interface_font);
    run->sources = std::move(sources);
    try {
        // The raw pointer stays valid when run is moved into the returned object, because only
        // ownership moves, not the Run.
        run->thread = std::thread([r = run.get()] { r->discover(); });
    } catch (const std::system_error&) {
        // take() discovers on its caller's thread.
    }
    return PendingFontDiscovery(std::move(run));
}

std::expected<FontSetRef, std::string> PendingFontDiscovery::take() {
    ZAND_INVARIANT(m_run != nullptr, "a font discovery's result is taken twice");
    // Emptying m_run first makes a second take trip the check above and leaves the destructor
    // nothing to wait for.
    std::unique_ptr<Run> run = std::move(m_run);
    run->wait();
    // Still empty only when start could not create the thread; discover then runs here and blocks
    // the caller.
    if (!run->result) run->discover();
    return std::move(*run->result);
}

} // namespace zand::render

#pragma once
// Finding a window's fonts without a font library of the system: fixed paths
// of common distributions, the `fc-match` program, and the editor's own
// index of the font folders. The result is a `FontSet` with the monospace,
// interface and math fonts loaded, and the italic, CJK and emoji slots
// pending until first use.
//
// Concurrency: `discover_fonts` runs on the calling thread (the main thread)
// and waits for its own second thread, which runs one `fc-match`. The font
// language is process-wide behind a lock.

#include "zand-config/font_setting.h"
#include "zand-render/font_file.h"
#include "zand-render/font_index.h"
#include "zand-render/font_set.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::render {

// Where discovery looks besides the settings and ZAND_FONT.
struct FontSources {
    std::vector<std::filesystem::path> monospace;
    std::vector<std::filesystem::path> interface;
    std::vector<std::filesystem::path> math;
    std::vector<std::filesystem::path> cjk;
    std::vector<std::filesystem::path> emoji;
    std::chrono::milliseconds fc_match_limit = FC_MATCH_TIME_LIMIT;
    // The index that family names are looked up in; the process's when null.
    FontIndex* index = nullptr;

    // The fixed paths of common Linux distributions.
    static FontSources system();
};

// The window's fonts, or the error text when no monospace font opens.
std::expected<FontSetRef, std::string>
discover_fonts(const std::optional<config::FontSetting>& editor_font,
               const std::optional<config::FontSetting>& interface_font,
               const FontSources& sources = FontSources::system());

// `discover_fonts` started on a thread of its own, so that the `fc-match`
// runs overlap what the caller does meanwhile (a start loads the window
// system). Its result is taken once; destroying it untaken waits for the
// thread. Where no thread can start, `take` discovers on the calling thread.
class PendingFontDiscovery {
  public:
    static PendingFontDiscovery start(std::optional<config::FontSetting> editor_font,
                                      std::optional<config::FontSetting> interface_font,
                                      FontSources sources = FontSources::system());
    PendingFontDiscovery(PendingFontDiscovery&&) noexcept;
    PendingFontDiscovery& operator=(PendingFontDiscovery&&) noexcept;
    ~PendingFontDiscovery();

    // Waits for the discovery; what `discover_fonts` would have returned.
    std::expected<FontSetRef, std::string> take();

  private:
    struct Run;
    explicit PendingFontDiscovery(std::unique_ptr<Run> run);
    std::unique_ptr<Run> m_run;
};

// The italic face's candidates for the monospace font opened from
// `candidate`: a sibling file named like the regular one (a collection: the
// same file with the PostScript name's "-Regular" made "-Italic"), else the
// family's italic file in the index.
std::vector<FontCandidate> find_italic_candidates(const FontCandidate& candidate, const FontFile& font,
                                                  FontIndex& index);

// The tag of the CJK fallback pattern: the font language when set; else
// ja-*, ko-* and zh-* (beyond a bare "zh") from LC_ALL, LC_CTYPE or LANG;
// else "zh-cn".
std::string cjk_language_tag();

// The font language ("zh-cn" while the interface is Chinese); true when the
// stored value changed.
bool set_font_language(std::optional<std::string_view> tag);
std::optional<std::string> get_font_language();

// `fc_match` of "sans-serif" followed by `suffix`.
std::optional<FontCandidate> fc_match_sans_serif(std::string_view suffix,
                                                 std::chrono::milliseconds limit = FC_MATCH_TIME_LIMIT);

// The error text that lists the monospace candidates tried.
std::string no_monospace_font_error(const std::vector<FontCandidate>& tried);

} // namespace zand::render

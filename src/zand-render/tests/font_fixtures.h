#pragma once
// Font files for tests: the fixtures made by fonts/make-fixtures, and the
// Debian fonts that scripts/install-deps installs.

#include "zand-render/font_file.h"
#include "zand-render/font_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zand::render::test {

inline std::filesystem::path fixture_font(const std::string& name) {
    return std::filesystem::path(ZAND_FONT_FIXTURES) / name;
}

inline const std::filesystem::path DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";
inline const std::filesystem::path NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline const std::filesystem::path NOTO_EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

inline std::filesystem::path dejavu(const std::string& name) {
    return DEJAVU_DIR / name;
}

inline std::optional<FontFile> open_font(const std::filesystem::path& path, bool default_weight = true,
                                         std::optional<std::string> postscript_name = std::nullopt) {
    return FontFile::open(FontCandidate{path, std::move(postscript_name)}, default_weight);
}

// Font slots for test font sets. A file that does not open fails the test
// and gives a missing slot.
FontSlot loaded_slot(const std::filesystem::path& path,
                     std::optional<std::string> postscript_name = std::nullopt);
FontSlot pending_slot(std::vector<std::filesystem::path> candidates,
                      std::optional<std::string> pattern = std::nullopt);
// A font set over the slots with the ASCII tables of slots 0, 1 and 3 filled,
// as discovery leaves them.
FontSetRef make_font_set(std::vector<FontSlot> slots,
                         std::chrono::milliseconds fc_match_limit = FC_MATCH_TIME_LIMIT);
// DejaVu Sans Mono, DejaVu Sans, the mono oblique pending, no math font, and
// CJK and emoji fallbacks pending on their fixed paths (no pattern).
FontSetRef dejavu_font_set();

// Writes `text` to a file, replacing it.
void write_file(const std::filesystem::path& path, std::string_view text);
// A symbolic link at `link` to `target`.
void link_to(const std::filesystem::path& target, const std::filesystem::path& link);

// The output of a command run through the shell, when it succeeded.
std::optional<std::string> command_output(const std::string& command);

} // namespace zand::render::test

// Skips a test whose system fonts are not installed.
#define ZAND_NEED_FONT(path)                                                                                 \
    do {                                                                                                     \
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "needs " << (path) << " (scripts/install-deps)"; \
    } while (false)

namespace zand::render::test {

// A fake `fc-match` first on PATH (the system folders after it, or nothing
// else with `alone`) for one test. It appends its arguments, NUL-separated
// and ended by a line feed, to `log`, copies what it reads from standard
// input to `stdin_copy`, and answers each pattern from `answers` (printf
// format text), exiting 1 for any other.
class FakeFcMatch {
  public:
    struct Answer {
        std::string pattern;
        std::string output; // written with printf '%s'
        int status = 0;
        bool hang = false;
    };
    explicit FakeFcMatch(std::vector<Answer> answers, bool alone = false);
    ~FakeFcMatch();
    // The argument lists of the runs so far.
    std::vector<std::vector<std::string>> calls() const;
    std::string stdin_copy() const;
    const std::filesystem::path& folder() const { return m_dir; }

  private:
    std::filesystem::path m_dir;
    std::optional<std::string> m_old_path;
};

// PATH without any `fc-match` for one test.
class NoFcMatch {
  public:
    NoFcMatch();
    ~NoFcMatch();

  private:
    std::filesystem::path m_dir;
    std::optional<std::string> m_old_path;
};

} // namespace zand::render::test

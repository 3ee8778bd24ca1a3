// Comparing two files: both are read, and when they differ their
// comparison opens as a named tab at its first change.

#include "zand-app/app/app.h"
#include "zand-app/workspace/compare/file_comparison.h"
#include "zand-core/line_diff.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-editor/open_document.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/error.h"
#include "zand-platform/path_components.h"
#include "zand-platform/unique_fd.h"
#include "zand-syntax/language.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <utility>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// Rows kept above the first change when a comparison opens.
constexpr uint64_t ROWS_ABOVE_FIRST_CHANGE = 3;

std::string message_with_name(std::string_view id, const std::string& name) {
    return i18n::format_message_current(id, i18n::MessageArgs().set("name", name));
}

// A side's title: its path inside the window's folder, else the whole path.
std::string side_title(const std::optional<fs::path>& folder, const fs::path& path) {
    if (folder && platform::path_starts_with(path.native(), folder->native())) {
        fs::path inside = path.lexically_relative(*folder);
        if (!inside.empty() && inside != ".") return inside.string();
    }
    return path.string();
}

} // namespace

std::string compare_display_name(const fs::path& path) {
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return path.string();
    return name.string();
}

std::expected<std::string, std::string> read_compare_text(const fs::path& path) {
    const std::string name = compare_display_name(path);
    auto read_failed = [&](const platform::Error& error) {
        return std::unexpected(i18n::format_message_current(
            "workspace-compare-read-failed", i18n::MessageArgs().set("name", name).set("error", error.text())));
    };
    auto too_large = [&] { return std::unexpected(message_with_name("workspace-compare-too-large", name)); };
    // Not blocking: a pipe with no writer would hold the window forever.
    platform::ErrorOr<platform::UniqueFd> fd = platform::UniqueFd::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (!fd) return read_failed(fd.error());
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0) return read_failed(platform::Error::from_last_errno("fstat", path.native()));
    if (S_ISREG(info.st_mode) && uint64_t(info.st_size) > MAX_COMPARED_BYTES) return too_large();

    // The size is checked again while reading: the file may grow meanwhile.
    std::string bytes;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::read(fd->get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return read_failed(platform::Error::from_last_errno("read", path.native()));
        }
        if (got == 0) break;
        if (bytes.size() + size_t(got) > MAX_COMPARED_BYTES) return too_large();
        bytes.append(buffer.data(), size_t(got));
    }
    // UTF-16 text is full of NUL bytes.
    if (!editor::has_utf16_bom(bytes) &&
        std::string_view(bytes).substr(0, BINARY_PROBE_BYTES).find('\0') != std::string_view::npos)
        return std::unexpected(message_with_name("workspace-compare-binary", name));
    return editor::decode_bytes_to_string(bytes).text;
}

uint64_t first_change_row(const DiffView& view) {
    return view.hunks.empty() ? 0 : view.hunks.front().old_start;
}

uint64_t comparison_row_count(const DiffView& view, uint64_t left_lines) {
    uint64_t rows = left_lines;
    for (const core::DiffHunk& hunk : view.hunks) {
        const uint64_t old_len = hunk.old_end - std::min(hunk.old_start, hunk.old_end);
        const uint64_t new_len = hunk.new_end - std::min(hunk.new_start, hunk.new_end);
        rows += std::max(old_len, new_len) - old_len;
    }
    return rows;
}

void App::compare_files(const fs::path& left, const fs::path& right) {
    // The left file's message wins, so the right one is not read after it.
    std::expected<std::string, std::string> left_text = read_compare_text(left);
    if (!left_text) {
        show_notice_owned(std::move(left_text.error()));
        needs_redraw = true;
        return;
    }
    std::expected<std::string, std::string> right_text = read_compare_text(right);
    if (!right_text) {
        show_notice_owned(std::move(right_text.error()));
        needs_redraw = true;
        return;
    }
    const std::string left_name = compare_display_name(left);
    const std::string right_name = compare_display_name(right);
    const uint64_t left_lines = core::split_lines(*left_text).size();

    // Both sides are coloured as the right file's language.
    const syntax::Language& language = syntax::language_for_file_name(right.filename().native());
    auto comparison = std::make_shared<FileComparison>(
        FileComparison{editor::TextSnapshot::new_snapshot(side_title(folder, left), *left_text, left, language),
                       editor::TextSnapshot::new_snapshot(side_title(folder, right), *right_text, right, language),
                       {}});
    comparison->view = DiffView::rebuild(comparison->left.text, comparison->right.text);
    if (comparison->view.hunks.empty()) {
        show_notice_owned(i18n::format_message_current(
            "workspace-compare-identical", i18n::MessageArgs().set("left", left_name).set("right", right_name)));
        needs_redraw = true;
        return;
    }

    editor::DiffTabState tab{editor::DiffView::new_view(comparison->left, comparison->right)};
    (void)left_lines;
    const uint64_t first = first_change_row(comparison->view);
    // The same pair compared again replaces its tab in place.
    const size_t index = documents.put_named_document(left_name + " \u2194 " + right_name, std::move(tab));
    editor::Document& doc = documents.documents[index];
    doc.scroll_y = float(first - std::min(first, ROWS_ABOVE_FIRST_CHANGE));
    std::erase_if(file_comparisons, [&](const auto& entry) { return !documents.find_by_id(entry.first); });
    file_comparisons[doc.id] = std::move(comparison);
    focus = Focus::Editor;
    relayout();
    clamp_active_editor_scroll();
    needs_redraw = true;
}

} // namespace zand::app

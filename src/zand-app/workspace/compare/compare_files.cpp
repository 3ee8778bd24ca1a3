// Comparing two files: both are read, and when they differ their
// comparison opens as a named tab at its first change.

#include "zand-app/app/app.h"
#include "zand-app/diff/state/diff_tabs.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/workspace/compare/file_comparison.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-editor/find/search_matcher.h"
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

    // Both sides are coloured as the right file's language. The right side
    // has no path: a comparison of two files never follows a document, nor
    // is a change reverted into one.
    const syntax::Language& language = syntax::language_for_file_name(right.filename().native());
    editor::DiffTabState tab{editor::DiffView::new_view(
        editor::TextSnapshot::new_snapshot(side_title(folder, left), *left_text, left, language),
        editor::TextSnapshot::new_snapshot(side_title(folder, right), *right_text, std::nullopt, language))};
    if (tab.view.hunks.empty()) {
        show_notice_owned(i18n::format_message_current(
            "workspace-compare-identical", i18n::MessageArgs().set("left", left_name).set("right", right_name)));
        needs_redraw = true;
        return;
    }
    const float scroll = first_change_scroll(tab.view);
    // The same pair compared again replaces its tab in place.
    const size_t index = documents.put_named_document(left_name + " \u2194 " + right_name, std::move(tab));
    documents.documents[index].scroll_y = scroll;
    focus = Focus::Editor;
    relayout();
    clamp_active_editor_scroll();
    needs_redraw = true;
}

} // namespace zand::app

// Bookmarks of the active document: toggled on the caret's line, stepped
// through with wrapping, listed in the places popup and cleared.

#include "zand-app/editor/navigation/bookmarks.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/internal.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/editor/navigation/text_tab.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::app {

namespace {

// Counted in code points from the first one that is not white space, not in bytes.
constexpr size_t BOOKMARK_PREVIEW_CHARS = 160;

// The line without its leading white space, cut to its first chars.
std::string bookmark_preview(const editor::Document& doc, uint64_t line) {
    // A bookmark past the last line gets an empty preview instead of a read outside the text.
    if (line >= doc.text().len_lines()) return {};
    std::string text = doc.text().line_text(line);
    // `start` at the text's size means that only white space has been seen so far. A real char's
    // offset is always smaller, so a blank line is still recognised after the walk.
    size_t start = text.size(), end = text.size();
    size_t kept = 0;
    bool more = false;
    platform::utf8_for_each(text, [&](char32_t c, size_t at, size_t len) {
        // The callback has no way to end the walk, so the chars after the cut are passed over
        // here.
        if (more) return;
        if (start == text.size()) {
            if (platform::is_white_space(c)) return;
            start = at;
        }
        // Tested before counting, so only a 161st char cuts the text and brings the ellipsis; a
        // rest of exactly 160 chars is shown whole.
        if (kept == BOOKMARK_PREVIEW_CHARS) {
            end = at;
            more = true;
            return;
        }
        ++kept;
        end = at + len;
    });
    if (start == text.size()) return {};
    std::string preview = text.substr(start, end - start);
    if (more) preview += "…";
    return preview;
}

} // namespace

std::vector<navigation::Place> bookmark_places(const editor::Document& doc) {
    std::vector<navigation::Place> places;
    places.reserve(doc.bookmarks.size());
    // A document without a path gives its places an empty one.
    const std::string path = doc.path ? doc.path->string() : std::string();
    const std::string shown = doc.display_name();
    for (uint64_t line : doc.bookmarks)
        places.push_back({std::nullopt, path, shown, bookmark_preview(doc, line), {}, line});
    return places;
}

void App::toggle_bookmark() {
    toggle_bookmark(BookmarkOp::Toggle);
}

void App::toggle_bookmark(BookmarkOp op) {
    editor::Document* doc = active_document();
    if (!doc || doc->pending || !tab_shows_text(*this, *doc)) return;
    if (op != BookmarkOp::Toggle) {
        // The binary searches here and in jump_to_bookmark need the bookmarks in ascending order;
        // whatever changes the list must keep it so.
        bool marked = std::ranges::binary_search(doc->bookmarks, caret_line(*doc));
        // Remove goes on only from a marked line and the remaining operation only from an unmarked
        // one, so the toggle below can only have the effect asked for. Otherwise nothing changes
        // and no notice appears.
        if (marked != (op == BookmarkOp::Remove)) return;
    }
    bool added = doc->toggle_bookmark();
    show_notice(i18n::format_message_current(added ? "editor-bookmark-added" : "editor-bookmark-removed"));
    needs_redraw = true;
}

void App::jump_to_bookmark(bool next) {
    const editor::Document* doc = active_document();
    if (!doc) return;
    const std::vector<uint64_t>& marks = doc->bookmarks;
    // Must come before the wrapping below, which reads the first or last bookmark of the list.
    if (marks.empty()) {
        show_notice(i18n::format_message_current("editor-bookmark-none"));
        return;
    }
    const uint64_t line = caret_line(*doc);
    uint64_t target = 0;
    // Both searches leave out the caret's own line, so repeated jumps move on. With bookmarks on
    // 3, 8 and 20 and the caret on 8, next goes to 20 and previous to 3; next from 20 wraps to 3,
    // and previous from 3 wraps to 20.
    if (next) {
        auto after = std::ranges::upper_bound(marks, line);
        target = after == marks.end() ? marks.front() : *after;
    } else {
        auto at = std::ranges::lower_bound(marks, line);
        target = at == marks.begin() ? marks.back() : *(at - 1);
    }
    go_to_location(target, 0, 0);
}

void App::list_bookmarks() {
    const editor::Document* doc = active_document();
    if (!doc) return;
    if (doc->bookmarks.empty()) {
        show_notice(i18n::format_message_current("editor-bookmark-none"));
        return;
    }
    open_places_popup(*this, navigation::PlaceKind::Bookmarks, "", bookmark_places(*doc));
    needs_redraw = true;
}

void App::clear_bookmarks() {
    editor::Document* doc = active_document();
    if (!doc) return;
    if (doc->bookmarks.empty()) {
        show_notice(i18n::format_message_current("editor-bookmark-none"));
        return;
    }
    // Taken before the list is emptied, since the notice tells how many were removed.
    uint64_t count = doc->bookmarks.size();
    doc->bookmarks.clear();
    show_notice(
        i18n::format_message_current("editor-bookmark-cleared", i18n::MessageArgs().set("count", count)));
}

} // namespace zand::app

// Blame annotations: turning them on and off, running git when a run is due
// (never while the user types), carrying the last result over to the
// unsaved text meanwhile, and the column's width, lines and presses.

#include "zand-app/git/blame.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/timed_work.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-core/table_layout.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <utility>

namespace zand::app {

namespace {

// Lines as git counts them: a last line without a break counts, the empty
// line after a final break does not.
size_t git_line_count(const platform::Rope& text) {
    const size_t breaks = text.len_line_breaks();
    return text.len_bytes() > text.line_to_byte(breaks) ? breaks + 1 : breaks;
}

// The first line starting at or after `byte`.
size_t first_line_from(const platform::Rope& text, size_t byte) {
    const size_t line = text.byte_to_line(byte);
    return text.line_to_byte(line) == byte ? line : line + 1;
}

// The tab shows the document's text as source, large or not.
bool shows_source(const editor::Document& doc) {
    return !doc.unsupported && !doc.image_preview && !doc.diff_tab && !doc.log_tab &&
           !doc.markdown_preview_only && (!doc.table_preview || doc.preview_split);
}

} // namespace

git::BlameResult adapt_blame_result(const git::BlameResult& old, const platform::Rope& old_text,
                                    const platform::Rope& new_text) {
    const size_t old_lines = git_line_count(old_text);
    const size_t new_lines = git_line_count(new_text);
    // Lines are equal with their breaks, so the shared lines are the ones
    // that end inside the equal bytes in both texts. A CR at the edge that
    // is a CR LF's in one text only ends no shared line: byte_to_line keeps
    // the LF on its CR's line.
    const size_t old_bytes = old_text.len_bytes(), new_bytes = new_text.len_bytes();
    const size_t head = core::common_affix_bytes(old_text, new_text, core::AffixEnd::Start);
    const size_t shorter = std::min(old_lines, new_lines);
    size_t leading = 0, trailing = 0;
    if (head == old_bytes && head == new_bytes) {
        leading = new_lines;
    } else {
        leading = std::min({old_text.byte_to_line(head), new_text.byte_to_line(head), shorter});
        const size_t tail =
            std::min<size_t>(core::common_affix_bytes(old_text, new_text, core::AffixEnd::End),
                             std::min(old_bytes, new_bytes) - head);
        trailing = std::min({old_lines - first_line_from(old_text, old_bytes - tail),
                             new_lines - first_line_from(new_text, new_bytes - tail), shorter - leading});
    }

    git::BlameResult adapted;
    adapted.commits = old.commits;
    auto found = std::ranges::find_if(adapted.commits, &git::BlameCommit::uncommitted);
    const uint32_t uncommitted = uint32_t(found - adapted.commits.begin());
    if (found == adapted.commits.end()) adapted.commits.emplace_back().uncommitted = true;
    // The old table may be shorter than its text, or odd: what it lacks is
    // uncommitted.
    auto old_entry = [&](size_t line) {
        return line < old.lines.size() && old.lines[line] < old.commits.size() ? old.lines[line]
                                                                               : uncommitted;
    };
    adapted.lines.resize(new_lines, uncommitted);
    for (size_t line = 0; line < leading; ++line)
        adapted.lines[line] = old_entry(line);
    for (size_t from_end = 1; from_end <= trailing; ++from_end)
        adapted.lines[new_lines - from_end] = old_entry(old_lines - from_end);
    return adapted;
}

std::optional<BlameTarget> blame_target(const App& app, uint64_t document) {
    if (!app.git.repository_root) return std::nullopt;
    const std::filesystem::path& root = *app.git.repository_root;
    const editor::Document* doc = app.documents.find_by_id(document);
    if (!doc || !doc->shows_source_text() || !doc->path) return std::nullopt;
    if (platform::path_starts_with(doc->path->native(), root.native())) return BlameTarget{root, *doc->path};
    // A link from outside to a file inside.
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(*doc->path, error);
    if (error || !platform::path_starts_with(real.native(), root.native())) return std::nullopt;
    return BlameTarget{root, std::move(real)};
}

namespace {

// Edited since the result: carried over at once, git a while later.
void carry_over_edits(App& app, const editor::Document& doc, shell::Instant now) {
    const platform::Rope* text = doc.text().rope();
    auto entry = app.blame.results.find(doc.id);
    if (!text || entry == app.blame.results.end() || entry->second.version == doc.version()) return;
    BlameEntry& kept = entry->second;
    kept.result = std::make_shared<const git::BlameResult>(
        adapt_blame_result(kept.result ? *kept.result : git::BlameResult{}, kept.text, *text));
    kept.text = *text;
    kept.version = doc.version();
    app.blame.rerun_at[doc.id] = instant_after(now, BLAME_RERUN_DELAY);
}

} // namespace

void App::toggle_blame() {
    const editor::Document* doc = active_document();
    if (!doc) return;
    const uint64_t id = doc->id;
    if (blame.shown.contains(id)) {
        // A run in flight finishes; its reply is dropped.
        blame.shown.erase(id);
        blame.results.erase(id);
        blame.rerun_at.erase(id);
        relayout();
    } else if (!blame_target(*this, id)) {
        show_notice(ZAND_CACHED_MESSAGE("git-blame-not-in-repository"));
    } else {
        blame.shown.insert(id);
        relayout();
        start_git_blame(id);
    }
    needs_redraw = true;
}

void App::start_git_blame(uint64_t id) {
    // The painter calls this every frame: the path without changes is a
    // few lookups.
    if (!blame.shown.contains(id)) return;
    const editor::Document* doc = documents.find_by_id(id);
    if (!doc) {
        blame.forget_document(id);
        return;
    }
    const platform::Rope* text = doc->text().rope();
    const shell::Instant now = shell::monotonic_now();
    carry_over_edits(*this, *doc, now);
    if (auto rerun = blame.rerun_at.find(id); rerun != blame.rerun_at.end()) {
        if (now < rerun->second) return;
    } else if (blame.results.contains(id)) {
        return;
    }
    // One run per document; a due rerun waits for its reply.
    if (blame.running.contains(id)) return;
    std::optional<BlameTarget> target = blame_target(*this, id);
    if (!text || !target) {
        // Gone from the repository (or grown large): nothing to run until
        // the next edit or save, and no timer left behind.
        blame.rerun_at.erase(id);
        return;
    }
    blame.rerun_at.erase(id);
    blame.running[id] = doc->version();
    git::BlameRequest request;
    request.sender = results.blame.sender;
    request.root = target->root.native();
    request.path = target->path.native();
    request.text = *text;
    request.document_id = id;
    request.version = doc->version();
    request.slot = git.context_slot;
    request.environment = git_job_environment();
    request.encoding = doc->encoding;
    start_git_job([request = std::move(request)]() mutable { git::git_blame_job(std::move(request)); },
                  UserEvent::BlameReady{});
}

void App::blame_after_save(uint64_t document) {
    if (!blame.shown.contains(document)) return;
    const editor::Document* doc = documents.find_by_id(document);
    if (!doc) return;
    // A save that changed the text (formatting, a final newline) is
    // carried over first, so that its new delay does not hold git back.
    const shell::Instant now = shell::monotonic_now();
    carry_over_edits(*this, *doc, now);
    blame.rerun_at[document] = now;
    start_git_blame(document);
}

float App::blame_column_width() const {
    const editor::Document* doc = active_document();
    return doc && blame.shown.contains(doc->id) && shows_source(*doc) ? BLAME_COLUMN_WIDTH : 0;
}

std::optional<git::BlameCommit> App::blame_line_at(uint64_t line) const {
    const editor::Document* doc = active_document();
    if (!doc) return std::nullopt;
    auto entry = blame.results.find(doc->id);
    if (entry == blame.results.end() || !entry->second.result) return std::nullopt;
    const git::BlameResult& result = *entry->second.result;
    if (line >= result.lines.size() || result.lines[line] >= result.commits.size()) return std::nullopt;
    return result.commits[result.lines[line]];
}

std::optional<uint64_t> App::blame_gutter_hit(float x, float y) const {
    if (blame_column_width() <= 0) return std::nullopt;
    const Rect& gutter = layout.gutter;
    const Rect& text = layout.text_area;
    // Written so that a NaN is outside.
    if (!(x >= gutter.x && x < gutter.x + BLAME_COLUMN_WIDTH)) return std::nullopt;
    if (!(y >= text.y && y <= text.y + text.height)) return std::nullopt;
    const editor::Document* doc = active_document();
    const float row_height = fonts.editor_line_height;
    if (!doc || row_height <= 0) return std::nullopt;
    const double row = std::max(0.0, std::floor(double(y - text.y) / row_height + double(doc->scroll_y)));
    // Below the last row nothing is annotated.
    if (!(row < double(doc->visual_row_count()))) return std::nullopt;
    const uint64_t line = doc->line_of_visual_row(uint64_t(row));
    if (line >= doc->text().len_lines()) return std::nullopt;
    return line;
}

void App::open_log_at_blame_line(uint64_t line) {
    std::optional<git::BlameCommit> commit = blame_line_at(line);
    if (!commit) return;
    if (commit->uncommitted) {
        show_notice(ZAND_CACHED_MESSAGE("git-blame-line-uncommitted"));
        return;
    }
    if (!git.repository_root) return;
    const auto [index, made] = documents.open_named(ZAND_CACHED_MESSAGE("git-log-title"), new_git_log_tab);
    focus = Focus::Editor;
    const uint64_t log = documents.documents[index].id;
    if (!made) {
        if (std::optional<size_t> loaded = git_log_loaded_commit(*this, log, commit->oid)) {
            select_git_commit(*loaded);
            relayout();
            needs_redraw = true;
            return;
        }
    }
    // The whole history, from its top, selecting the commit once loaded.
    show_whole_git_log(*this, log, commit->oid);
    (void)git_fields.history_filter.set_text("");
    documents.documents[index].scroll_y = 0;
    start_git_log_page(log);
    relayout();
    needs_redraw = true;
}

} // namespace zand::app

// The folder-wide place search of the window (phase 1 the project search,
// phase 2 the usages worker, then the result: a hint, a place opened or the
// places popup), and the places popup's opening over the caret.

#include "zand-app/editor/definition/place_search.h"

#include "zand-app/app/app.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/definition/places_popup.h"
#include "zand-app/editor/internal.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-navigation/definition_matcher.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/search_results.h"

namespace zand::app {

namespace {

// Searches read these instead of the files: unsaved texts only, as the
// others are what the disk holds. A large document's text stays its file's.
template <class Visit> void for_each_unsaved(const App& app, Visit visit) {
    // A document without a path has no key to be looked up by, so it is left out even when
    // modified; a null rope() is what leaves a large text out.
    for (const editor::Document& doc : app.documents.documents)
        if (doc.path && doc.history().is_modified())
            if (const platform::Rope* rope = doc.text().rope()) visit(doc.path->string(), *rope);
}

} // namespace

platform::MainWake place_search_waker(std::optional<shell::LoopProxy> proxy, uint32_t window) {
    if (!proxy) return {};
    // Both phases wake the window with this same event; advance_place_search tells them apart by
    // whether `usages` is set.
    return progress_waker<UserEvent::UsagesProgress>(std::move(*proxy), EventTarget::of(window));
}

navigation::OpenDocumentsSnapshot snapshot_open_ropes(const App& app) {
    navigation::OpenDocumentsSnapshot texts;
    for_each_unsaved(
        app, [&](std::string path, const platform::Rope& rope) { texts.emplace(std::move(path), rope); });
    return texts;
}

// Each rope is wrapped in a DocumentText of its own for the project search, while
// snapshot_open_ropes hands the worker bare ropes. The first snapshot is taken when the search
// starts and the second when the worker does, so an edit made in between reaches phase 2 alone.
workspace::OpenDocumentTexts App::snapshot_open_documents() const {
    auto texts = std::make_shared<platform::PathMap<std::shared_ptr<const editor::DocumentText>>>();
    for_each_unsaved(*this, [&](std::string path, const platform::Rope& rope) {
        texts->emplace(std::move(path), std::make_shared<const editor::DocumentText>(rope));
    });
    return texts;
}

std::shared_ptr<PlaceSearch> new_place_search(navigation::PlaceKind kind, std::string name,
                                              const navigation::DefinitionMatcher& matcher,
                                              const editor::Document& origin) {
    auto search = std::make_shared<PlaceSearch>();
    search->kind = kind;
    search->query.case_sensitive = !matcher.case_insensitive;
    // Built before `name` is moved away two lines on; the other order would make a word of a
    // moved-from string.
    search->word = std::make_shared<const navigation::UsageWord>(
        navigation::make_usage_word(name, matcher, origin.language()));
    search->name = std::move(name);
    search->origin_path = origin.path ? origin.path->string() : std::string();
    // A pointer, not a copy: the language object has to outlive the search.
    search->origin_language = &origin.language();
    return search;
}

void start_usages_search(App& app, std::string name, uint64_t origin_line,
                         std::shared_ptr<const navigation::DefinitionMatcher> matcher) {
    const editor::Document* doc = app.active_document();
    if (!doc || !matcher) return;
    // `name` is passed as a copy, because the query text takes it below.
    std::shared_ptr<PlaceSearch> search =
        new_place_search(navigation::PlaceKind::Usages, name, *matcher, *doc);
    search->origin_line = origin_line;
    search->query.text = std::move(name);
    // The name is looked for as plain text and as a whole word: `count` is not a candidate inside
    // `counter`, and its characters are not read as a pattern.
    search->query.whole_word = true;
    search->query.regex = false;
    search->at_caret = true;
    start_place_search(app, std::move(search));
}

// Replaces whatever search is running and takes the first step at once. Without a folder or a
// usable query `project` stays null, and that first step already leads to the result.
void start_place_search(App& app, std::shared_ptr<PlaceSearch> search) {
    if (!search) return;
    const std::string root = app.folder ? app.folder->string() : std::string();
    std::optional<editor::SearchMatcher> matcher;
    if (auto compiled = editor::build_search_regex(search->query.find_query()))
        matcher = std::move(*compiled);
    auto filter = workspace::build_glob_filters(root, "", "");
    // A refused query searches nothing and ends as a search without results.
    if (app.folder && matcher && filter) {
        search->project = std::make_unique<workspace::SearchResults>();
        // The results object is filled in before the start call, which takes it by reference. It
        // sits behind a unique_ptr, so its address holds while the search around it is passed from
        // pointer to pointer.
        workspace::SearchResults& project = *search->project;
        project.root = root;
        project.query = search->query;
        project.matcher = std::move(matcher);
        project.waker = place_search_waker(app.proxy, app.window_id);
        workspace::start_project_search(project, workspace::FolderScope{std::move(*filter)},
                                        app.snapshot_open_documents(), std::nullopt);
    }
    // Recorded at the start and compared when the search ends, to tell whether the user has moved
    // on.
    if (const editor::Document* doc = app.active_document())
        search->origin_document = PlaceSearch::OriginDocument{doc->id, doc->primary_head};
    // The one before is dropped with its project search and its worker's
    // channel; its worker stops at its next file.
    app.place_search = std::move(search);
    app.advance_place_search();
}

// One step of the search, to be called again after each wake. The search is taken out of the
// window first: a path that still waits puts it back, and the others let it drop, which sets its
// stop flag. A result is therefore shown with the member already empty, so a search started from
// there is not overwritten.
void App::advance_place_search() {
    std::shared_ptr<PlaceSearch> search = std::move(place_search);
    if (!search) return;
    // No receiver yet means phase 1: poll the project search, and once it is done go on to the
    // worker in the same call.
    if (!search->usages) {
        std::vector<workspace::FileMatches> found;
        if (search->project) {
            (void)workspace::poll_project_search(*search->project);
            if (search->project->search) {
                place_search = std::move(search);
                return;
            }
            // The matches are moved out before the project search that owns them is released.
            found = std::move(search->project->files);
            search->project.reset();
        }
        // The channel is made even when there are no candidates. The unused sender then dies at
        // the end of this block, so the receive below does not report Empty and the search
        // finishes in this call.
        auto [sender, receiver] = platform::make_channel<navigation::UsagesFound>();
        search->usages.emplace(std::move(receiver));
        if (!found.empty()) {
            navigation::UsagesJob job;
            job.results = std::move(found);
            job.word = search->word;
            job.kind = search->kind;
            job.open_documents = snapshot_open_ropes(*this);
            job.sender = std::move(sender);
            // The flag is shared, so it is still there for the worker to read after the search
            // itself is gone.
            job.stop = search->stop;
            job.wake = place_search_waker(proxy, window_id);
            // A worker that cannot start drops its sender: the search ends
            // below with nothing found.
            if (navigation::start_usages_worker(std::move(job))) {
                place_search = std::move(search);
                return;
            }
        }
    }
    platform::Received<navigation::UsagesFound> got = search->usages->try_recv();
    // Empty means that the worker still holds its sender and has not answered. A closed channel
    // passes on without a value and leaves `results` empty.
    if (got.state == platform::RecvState::Empty) {
        place_search = std::move(search);
        return;
    }
    if (got.value) search->results = std::move(*got.value);

    // Finished: shown only while the caret stayed where the search began.
    needs_redraw = true;
    const editor::Document* doc = active_document();
    if (search->origin_document) {
        // Both the tab and the caret must match: a caret gone from char 120 to 121 is enough to
        // drop the result, without a hint.
        if (!doc || doc->id != search->origin_document->id ||
            doc->primary_head != search->origin_document->caret_head)
            return;
    } else if (doc) {
        // The search began with no document active, so one that has become active since counts as
        // having moved on.
        return;
    }
    const navigation::PlaceOrigin origin{search->origin_path, search->origin_line, search->origin_language};
    std::vector<navigation::Place> places =
        navigation::finished_places(search->results, search->kind, search->name, origin);
    // The number of places decides: none gives a hint worded for the kind, a single one is opened
    // directly, and more go to the popup.
    if (places.empty()) {
        if (search->kind == navigation::PlaceKind::Usages)
            show_editor_hint(i18n::format_message_current("editor-usages-not-found",
                                                          i18n::MessageArgs().set("name", search->name)));
        else
            hint_definition_not_found(*this, search->name, search->at_caret);
    } else if (places.size() == 1) {
        open_place(places.front(), search->name);
    } else {
        open_places_popup(*this, search->kind, search->name, std::move(places));
    }
}

// Fills in the popup, then resets the quick open fields it shares, so that nothing of an earlier
// picker shows through.
void open_places_popup(App& app, navigation::PlaceKind kind, std::string name,
                       std::vector<navigation::Place> places) {
    // The focus leaves the tree's name field below, so its edit has to end first. If committing
    // leaves the field open, the edit is discarded.
    if (app.tree_view.name_edit) {
        app.commit_tree_edit();
        if (app.tree_view.name_edit) {
            app.tree_view.name_edit.reset();
            app.relayout();
        }
    }
    // The popup takes the picker's place: a picker still shrinking away
    // or a list still fading out is gone at once.
    ClosingSnapshot& closing = app.closing_snapshots[OVERLAY_SLOT_QUICK_OPEN];
    if (!closing.opening) {
        closing.duration.reset();
        closing.image.reset();
    }
    app.quick_open.fading_places.reset();
    app.notices.hint = EditorHint{};

    const editor::Document* doc = app.active_document();
    auto popup = std::make_shared<PlacesPopup>();
    popup->name = std::move(name);
    popup->items = std::move(places);
    popup->document_title = app.active_document_title();
    popup->kind = kind;
    popup->document_id = doc ? doc->id : 0;
    app.places_popup = std::move(popup);

    uint64_t anchor = 0;
    if (doc) {
        std::optional<std::pair<uint64_t, uint64_t>> range = identifier_range_at_caret(app);
        // The popup hangs from the identifier's start: with the caret at 45 in a name spanning 40
        // to 48 the anchor is 40. Without an identifier it is the caret, held within the text.
        anchor = range ? range->first : std::min(doc->primary_head, doc->text().len_chars());
    }
    app.quick_open.places_appear = start_animation(app, std::chrono::milliseconds(150));
    app.quick_open.places_anchor = anchor;
    // Cleared first, so that an anchor without a position on screen does not keep the point of an
    // earlier popup.
    app.quick_open.anchor_point.reset();
    if (doc)
        if (std::optional<App::CaretSpot> spot =
                app.active_cursor_position(anchor, app.fonts.editor_line_height))
            app.quick_open.anchor_point = std::pair{spot->x, spot->line_top};
    app.quick_open.document = doc ? std::optional<uint64_t>(doc->id) : std::nullopt;
    app.quick_open.had_active_tab = doc != nullptr;
    app.quick_open.visible = true;
    app.quick_open.selected = 0;
    app.quick_open.scroll = 0;
    app.quick_open.places_remainder = 0;

    (void)app.quick_open.query.set_text("");
    // With the histories emptied, undo in the filter cannot bring back text typed in an earlier
    // picker.
    app.quick_open.query.undo_stack.clear();
    app.quick_open.query.redo_stack.clear();
    app.focus = Focus::QuickOpen;
    app.update_quick_open_results();
    app.relayout();
    app.restart_caret_blink();
    app.needs_redraw = true;
}

std::string App::active_document_title() const {
    const editor::Document* doc = active_document();
    if (!doc) return {};
    if (!doc->path || !folder) return doc->display_name();
    const std::filesystem::path relative = doc->path->lexically_relative(*folder);
    // With the folder /a/b, /a/b/src/x.c is titled src/x.c, while /a/c/x.c would give ../c/x.c and
    // so keeps its full path. An empty result means that no relative path exists.
    if (!relative.empty() && *relative.begin() != ".." && relative != ".") return relative.string();
    return doc->path->string();
}

} // namespace zand::app

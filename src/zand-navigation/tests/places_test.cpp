/*
 * Checks how matches of a name become the rows of a usages or definitions list. Matches are made
 * by hand, taken from open documents, or found by a real project search in a temporary folder. In
 * the last case the search runs to its end, a worker thread drops matches that do not count, and
 * finished_places merges and orders what is left. Units differ along the way: search highlights
 * are byte offsets into the preview, while the highlights of a Place count chars.
 */
#include "zand-navigation/places.h"

#include "zand-editor/find/search_matcher.h"
#include "zand-platform/testing/temp_folder.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"
#include "zand-workspace/search_results.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace zand::navigation;
using namespace zand::workspace;
using zand::platform::Rope;
using zand::syntax::Language;
using zand::test_support::TempFolder;

namespace {

const Language& lang(std::string_view id) {
    return *Language::by_name(id);
}

Place place(std::string path, std::string shown, uint64_t line,
            std::optional<uint64_t> column = std::nullopt) {
    // Preview and highlights stay empty here; a test that needs them sets them afterwards.
    return Place{.column = column, .path = std::move(path), .shown_path = std::move(shown), .line = line};
}

std::vector<std::string> shown_paths(const std::vector<Place>& places) {
    std::vector<std::string> out;
    for (const Place& p : places)
        out.push_back(p.shown_path);
    return out;
}

// The chars [start, end) of a preview.
std::string preview_chars(const Place& p, PreviewRange range) {
    // The range counts chars but substr takes bytes, so both ends are converted first.
    size_t from = zand::platform::utf8_char_to_byte(p.preview, range.start);
    size_t to = zand::platform::utf8_char_to_byte(p.preview, range.end);
    return p.preview.substr(from, to - from);
}

TEST(Places, UsageOrder) {
    const std::string origin = "/w/src/geom.c";
    // In the case with é the first byte is 0xC3, 195 when unsigned, so it sorts after z, which is
    // 122. As a signed char it would be negative and come first.
    struct Case {
        Place a, b;
        bool before;
    } cases[] = {
        // The origin's file first, by components, whatever its shown path.
        {place("/w/src//geom.c", "src/geom.c", 9, 1), place("/w/a.c", "a.c", 0, 0), true},
        {place("/w/a.c", "a.c", 0, 0), place("/w/src/geom.c", "src/geom.c", 9, 1), false},
        // Shown path by bytes, a prefix first.
        {place("/w/main.c", "main.c", 5), place("/w/main.c.in", "main.c.in", 1), true},
        {place("/w/main.c.in", "main.c.in", 1), place("/w/main.c", "main.c", 5), false},
        {place("/w/Z.c", "Z.c", 1), place("/w/a.c", "a.c", 0), true},
        {place("/w/\xc3\xa9.c", "\xc3\xa9.c", 0), place("/w/z.c", "z.c", 0), false}, // bytes are unsigned
        // Then the line, then the column with an absent one first.
        {place("/w/a.c", "a.c", 2, 0), place("/w/a.c", "a.c", 10, 0), true},
        {place("/w/a.c", "a.c", 2), place("/w/a.c", "a.c", 2, 0), true},
        {place("/w/a.c", "a.c", 2, 0), place("/w/a.c", "a.c", 2), false},
        {place("/w/a.c", "a.c", 2, 3), place("/w/a.c", "a.c", 2, 7), true},
        {place("/w/a.c", "a.c", 2, 3), place("/w/a.c", "a.c", 2, 3), false},
    };
    // The last case compares two equal places and must give false, as a strict order needs before
    // std::sort can use it.
    for (const Case& c : cases)
        EXPECT_EQ(usage_order(origin, c.a, c.b), c.before) << c.a.shown_path << " vs " << c.b.shown_path;
}

TEST(Places, DefinitionsByRelatedLanguageThenOriginFolder) {
    const std::string origin = "/w/src/main.c";
    std::vector<Place> places = {
        place("/w/lib/util.c", "lib/util.c", 1), place("/w/tools/gen.py", "tools/gen.py", 0),
        place("/w/src/geom.h", "src/geom.h", 3), place("/w/a.cpp", "a.cpp", 2),
        place("/w/src/b.py", "src/b.py", 0),
    };
    // The language decides before the folder does: src/b.py lies in the origin's folder and is
    // dropped all the same. The header and the C++ file count as related to C.
    order_definition_places(places, lang("c"), origin);
    // Python goes while C ones exist; the origin's folder first, then by shown path.
    EXPECT_EQ(shown_paths(places), (std::vector<std::string>{"src/geom.h", "a.cpp", "lib/util.c"}));

    std::vector<Place> only_python = {place("/w/z.py", "z.py", 0), place("/w/src/y.py", "src/y.py", 0),
                                      place("/w/a.py", "a.py", 0)};
    // No place here has a language related to C, so all three stay and only their order changes.
    order_definition_places(only_python, lang("c"), origin);
    EXPECT_EQ(shown_paths(only_python), (std::vector<std::string>{"src/y.py", "a.py", "z.py"}));

    // An origin without a path: its folder is "/".
    std::vector<Place> at_root = {place("/w/b.c", "w/b.c", 0), place("/a.c", "a.c", 0)};
    order_definition_places(at_root, lang("c"), "");
    EXPECT_EQ(shown_paths(at_root), (std::vector<std::string>{"a.c", "w/b.c"}));
}

TEST(Places, NextPlaceHighlightsTheLastNameInTheMatch) {
    // "é" is two bytes, "…" three: highlights count chars.
    const std::string preview = "\xE2\x80\xA6"
                                "\xC3\xA9 area(area) area";
    // Only the highlight bytes differ between the matches. The columns stay at 12 and 16, so a
    // highlight taken from them by mistake would be the same for all and fail the checks.
    auto match = [&](uint64_t start, uint64_t end) {
        return SearchMatch{.preview = preview,
                           .line = 7,
                           .start_column = 12,
                           .end_column = 16,
                           .highlight_start = start,
                           .highlight_end = end};
    };
    FileMatches file{.path = "/w/g.c",
                     .label = "g.c",
                     .matches = {
                         match(6, 16),  // "area(area) ": the last one, chars 8..12
                         match(17, 21), // the final "area", chars 14..18
                         match(4, 16),  // starts inside "é": no highlight
                         match(5, 99),  // past the preview's end
                         match(15, 17), // no name within
                     }};
    // The walk remembers between calls which match comes next, and it only points to file, so file
    // must outlive it.
    PlacesOfFile walk{.file = &file, .name = "area", .kind = PlaceKind::Usages};
    std::vector<Place> got;
    while (auto p = next_place_of_file(walk))
        got.push_back(*p);
    // A match without a usable highlight still gives a place, so all five arrive. ASSERT stops the
    // test on a wrong count, since the lines below index into got.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].highlights, (std::vector<PreviewRange>{{8, 12}}));
    EXPECT_EQ(preview_chars(got[0], got[0].highlights[0]), "area");
    EXPECT_EQ(got[1].highlights, (std::vector<PreviewRange>{{14, 18}}));
    for (size_t i = 2; i < 5; ++i)
        EXPECT_TRUE(got[i].highlights.empty()) << i;
    EXPECT_EQ(got[0].column, 12u);
    EXPECT_EQ(got[0].line, 7u);
    EXPECT_EQ(got[0].shown_path, "g.c");
    EXPECT_EQ(got[0].preview, preview);

    PlacesOfFile definitions{.file = &file, .name = "area", .kind = PlaceKind::Definitions};
    // The same first match gave column 12 as a usage; as a definition it has no column.
    EXPECT_EQ(next_place_of_file(definitions)->column, std::nullopt);
    // A name of several chars and an end inside a char.
    EXPECT_EQ(name_range_in_preview("x \xC3\xA9t\xC3\xA9", 0, 7, "\xC3\xA9t\xC3\xA9"), (PreviewRange{2, 5}));
    // Byte 6 is the second half of the last é, so the range is refused, although the name itself,
    // bytes 2 to 4, lies inside it.
    EXPECT_EQ(name_range_in_preview("x \xC3\xA9t\xC3\xA9", 0, 6, "\xC3\xA9t"), std::nullopt);
}

// The project search of a folder for a query, run to its end.
std::vector<FileMatches> project_search(const std::string& root, zand::editor::FindQuery query) {
    SearchResults results;
    results.root = root;
    auto matcher = zand::editor::build_search_regex(query);
    EXPECT_TRUE(matcher.has_value());
    results.matcher = std::move(*matcher);
    // The waker does nothing, because the loop below polls for results instead of waiting to be
    // woken.
    results.waker = SearchWaker([] {});
    auto filter = build_glob_filters(root, "", "");
    EXPECT_TRUE(filter.has_value());
    start_project_search(results, FolderScope{std::move(*filter)}, {}, std::nullopt);
    // The search member stays set while the search runs and ends the loop when it is cleared. The
    // thread sleeps only when a poll returns false, so results that are ready are taken without a
    // pause.
    while (results.search)
        if (!poll_project_search(results)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // files is a member of a local, not a local itself, so without std::move the vector would be
    // copied.
    return std::move(results.files);
}

// Builds the word a job looks for, shared and const because the job carries it to the worker's
// thread. The name is stored as UTF-32, and the language is only pointed to, so it must live as
// long as the word does.
std::shared_ptr<const UsageWord> usage_word(std::string_view name, std::string_view language) {
    auto definition = DefinitionMatcher::new_matcher(name, true, false);
    EXPECT_TRUE(definition);
    return std::make_shared<UsageWord>(
        UsageWord{zand::platform::utf8_to_u32(name), std::move(*definition), &lang(language), false});
}

// A run ends in one of two ways: with a message in found, or with disconnected set because the
// worker ended without sending one.
struct WorkerRun {
    std::optional<UsagesFound> found;
    int wakes = 0;
    bool disconnected = false;
};

// Runs the worker on its own thread and waits for its message or its end.
WorkerRun run_worker(UsagesJob job) {
    auto [sender, receiver] = zand::platform::make_channel<UsagesFound>();
    auto wakes = std::make_shared<std::atomic<int>>(0);
    // The sender moves into the job so that none stays here. Otherwise recv could wait forever for
    // a worker that ends without a message.
    job.sender = std::move(sender);
    // The counter is held by a shared pointer that the lambda copies, so it lives until both this
    // function and the wake are done with it.
    job.wake = zand::platform::MainWake([wakes] { wakes->fetch_add(1); });
    EXPECT_TRUE(start_usages_worker(std::move(job)));
    WorkerRun run;
    run.found = receiver.recv();
    // recv gives nothing once the sender is gone without a message.
    run.disconnected = !run.found;
    // The wake follows the send.
    while (run.found && wakes->load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run.wakes = wakes->load();
    return run;
}

TEST(PlacesThreads, UsagesOverAFolder) {
    TempFolder folder;
    const std::string origin =
        folder.write("w/geom.c", "int area(int w) {\n"
                                 "  return w * w;\n"
                                 "}\n"
                                 "int t = area(1) + area(2);\n"
                                 "/* area */ int z = 0;\n"
                                 "int long_line = 0 + 1 + 2 + area(3) + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 "
                                 "+ 12 + 13 + 14 + 15 + 16 + 17 + 18 + 1 + area(4);\n");
    folder.write("w/main.c", "#include \"geom.h\"\nint main(void) { return area(2); }\n");
    folder.write("w/app/util.c", "int u(void) { return area(3); }\n");
    folder.write("w/script.py", "def f():\n    return area(3)\n");
    const std::string edited = folder.write("w/edited.c", "int e(void) { return area(1); }\n");
    const std::string gone = folder.write("w/gone.c", "int g(void) { return area(5); }\n");
    const std::string blob = folder.write("w/blob.c", "int b(void) { return area(6); }\n");
    const std::string latin = folder.write("w/latin.c", "int l(void) { return area(7); }\n");
    std::vector<FileMatches> found = project_search(folder / "w", {"area", true, true, false});
    ASSERT_EQ(found.size(), 8u);

    // Changed since the search: vanished, binary, not UTF-8.
    std::filesystem::remove(gone);
    std::string binary = "int b(void) { return area(6); }";
    // The NUL is added by itself because a literal converted from a C string would end at it.
    binary += '\0';
    folder.write("w/blob.c", binary + "\1\2\n");
    // \xE9 is é in Latin-1. Followed by a plain t it cannot be part of valid UTF-8, although the
    // usage before it is plain ASCII.
    folder.write("w/latin.c", "int l(void) { return area(7); } /* \xE9t\xE9 */\n");
    // An unsaved edit puts the file's usage in a comment: the file on disk is not read.
    OpenDocumentsSnapshot open;
    // The copy on disk still has the usage in code, so edited.c would appear in kept if the worker
    // read that instead of this rope.
    open.emplace(edited, Rope("int e(void) { // ret area(1); }\n"));

    UsagesJob job{
        .results = found, .word = usage_word("area", "c"), .kind = PlaceKind::Usages, .open_documents = open};
    WorkerRun run = run_worker(std::move(job));
    ASSERT_TRUE(run.found);
    EXPECT_EQ(run.wakes, 1);
    std::vector<std::string> kept;
    for (const FileMatches& file : *run.found)
        kept.push_back(file.label);
    // Sorting makes the check independent of the order in which the worker returns the files.
    std::ranges::sort(kept);
    EXPECT_EQ(kept, (std::vector<std::string>{"app/util.c", "geom.c", "main.c"}));

    PlaceOrigin where{.path = origin, .line = 0, .language = &lang("c")};
    std::vector<Place> places = finished_places(*run.found, PlaceKind::Usages, "area", where);
    ASSERT_EQ(places.size(), 4u);
    // The origin first, never its definition's line, one row per line.
    EXPECT_EQ(places[0].shown_path, "geom.c");
    EXPECT_EQ(places[0].line, 3u);
    // The row has the column of its first usage, after the 8 chars of "int t = ".
    EXPECT_EQ(places[0].column, 8u);
    ASSERT_EQ(places[0].highlights.size(), 2u);
    for (PreviewRange range : places[0].highlights)
        EXPECT_EQ(preview_chars(places[0], range), "area");
    // On a long line the second match's preview starts elsewhere; its
    // highlight still marks the name in the row's preview.
    EXPECT_EQ(places[1].line, 5u);
    ASSERT_EQ(places[1].highlights.size(), 2u);
    // The two matches are merged into one row with their highlights in order from left to right.
    EXPECT_LT(places[1].highlights[0].start, places[1].highlights[1].start);
    for (PreviewRange range : places[1].highlights)
        EXPECT_EQ(preview_chars(places[1], range), "area");
    EXPECT_EQ(places[2].shown_path, "app/util.c");
    EXPECT_EQ(places[3].shown_path, "main.c");
    EXPECT_EQ(places[3].line, 1u);
    // The total counts highlights, not rows: 2 + 2 for geom.c and 1 + 1 for the other two files.
    EXPECT_EQ(places_total(places), 6u);
}

TEST(PlacesThreads, DefinitionsKeepOnlyCodeMatches) {
    TempFolder folder;
    // This file only calls area, so it serves as the origin and adds no definition.
    const std::string origin = folder.write("w/main.c", "int main(void) { return area(2); }\n");
    folder.write("w/geom.c", "// int area(int w)\nint area(int w) { return w * w; }\n");
    folder.write("w/lib/area.py", "def area(w):\n    return w * w\n");
    // The definition patterns are joined into one query for the project search. It goes by the
    // text alone, so it can also find the commented line in geom.c and the Python function, and
    // these have to go later.
    std::string query = join_definition_fragments(DefinitionPatterns::fragments("area", false), false);
    std::vector<FileMatches> found = project_search(folder / "w", {query, true, false, true});
    UsagesJob job{.results = found, .word = usage_word("area", "c"), .kind = PlaceKind::Definitions};
    WorkerRun run = run_worker(std::move(job));
    ASSERT_TRUE(run.found);
    PlaceOrigin where{.path = origin, .line = 0, .language = &lang("c")};
    std::vector<Place> places = finished_places(*run.found, PlaceKind::Definitions, "area", where);
    // The commented line goes; Python goes beside a C definition.
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].shown_path, "geom.c");
    EXPECT_EQ(places[0].line, 1u);
    EXPECT_EQ(places[0].column, std::nullopt);
    ASSERT_EQ(places[0].highlights.size(), 1u);
    EXPECT_EQ(preview_chars(places[0], places[0].highlights[0]), "area");
}

TEST(PlacesThreads, DroppedSearchStopsTheWorkerAtItsNextFile) {
    TempFolder folder;
    folder.write("w/main.c", "int main(void) { return area(2); }\n");
    folder.write("w/util.c", "int u(void) { return area(3); }\n");
    std::vector<FileMatches> found = project_search(folder / "w", {"area", true, true, false});
    ASSERT_EQ(found.size(), 2u);
    // Dropped before the worker reached a file: it reads none.
    auto stop = std::make_shared<std::atomic<bool>>(true);
    auto reads = std::make_shared<std::atomic<int>>(0);
    // The hook is called before a file is read, so the count tells how many files the worker got
    // to.
    auto count_reads = [reads](const std::string&) { reads->fetch_add(1); };
    WorkerRun run = run_worker(
        {.results = found, .word = usage_word("area", "c"), .stop = stop, .before_file = count_reads});
    EXPECT_TRUE(run.disconnected);
    EXPECT_EQ(run.wakes, 0);
    EXPECT_EQ(reads->load(), 0);

    // Dropped while the first file is read: the second is never read.
    stop->store(false);
    // The flag is set from within the worker's own call, at a fixed point, so the test does not
    // depend on timing. Work on the first file has begun, yet no message may follow. The counter
    // is still 0 from the first run, so 1 means that only one file was reached.
    auto drop_at_first = [stop, reads](const std::string&) {
        reads->fetch_add(1);
        stop->store(true);
    };
    // found is copied into each job, so this run starts from the same two files as the first.
    run = run_worker(
        {.results = found, .word = usage_word("area", "c"), .stop = stop, .before_file = drop_at_first});
    EXPECT_TRUE(run.disconnected);
    EXPECT_EQ(run.wakes, 0);
    EXPECT_EQ(reads->load(), 1);
}

TEST(Places, UsagePlaceItemsOfTheDocument) {
    Rope text("int area(int w);\n"
              "\t  area(1); area(2);\r\n"
              "x = area;\n");
    std::vector<UsagePosition> at = {{0, 4}, {1, 3}, {1, 12}, {1, 1}, {2, 4}, {2, 9}};
    std::vector<uint8_t> flags = {1, 1, 0, 1, 1}; // one fewer: the last occurrence is not taken
    std::vector<Place> items = usage_place_items(at, flags, 0, 4, text, "/w/a.c", "a.c");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].preview, "area(1); area(2);"); // no indentation, no break
    // The tab and two spaces take 3 chars, so column 3 becomes 0 in the preview, and the name's
    // length of 4 gives the end. The column field still counts from the start of the document's
    // line.
    EXPECT_EQ(items[0].highlights, (std::vector<PreviewRange>{{0, 4}}));
    EXPECT_EQ(items[0].column, 3u);
    // A column inside the indentation gives a range from 0.
    EXPECT_EQ(items[1].highlights, (std::vector<PreviewRange>{{0, 4}}));
    EXPECT_EQ(items[2].preview, "x = area;");
    EXPECT_EQ(items[2].highlights, (std::vector<PreviewRange>{{4, 8}}));
    EXPECT_EQ(items[2].line, 2u);
    EXPECT_EQ(items[2].path, "/w/a.c");
    EXPECT_EQ(items[2].shown_path, "a.c");
}

TEST(Places, DefinitionCandidatesInOpenDocuments) {
    std::vector<PlaceDocument> documents = {
        {"/w/b.c", "b.c", Rope("void f(void) { area(1); }\n    int area(int w) { return w; }\n")},
        {"/w//a.c", "a.c", Rope("int area(int w);\n")},
        {"", "Untitled-1", Rope("x = 1;\n#define area(w) w\n")},
    };
    std::vector<Place> all = definition_candidates_in_documents(documents, "/w/a.c", true, "area", lang("c"));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].shown_path, "b.c");
    EXPECT_EQ(all[0].line, 1u);
    EXPECT_EQ(all[0].preview, "int area(int w) { return w; }");
    // Four spaces of indentation are cut from the preview, so column 8 of the line becomes 4.
    EXPECT_EQ(all[0].highlights, (std::vector<PreviewRange>{{4, 8}}));
    EXPECT_EQ(all[0].column, 8u);
    EXPECT_EQ(all[1].shown_path, "a.c");
    EXPECT_EQ(all[2].shown_path, "Untitled-1");
    EXPECT_EQ(all[2].line, 1u);
    EXPECT_EQ(all[2].highlights, (std::vector<PreviewRange>{{8, 12}}));

    std::vector<Place> others =
        definition_candidates_in_documents(documents, "/w/a.c", false, "area", lang("c"));
    // The paths /w//a.c and /w/a.c are equal by components, so a.c is the one left out. The
    // document without a path stays in.
    EXPECT_EQ(shown_paths(others), (std::vector<std::string>{"b.c", "Untitled-1"}));
    // A name cannot contain a space, so the result is empty even with every document taking part.
    EXPECT_TRUE(definition_candidates_in_documents(documents, "", true, "ar ea", lang("c")).empty());
}

TEST(Places, QueryFilterAndCounts) {
    std::vector<Place> places = {
        place("/w/src/Util.c", "src/Util.c", 0),
        place("/w/main.c", "main.c", 1),
        place("/w/\xC3\x89t\xC3\xA9.c", "\xC3\x89t\xC3\xA9.c", 2),
    };
    places[1].preview = "return UTIL_MAX;";
    places[1].highlights = {{7, 11}, {12, 15}};
    // The filter returns indexes into places, in their order, and an empty query keeps them all.
    EXPECT_EQ(filter_places(places, ""), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(filter_places(places, "util"), (std::vector<size_t>{0, 1})); // shown path or preview
    // Case is ignored outside ASCII too: the query éTÉ finds Été.c.
    EXPECT_EQ(filter_places(places, "\xC3\xA9T\xC3\x89"), (std::vector<size_t>{2}));
    EXPECT_TRUE(filter_places(places, "zzz").empty());

    // The three places count 1 + 2 + 1.
    EXPECT_EQ(places_total(places), 4u); // a place without highlights counts 1
    std::vector<size_t> rows = {1, 7};
    // Row 7 is past the three places and adds nothing, so only the two highlights of row 1 count.
    EXPECT_EQ(places_total(places, rows), 2u);

    struct Skip {
        std::optional<PreviewRange> first;
        uint64_t visible, skip;
    } skips[] = {
        {PreviewRange{50, 55}, 40, 19}, // the match ends 3 columns before the edge
        {PreviewRange{10, 55}, 40, 10}, // never past the match's start
        {PreviewRange{30, 38}, 40, 0},  // fits with 2 to spare
        {PreviewRange{30, 39}, 40, 3},  {std::nullopt, 40, 0}, {PreviewRange{0, 5}, 0, 0},
    };
    // The skips above 0 work out as the match's end + 4 - visible, but not more than its start: 55
    // + 4 - 40 = 19, and 39 + 4 - 40 = 3. The match from 10 to 55 would also give 19 and is held
    // at 10, so its beginning stays in view.
    for (const Skip& s : skips)
        EXPECT_EQ(preview_skip(s.first, s.visible), s.skip) << s.visible;
}

} // namespace

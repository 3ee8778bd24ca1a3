// The history tab over a 200,000-commit repository made by fast-import
// (a main line that merges a three-commit topic every 40 commits, a tag
// every 2,000), in a window without a screen: the tab opened as the user
// opens it (its `git log` job on a blocking thread, each page applied by the
// window's handler of the job's event), then scrolled to the bottom each
// time a page arrives, so that the painter's paging call asks for the next
// page at once. Beside it, git with the tab's arguments, format and
// environment, its output read through a pipe to its end: `git log -n 500`
// for the first page, one whole `git log` for paging to the end. The tab
// does more on the same output: it parses every record, lays out the graph
// and hops between threads for each page. The median of alternating runs
// counts (ZAND_BENCH_RUNS, default 5), after one run that warms the caches.
//
// Then the bytes the loaded tab holds per commit (the record, its texts,
// its graph row with its segments), and the tab's graph over a page of
// 20,000 rows with 32 lanes, in a new tab and reloaded after a refresh.

#include "bench_git_support.h"
#include "bench_loop.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-git/log.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using zand::bench::Loop;

namespace {

constexpr size_t COMMITS = 200000;
constexpr size_t FIRST_PAGE = 500;
constexpr size_t TOPIC_EVERY = 40;
constexpr size_t TOPIC_LENGTH = 3;
constexpr size_t TAG_EVERY = 2000;
constexpr double FIRST_PAGE_GOAL = 1.5;
constexpr double WHOLE_LOG_GOAL = 1.2;

constexpr size_t GRAPH_ROWS = 20000;
constexpr size_t GRAPH_LANES = 32;
constexpr size_t GRAPH_MERGE_EVERY = 50;
constexpr int GRAPH_RUNS = 9;
constexpr double GRAPH_GOAL_MS = 5;

constexpr std::array<const char*, 12> FIRST_NAMES = {"Ada",  "Bruno", "Chiara", "Dmitri", "Elif", "Farid",
                                                     "Grete", "Hiro", "Ines",   "Jonas",  "Kofi", "Lena"};
constexpr std::array<const char*, 9> LAST_NAMES = {"Moreau", "Novak",  "Okafor", "Petrov", "Quist",
                                                   "Rossi",  "Sato",   "Tanaka", "Umarov"};
constexpr std::array<const char*, 10> VERBS = {"Fix",    "Add",    "Remove",   "Refactor", "Speed up",
                                               "Document", "Handle", "Rename", "Simplify", "Test"};
constexpr std::array<const char*, 12> THINGS = {"the tokenizer's state table",
                                                "paging in the list view",
                                                "a crash on empty input",
                                                "the settings migration",
                                                "retries after network errors",
                                                "unused imports",
                                                "the build on older compilers",
                                                "focus after closing a dialog",
                                                "UTF-8 checks of file names",
                                                "memory use of the undo history",
                                                "the release checklist",
                                                "scrolling past the last line"};

std::string author_name(size_t i) {
    return std::string(FIRST_NAMES[i % FIRST_NAMES.size()]) + " " + LAST_NAMES[i / FIRST_NAMES.size() % LAST_NAMES.size()];
}

std::string author_email(size_t i) {
    std::string email = std::string(FIRST_NAMES[i % FIRST_NAMES.size()]) + "." +
                        LAST_NAMES[i / FIRST_NAMES.size() % LAST_NAMES.size()] + "@example.invalid";
    for (char& c : email)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return email;
}

std::string subject(size_t i) {
    std::string text = std::string(VERBS[i % VERBS.size()]) + " " + THINGS[i / VERBS.size() % THINGS.size()];
    if (i % 7 == 0) text += " (#" + std::to_string(i / 7) + ")";
    return text;
}

// The fast-import stream of the history, commit by commit.
struct HistoryWriter {
    std::string out;
    size_t marks = 0;
    int64_t time = 1500000000;

    // The new commit's mark; `from` and `merge` are marks, 0 for none.
    size_t commit(const char* ref, size_t from, size_t merge) {
        const size_t mark = ++marks;
        const size_t author = mark * 7 % (FIRST_NAMES.size() * LAST_NAMES.size());
        const std::string who = author_name(author) + " <" + author_email(author) + "> ";
        std::string message = subject(mark) + "\n";
        if (mark % 3 == 0) message += "\nWhy the change was needed, in a sentence or two.\n";
        time += 37 + int64_t(mark % 60);
        const std::string when = std::to_string(time) + " +0000\n";
        const std::string content = std::to_string(mark) + "\n";
        out += "commit ";
        out += ref;
        out += "\nmark :" + std::to_string(mark) + "\n";
        out += "author " + who + when + "committer " + who + when;
        out += "data " + std::to_string(message.size()) + "\n" + message;
        if (from) out += "from :" + std::to_string(from) + "\n";
        if (merge) out += "merge :" + std::to_string(merge) + "\n";
        out += "M 100644 inline src/d" + std::to_string(mark % 10) + "/f" + std::to_string(mark / 10 % 10) +
               ".txt\ndata " + std::to_string(content.size()) + "\n" + content + "\n";
        return mark;
    }
};

std::string history_stream() {
    HistoryWriter w;
    w.out.reserve(COMMITS * 330);
    size_t main_tip = 0, on_main = 0, next_tag = TAG_EVERY;
    while (w.marks < COMMITS) {
        if (on_main > 0 && on_main % TOPIC_EVERY == 0 && w.marks + TOPIC_LENGTH + 1 <= COMMITS) {
            size_t topic = main_tip;
            for (size_t k = 0; k < TOPIC_LENGTH; ++k)
                topic = w.commit("refs/heads/topic", topic, 0);
            main_tip = w.commit("refs/heads/main", main_tip, topic);
        } else {
            main_tip = w.commit("refs/heads/main", main_tip, 0);
        }
        ++on_main;
        if (w.marks >= next_tag) {
            w.out += "reset refs/tags/v1." + std::to_string(next_tag / TAG_EVERY) + "\nfrom :" +
                     std::to_string(main_tip) + "\n\n";
            next_tag += TAG_EVERY;
        }
    }
    return std::move(w.out);
}


// What the process's allocator hands out now, in every arena.
uint64_t heap_in_use() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

size_t heap_bytes(const std::string& text) {
    // Short texts live inside the string (libstdc++ keeps up to 15 bytes).
    return text.capacity() > 15 ? ::malloc_usable_size(const_cast<char*>(text.data())) : 0;
}

template <class T> size_t heap_bytes(const std::vector<T>& items) {
    return items.capacity() ? ::malloc_usable_size(const_cast<T*>(items.data())) : 0;
}

// What a loaded tab holds, per commit.
struct TabBytes {
    double records = 0;
    double texts = 0;
    double graph = 0;
};

TabBytes tab_bytes(const GitLogTab& tab) {
    const std::vector<git::GitLogCommit>& rows = tab.log.rows;
    size_t texts = 0;
    for (const git::GitLogCommit& c : rows) {
        texts += heap_bytes(c.oid) + heap_bytes(c.author) + heap_bytes(c.email) + heap_bytes(c.date) +
                 heap_bytes(c.subject) + heap_bytes(c.parents) + heap_bytes(c.refs);
        for (const std::string& parent : c.parents)
            texts += heap_bytes(parent);
        for (const git::GitRef& ref : c.refs)
            if (ref.name) texts += heap_bytes(*ref.name);
    }
    // The graph's segments sit in shared blocks: counted as used.
    size_t segments = 0;
    for (const git::CommitGraphRow& row : tab.log.graph.rows())
        segments += row.incoming.size() + row.outgoing.size();
    const double n = double(std::max<size_t>(rows.size(), 1));
    return {double(heap_bytes(rows)) / n, double(texts) / n,
            double(heap_bytes(tab.log.graph.rows()) + segments * sizeof(git::GraphSegment)) / n};
}

struct TabRun {
    double first_ms = 0;
    double whole_ms = 0;
    size_t pages = 0;
    TabBytes bytes;
    // The growth of the heap from before the tab opened to its last page.
    double heap_per_commit = 0;
};

// Hands the window's events to its handler until the tab's page arrived.
void wait_for_page(Loop& loop, App& app, uint64_t id) {
    while (const GitLogTab* tab = app.git_log_tab_by_id(id)) {
        if (!tab->loading) return;
        if (std::unique_ptr<UserEvent> event = loop.next()) app.on_job_result(*event);
    }
}

// Opens the repository's history and scrolls it to its end; none (and a
// line on standard error) when the tab did not load the whole history.
std::optional<TabRun> load_history(Loop& loop, App& app, bool to_the_end) {
    TabRun run;
    const uint64_t heap_before = heap_in_use();
    const auto start = std::chrono::steady_clock::now();
    app.open_git_log();
    if (!app.documents.active) return std::nullopt;
    const uint64_t id = app.documents.documents[*app.documents.active].id;
    wait_for_page(loop, app, id);
    run.first_ms = bench::ms_since(start);
    run.pages = 1;
    GitLogTab* tab = app.git_log_tab_by_id(id);
    bool failed = !tab || tab->log.rows.size() != FIRST_PAGE;
    while (!failed && to_the_end && !tab->exhausted) {
        size_t index = 0;
        app.git_log_tab_by_id(id, &index);
        app.documents.documents[index].scroll_y = float(tab->log.rows.size());
        app.page_git_log_if_near_end(index);
        if (!tab->loading) {
            std::fprintf(stderr, "zand_bench_git_log_tab: no page was asked for at %zu rows\n", tab->log.rows.size());
            failed = true;
            break;
        }
        wait_for_page(loop, app, id);
        ++run.pages;
    }
    if (!failed && to_the_end) {
        run.whole_ms = bench::ms_since(start);
        run.bytes = tab_bytes(*tab);
        run.heap_per_commit = double(heap_in_use() - heap_before) / double(std::max<size_t>(tab->log.rows.size(), 1));
        failed = tab->log.rows.size() != COMMITS || tab->load_error;
    }
    if (failed)
        std::fprintf(stderr, "zand_bench_git_log_tab: the tab loaded %zu commits: %s\n",
                     tab ? tab->log.rows.size() : 0, tab && tab->load_error ? tab->load_error->c_str() : "");
    app.close_tabs_by_id(std::array{id});
    // A stream still open when the tab closed goes too.
    app.git_log.git_log_streams.erase(id);
    if (failed) return std::nullopt;
    return run;
}

// git as the tab's job runs it (the runner's fixed arguments and
// variables), with `-n count` when a count is given.
bool run_git_log(const bench::FastImportRepository& made, std::optional<size_t> count) {
    std::vector<std::string> argv = {"git", "-C", made.repo, "-c", "log.showSignature=false", "log"};
    if (count) argv.insert(argv.end(), {"-n", std::to_string(*count)});
    argv.insert(argv.end(), {"--date-order", "--decorate=full", "--no-color", std::string(git::GIT_LOG_DATE_ARGUMENT),
                             std::string(git::GIT_LOG_FORMAT_ARGUMENT), "--end-of-options", "main"});
    std::vector<platform::EnvVar> env = made.env;
    env.push_back({"GIT_OPTIONAL_LOCKS", "0"});
    env.push_back({"GIT_TERMINAL_PROMPT", "0"});
    return bench::run_program(argv, env);
}

int runs_wanted() {
    const char* runs = std::getenv("ZAND_BENCH_RUNS");
    const int n = runs ? std::atoi(runs) : 5;
    return n > 0 ? n : 5;
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

// The paging goals and the bytes per commit; false when a run failed.
bool measure_paging() {
    bench::FastImportRepository made;
    if (!made.make(history_stream())) return false;

    Loop loop;
    App app = App::create(shell::LoopProxy(loop.queue), BenchRun{}, config::Settings{});
    app.git.environment = tools::ToolEnvironment::create(made.env);
    app.git.repository_root = std::filesystem::canonical(made.repo);
    // A new history filters on the current branch, as in a window whose
    // status is known.
    app.git.branches = {git::GitBranchRef{"main", {}, std::nullopt, false, true}};

    // Git located, the pack read once, on both sides.
    if (!load_history(loop, app, false) || !run_git_log(made, FIRST_PAGE)) return false;

    std::vector<double> ours_first, ours_whole, git_first, git_whole;
    TabRun last;
    for (int r = 0; r < runs_wanted(); ++r) {
        std::optional<TabRun> run = load_history(loop, app, true);
        if (!run) return false;
        ours_first.push_back(run->first_ms);
        ours_whole.push_back(run->whole_ms);
        last = *run;
        auto t0 = std::chrono::steady_clock::now();
        if (!run_git_log(made, FIRST_PAGE)) return false;
        git_first.push_back(bench::ms_since(t0));
        t0 = std::chrono::steady_clock::now();
        if (!run_git_log(made, std::nullopt)) return false;
        git_whole.push_back(bench::ms_since(t0));
    }
    const double first = bench::median_of(ours_first), git_n = bench::median_of(git_first);
    const double whole = bench::median_of(ours_whole), git_all = bench::median_of(git_whole);
    std::printf("history tab, first page of %zu of %zu commits: git log -n %zu %8.1f ms   tab %8.1f ms   "
                "ratio %.2f (goal: at most %.2f, %s)\n",
                FIRST_PAGE, COMMITS, FIRST_PAGE, git_n, first, first / git_n, FIRST_PAGE_GOAL,
                verdict(first / git_n <= FIRST_PAGE_GOAL));
    std::printf("history tab, paged to the end in %zu pages:        git log %8.1f ms   tab %8.1f ms   "
                "ratio %.2f (goal: at most %.2f, %s)\n",
                last.pages, git_all, whole, whole / git_all, WHOLE_LOG_GOAL, verdict(whole / git_all <= WHOLE_LOG_GOAL));
    const TabBytes& b = last.bytes;
    std::printf("history tab, bytes held per commit: %.0f (record %.0f, its texts %.0f, its graph row with its "
                "segments %.0f); the heap grew by %.0f per commit over the whole load\n",
                b.records + b.texts + b.graph, b.records, b.texts, b.graph, last.heap_per_commit);
    return true;
}

std::string graph_oid(size_t i) {
    char text[41];
    std::snprintf(text, sizeof text, "%040zx", i * 2654435761u);
    return text;
}

// A page of 20,000 commits on 32 branches, newest first: commit i continues
// branch i % 32, and every 50th also merges the neighbouring branch.
std::vector<git::GitLogCommit> graph_page() {
    std::vector<git::GitLogCommit> page(GRAPH_ROWS);
    for (size_t i = 0; i < GRAPH_ROWS; ++i) {
        git::GitLogCommit& c = page[i];
        c.oid = graph_oid(i);
        if (i + GRAPH_LANES < GRAPH_ROWS) c.parents.push_back(graph_oid(i + GRAPH_LANES));
        if (i % GRAPH_MERGE_EVERY == 0 && i + GRAPH_LANES + 1 < GRAPH_ROWS)
            c.parents.push_back(graph_oid(i + GRAPH_LANES + 1));
        c.author = author_name(i);
        c.email = author_email(i);
        c.date = "2024-03-04 09:05";
        c.subject = subject(i);
        c.time = 1709543100 - int64_t(i) * 60;
    }
    return page;
}

// The page applied as the window applies the page it asked for.
double apply_page(App& app, uint64_t id, std::vector<git::GitLogCommit> commits) {
    GitLogTab* tab = app.git_log_tab_by_id(id);
    tab->loading = true;
    tab->request_generation = tab->generation;
    tab->requested = commits.size();
    git::GitLogPageResult page{tab->generation, id, git::GitLogPage{std::move(commits), nullptr}};
    const auto t0 = std::chrono::steady_clock::now();
    app.apply_git_log_page(std::move(page));
    return bench::ms_since(t0);
}

// The graph goal: the tab's graph alone, laid out row by row into a new
// tab and into the same tab after its log was cleared; and, as the window
// does it, the whole page applied to a new tab and after a refresh (rows
// moved in, the old ones freed, the graph laid out).
bool measure_graph() {
    const std::vector<git::GitLogCommit> page = graph_page();
    std::vector<double> graph_new, graph_reloaded, page_new, page_reloaded;
    size_t widest = 0;
    auto lay_out = [&](GitLog& log) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const git::GitLogCommit& c : page)
            log.graph.add_commit_graph_row(c.oid, c.parents);
        const double ms = bench::ms_since(t0);
        for (const git::CommitGraphRow& row : log.graph.rows())
            widest = std::max<size_t>(widest, row.width);
        return ms;
    };
    for (int r = 0; r < GRAPH_RUNS; ++r) {
        auto tab = std::make_unique<GitLogTab>();
        graph_new.push_back(lay_out(tab->log));
        tab->log.clear();
        graph_reloaded.push_back(lay_out(tab->log));
    }

    // A window without a loop: nothing here starts a job. The history tab
    // stays in the background so that no commit is selected.
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    for (int r = 0; r < GRAPH_RUNS; ++r) {
        const auto [index, made] = app.documents.open_named("History " + std::to_string(r), new_git_log_tab);
        const uint64_t id = app.documents.documents[index].id;
        app.documents.open_named("Background", new_git_log_tab);
        std::vector<git::GitLogCommit> copy = page;
        page_new.push_back(apply_page(app, id, std::move(copy)));
        app.git_log_tab_by_id(id)->invalidate();
        copy = page;
        page_reloaded.push_back(apply_page(app, id, std::move(copy)));
        const GitLogTab* tab = app.git_log_tab_by_id(id);
        if (!made || tab->log.rows.size() != GRAPH_ROWS || tab->log.graph.rows().size() != GRAPH_ROWS) {
            std::fprintf(stderr, "zand_bench_git_log_tab: the page was not applied\n");
            return false;
        }
        app.close_tabs_by_id(std::array{id});
    }
    const double fresh = bench::median_of(graph_new), reloaded = bench::median_of(graph_reloaded);
    std::printf("history tab graph, %zu rows on %zu branches, %zu columns at most: new tab %.2f ms, reloaded tab "
                "%.2f ms (goal: under %.0f ms each, %s); the whole page applied: new tab %.2f ms, after a refresh "
                "%.2f ms\n",
                GRAPH_ROWS, GRAPH_LANES, widest, fresh, reloaded, GRAPH_GOAL_MS,
                verdict(fresh < GRAPH_GOAL_MS && reloaded < GRAPH_GOAL_MS), bench::median_of(page_new),
                bench::median_of(page_reloaded));
    return true;
}

} // namespace

int main() {
    if (!measure_paging()) return 1;
    return measure_graph() ? 0 : 1;
}

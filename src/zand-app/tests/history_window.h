#pragma once
// A window on a history made with `git fast-import` (merged side branches,
// a minute between commits), the jobs of its history tabs run until they
// are done, and pages of commits made by hand: what the history tab's tests
// share.

#include "zand-app/app/app.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/tests/git_window.h"
#include "zand-editor/document_list.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zand::app::test {

// A history made with fast-import: `count` commits reachable from main,
// every 50th a merge of a one-commit side branch forked three commits
// before. Times grow by a minute per commit, so date order is mark order.
inline std::string fast_import_stream(size_t count) {
    std::string out;
    size_t mark = 0, made = 0;
    int64_t time = 1'700'000'000;
    auto commit = [&](const std::string& ref, const std::string& subject, std::optional<size_t> from,
                      std::optional<size_t> merge) {
        ++mark;
        ++made;
        time += 60;
        const std::string who = "Dev " + std::to_string(mark % 7) + " <dev" + std::to_string(mark % 7) +
                                "@example.invalid> " + std::to_string(time) + " +0000\n";
        out += "commit " + ref + "\nmark :" + std::to_string(mark) + "\nauthor " + who + "committer " + who;
        out += "data " + std::to_string(subject.size()) + "\n" + subject + "\n";
        if (from) out += "from :" + std::to_string(*from) + "\n";
        if (merge) out += "merge :" + std::to_string(*merge) + "\n";
        out += "M 644 inline f" + std::to_string(mark % 13) + ".txt\ndata <<END\n" + subject + "\nEND\n\n";
        return mark;
    };
    std::optional<size_t> head;
    std::vector<size_t> main_marks;
    while (made < count) {
        if (main_marks.size() >= 4 && main_marks.size() % 50 == 0 && made + 2 <= count) {
            const size_t side = commit("refs/heads/side", "side work " + std::to_string(mark + 1),
                                       main_marks[main_marks.size() - 3], std::nullopt);
            head = commit("refs/heads/main", "merge side " + std::to_string(mark + 1), head, side);
        } else {
            head = commit("refs/heads/main", "commit " + std::to_string(mark + 1), head, std::nullopt);
        }
        main_marks.push_back(*head);
    }
    return out;
}

struct HistoryWindow : GitWindow {
    git::test::GitFixture repo;

    explicit HistoryWindow(size_t commits = 1300) {
        repo.git({"fast-import", "--quiet"}, fast_import_stream(commits));
        repo.git({"checkout", "-q", "-f", "main"});
        use(repo);
        repo.clear_calls();
    }

    GitLogTab* tab(size_t index) { return git_log_tab(app.documents.documents.at(index)); }
    GitLogTab& active() { return *app.active_git_log_tab(); }
    // Handles posted events until no history tab waits for a page.
    void settle() {
        auto loading = [&] {
            for (editor::Document& doc : app.documents.documents)
                if (const GitLogTab* t = git_log_tab(doc); t && t->loading) return true;
            return false;
        };
        while (loading())
            for (auto& event : loop.wait_for(1))
                app.handle_user_event(*event);
    }
    // Handles posted events until `done` holds; each job posts one.
    void run_until(const std::function<bool()>& done) {
        while (!done())
            for (auto& event : loop.wait_for(1))
                app.handle_user_event(*event);
    }
    // Every details job has answered.
    void settle_details() {
        run_until([&] { return app.git_log.git_details_in_flight.empty(); });
    }
    // Every event posted by then is handled, whatever it was.
    void drain_pending() {
        for (auto& event : loop.wait_for(0))
            app.handle_user_event(*event);
    }
    // The history's own `git log` runs; the status's read of the last
    // commit ("log -1") may come in at any time and does not count.
    static bool history_run(const git::test::GitCall& c) {
        return c.subcommand() == "log" && c.has_arg("--date-order");
    }
    size_t log_runs() const {
        size_t n = 0;
        for (const git::test::GitCall& c : repo.calls())
            n += history_run(c);
        return n;
    }
    std::vector<std::string> last_log_args() const {
        std::vector<std::string> last;
        for (const git::test::GitCall& c : repo.calls())
            if (history_run(c)) last = c.args;
        return last;
    }
    // Scrolls the active tab so the painter would ask for the next page.
    void near_end() {
        editor::Document& doc = *app.active_document();
        doc.scroll_y = float(git_log_tab(doc)->log.rows.size());
        app.page_git_log_if_near_end(*app.documents.active);
    }
    std::string head_id() { return repo.git({"rev-parse", "HEAD"}).substr(0, 40); }
};

// Pages of commits made by hand, applied as a job would send them.
inline git::GitLogCommit commit_of(std::string oid, std::vector<std::string> parents) {
    git::GitLogCommit c;
    c.oid = std::move(oid);
    c.parents = std::move(parents);
    return c;
}

inline void apply_page(App& app, uint64_t id, std::vector<git::GitLogCommit> commits) {
    GitLogTab& tab = *app.git_log_tab_by_id(id);
    tab.loading = true;
    tab.request_generation = tab.generation;
    tab.requested = 500;
    git::GitLogPageResult page;
    page.generation = tab.generation;
    page.tab_id = id;
    page.outcome = git::GitLogPage{std::move(commits), nullptr};
    app.apply_git_log_page(std::move(page));
}

} // namespace zand::app::test

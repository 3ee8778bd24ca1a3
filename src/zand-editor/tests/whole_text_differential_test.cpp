// Whole-text rewrites checked against the standard tools on generated files:
// indentation to spaces beside `expand -i`, to tabs beside
// `unexpand --first-only`, line breaks to LF beside `dos2unix` and to CR LF
// beside `unix2dos`. Each input goes through a document as the status bar's
// commands apply it (one undoable edit), and one undo must give it back.
//
// Where the rules differ from the tools, the generator stays out:
// - Lone CR breaks: dos2unix and unix2dos keep them, we make every break the
//   target (a file keeps one kind of break). So each file has only LF or only
//   CR LF breaks.
// - Control chars and a byte-order mark: dos2unix takes a file with control
//   chars for binary and stops, and drops a mark. The text after the blanks
//   is printable ASCII and UTF-8 letters.
// Blanks other than space and tab (a no-break space) end the leading blanks
// for the tools as for us, so the generator puts them where text starts.

#include "zand-editor/document.h"
#include "zand-editor/whole_text_changes.h"
#include "zand-platform/executable_lookup.h"
#include "zand-platform/process_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::editor;

namespace {

std::optional<std::string> tool_path(const char* name) {
    const char* path = std::getenv("PATH");
    return platform::find_executable_in_path(path ? path : "", name);
}

// The tool's output for `input` on standard input; fails the test when the
// tool does not run or exits with an error.
std::string run_tool(const std::string& program, std::vector<std::string> args, const std::string& input) {
    platform::ProcessRequest request;
    request.command.program = program;
    request.command.args = std::move(args);
    request.command.stderr_mode = platform::StdioMode::Pipe;
    request.input = input;
    platform::ProcessResult result = platform::run_process(std::move(request));
    if (!result) {
        ADD_FAILURE() << program << " did not run";
        return {};
    }
    EXPECT_EQ(result->status, 0) << program << ": " << result->stderr;
    return std::move(result->stdout);
}

// A file of `lines` lines, each maybe blank, else a random run of spaces and
// tabs (sometimes nothing, sometimes the whole line) and then text; every
// break `eol`, the last line with or without one.
std::string generated_file(std::mt19937& rng, size_t lines, std::string_view eol) {
    static constexpr std::string_view WORDS[] = {"if", "x = 1;", "return",  "é",      "你好",
                                                 "}",  "#",      "a  b\tc", "\u00A0x"};
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    std::string out;
    for (size_t i = 0; i < lines; ++i) {
        if (pick(8) != 0) {
            const size_t lead = pick(4) == 0 ? pick(3) : pick(12);
            // Mostly spaces, so runs of spaces both shorter and longer than a
            // tab stop follow and precede tabs.
            for (size_t k = 0; k < lead; ++k)
                out += pick(3) == 0 ? '\t' : ' ';
            if (pick(10) != 0)
                for (size_t w = 1 + pick(3); w > 0; --w) {
                    out += WORDS[pick(std::size(WORDS))];
                    out += ' ';
                }
        }
        if (i + 1 < lines || pick(2) == 0) out += eol;
    }
    return out;
}

// The changes applied to a document of `before` as the status bar does, its
// text after them; one undo must restore `before`.
std::string through_document(const std::string& before, std::vector<core::TextChange> changes) {
    Document doc = Document::new_document(1, Rope(before));
    doc.set_selection(0, 0);
    EXPECT_TRUE(apply_whole_text_changes(doc, std::move(changes)).has_value());
    std::string after = doc.text().slice_string(0, doc.text().len_chars());
    if (after != before) {
        EXPECT_TRUE(doc.run_edit_action(EditAction::of(EditActionKind::Undo), 30, 4).has_value());
        EXPECT_EQ(doc.text().slice_string(0, doc.text().len_chars()), before) << "one undo restores the text";
    }
    return after;
}

// Empty when equal, else the first differing line of each, escaped, so a
// failure names the case instead of printing two whole files.
std::string first_difference(const std::string& ours, const std::string& theirs) {
    if (ours == theirs) return {};
    size_t at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at])
        ++at;
    const size_t start = ours.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
    const size_t line = size_t(std::count(ours.begin(), ours.begin() + std::ptrdiff_t(from), '\n')) + 1;
    auto shown = [&](const std::string& text) {
        std::string out;
        for (size_t i = from; i < text.size() && text[i] != '\n'; ++i)
            out += text[i] == '\t' ? "\\t" : text[i] == '\r' ? "\\r" : std::string(1, text[i]);
        return '"' + out + '"';
    };
    return "line " + std::to_string(line) + ": ours " + shown(ours) + ", the tool's " + shown(theirs);
}

// Enough files that every short mix of blanks before text shows up.
constexpr int FILES = 8;
constexpr size_t LINES = 300;

} // namespace

TEST(WholeTextDifferential, IndentationMatchesExpandAndUnexpand) {
    const std::optional<std::string> expand = tool_path("expand");
    const std::optional<std::string> unexpand = tool_path("unexpand");
    if (!expand || !unexpand) GTEST_SKIP() << "expand or unexpand is not installed";
    std::mt19937 rng(53);
    // Width 4 is the one the status bar's default gives; the others check
    // that the stops move with it.
    for (uint64_t width : {4u, 1u, 2u, 3u, 8u}) {
        const std::string stops = std::to_string(width);
        for (int file = 0; file < FILES; ++file) {
            const std::string input = generated_file(rng, LINES, file % 2 ? "\r\n" : "\n");
            const Rope rope(input);
            EXPECT_EQ(first_difference(through_document(input, indentation_changes(rope, width, false)),
                                       run_tool(*expand, {"-i", "-t", stops}, input)),
                      "")
                << "to spaces, width " << width;
            EXPECT_EQ(first_difference(through_document(input, indentation_changes(rope, width, true)),
                                       run_tool(*unexpand, {"--first-only", "-t", stops}, input)),
                      "")
                << "to tabs, width " << width;
            if (HasFailure()) return; // one failing input is enough to read
        }
    }
}

TEST(WholeTextDifferential, LineBreaksMatchDos2unixAndUnix2dos) {
    const std::optional<std::string> dos2unix = tool_path("dos2unix");
    const std::optional<std::string> unix2dos = tool_path("unix2dos");
    if (!dos2unix || !unix2dos) GTEST_SKIP() << "dos2unix is not installed (scripts/install-deps)";
    std::mt19937 rng(1053);
    for (int file = 0; file < FILES; ++file) {
        // Both kinds of file to both targets: a file already in the target's
        // form must come out unchanged from both sides.
        const std::string input = generated_file(rng, LINES, file % 2 ? "\r\n" : "\n");
        const Rope rope(input);
        EXPECT_EQ(first_difference(through_document(input, line_ending_changes(rope, core::LineEnding::Lf)),
                                   run_tool(*dos2unix, {"-q"}, input)),
                  "")
            << "to LF";
        EXPECT_EQ(first_difference(through_document(input, line_ending_changes(rope, core::LineEnding::CrLf)),
                                   run_tool(*unix2dos, {"-q"}, input)),
                  "")
            << "to CR LF";
        if (HasFailure()) return;
    }
}

#include "zand-editor/document_text.h"

#include "zand-core/change_list.h"

#include "zand-editor/testing/large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;
namespace core = zand::core;

namespace {

// The same LF-only text as a rope and as a large text: both forms must answer
// every query alike.
std::unique_ptr<LargeText> written_and_opened(const TempDir& dir, const std::string& text) {
    write_file(dir / "f", text);
    return open_large(dir / "f");
}

struct BothForms {
    TempDir dir;
    DocumentText rope;
    DocumentText large;
    explicit BothForms(const std::string& text) : rope(Rope(text)), large(written_and_opened(dir, text)) {}
};

void expect_same(const DocumentText& a, const DocumentText& b, std::mt19937_64& rng) {
    ASSERT_EQ(a.len_chars(), b.len_chars());
    ASSERT_EQ(a.len_lines(), b.len_lines());
    ASSERT_EQ(ok(a.read_range(0, a.len_chars())), ok(b.read_range(0, b.len_chars())));
    for (int i = 0; i < 30; ++i) {
        uint64_t line = rng() % (a.len_lines() + 2);
        ASSERT_EQ(a.line_to_char(line), b.line_to_char(line)) << "line " << line;
        ASSERT_EQ(a.line_text(line), b.line_text(line)) << "line " << line;
        ASSERT_EQ(a.line_len_chars(line), b.line_len_chars(line)) << "line " << line;
        uint64_t c = rng() % (a.len_chars() + 2);
        ASSERT_EQ(a.char_to_line(c), b.char_to_line(c)) << "char " << c;
        uint64_t e = c + rng() % 100;
        ASSERT_EQ(a.slice_string(c, e), b.slice_string(c, e));
        ASSERT_EQ(ok(a.range_byte_len(c, e)), ok(b.range_byte_len(c, e)));
    }
}

std::string lf_lines(std::mt19937_64& rng, size_t bytes) {
    std::string text = random_lines(rng, bytes, false);
    std::erase(text, '\r');
    return text;
}

} // namespace

TEST(DocumentText, RopeAndLargeFormsAgreeUnderChangeLists) {
    std::mt19937_64 rng(21);
    BothForms f(lf_lines(rng, 50000));
    static const char* const inserts[] = {"", "a", "\n", "中\n", "xyz", "😀\n\n"};
    for (int round = 0; round < 300; ++round) {
        // Ascending (offsets as earlier changes left them), descending, or
        // interleaved lists.
        std::vector<TextEditSpec> changes;
        size_t n = 1 + rng() % 4;
        uint64_t len = f.rope.len_chars();
        int order = int(rng() % 3);
        uint64_t at = order == 1 ? len : 0;
        for (size_t i = 0; i < n; ++i) {
            std::string_view text = inserts[rng() % std::size(inserts)];
            if (order == 0) {
                at += rng() % 500;
                uint64_t removed = rng() % 20;
                if (at > len) break;
                removed = std::min(removed, len - at);
                changes.push_back({at, removed, text});
                at += zand::platform::utf8_char_count(text);
                len = len - removed + zand::platform::utf8_char_count(text);
            } else if (order == 1) {
                uint64_t step = rng() % 500 + 20;
                if (at < step) break;
                at -= step;
                changes.push_back({at, rng() % 20, text});
            } else {
                uint64_t where = rng() % (len + 1);
                uint64_t removed = std::min<uint64_t>(rng() % 5, len - where);
                changes.push_back({where, removed, text});
                len = len - removed + zand::platform::utf8_char_count(text);
            }
        }
        ok(f.rope.apply_change_list(changes));
        ok(f.large.apply_change_list(changes));
        if (round % 20 == 0) expect_same(f.rope, f.large, rng);
    }
    expect_same(f.rope, f.large, rng);
}

TEST(DocumentText, CrLfLinesOfBothForms) {
    DocumentText rope(Rope("ab\r\ncd\ref"));
    EXPECT_EQ(rope.len_lines(), 3u);
    EXPECT_EQ(rope.line_text(0), "ab");
    EXPECT_EQ(rope.line_to_char(1), 4u);
    EXPECT_EQ(ok(rope.range_byte_len(2, 99)), 7u);
    TempDir dir;
    write_file(dir / "f", "ab\r\ncd\ref");
    DocumentText large(open_large(dir / "f"));
    EXPECT_EQ(large.len_lines(), 2u); // a lone CR is no line break here
    EXPECT_EQ(large.line_text(0), "ab");
    EXPECT_EQ(large.line_text(1), "cd\ref");
    EXPECT_EQ(large.line_to_char(1), 4u);
}

TEST(DocumentText, LineCharRangeHoldsTheBreakOfBothForms) {
    struct Case {
        std::string text;
        uint64_t line;
        std::pair<uint64_t, uint64_t> range;
    } cases[] = {
        {"ab\ncd", 0, {0, 3}}, // with its break
        {"ab\ncd", 1, {3, 5}}, // the last line without a break: to the text's end
        {"ab\n", 0, {0, 3}},   // the line before an empty last line
        {"ab\n", 1, {3, 3}},   // the empty last line
        {"a\r\nb", 0, {0, 3}}, // CR LF whole
        {"", 0, {0, 0}},
    };
    for (const Case& c : cases) {
        BothForms forms(c.text);
        EXPECT_EQ(forms.rope.line_char_range(c.line), c.range) << c.text << " line " << c.line;
        EXPECT_EQ(forms.large.line_char_range(c.line), c.range) << c.text << " line " << c.line << " (large)";
    }
}

TEST(DocumentText, ChangesPastTheEndAreClampedByBothForms) {
    BothForms f("abc\ndef\n");
    for (DocumentText* t : {&f.rope, &f.large}) {
        ok(t->apply_change(1, UINT64_MAX, "x"));
        ok(t->apply_change(99, 5, "y"));
    }
    EXPECT_EQ(f.rope.slice_string(0, 99), "axy");
    EXPECT_EQ(f.large.slice_string(0, 99), "axy");
}

// The 66 MiB file is indexed in two parts, on two threads.
TEST(DocumentTextThreads, ReplaceAllStopsAtARangeAbove64MiB) {
    // 66 MiB of short lines.
    std::string line = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n";
    std::string text;
    text.reserve(66u << 20);
    while (text.size() < (66u << 20))
        text += line;
    TempDir dir;
    write_file(dir / "f", text);
    DocumentText doc(open_large(dir / "f"));
    const uint64_t mib = 1 << 20;
    std::vector<Replacement> replacements = {{0, 65 * mib, "big"},
                                             {65 * mib + 10, 65 * mib + 20, "x"},
                                             {65 * mib + 64, 65 * mib + 64 + 10 * mib / 16, "y"}};
    bool too_long = false;
    SelectionTextsLimited walk(doc, replacements, too_long);
    std::vector<TextChange> changes;
    while (auto change = walk.next())
        changes.push_back(std::move(*change));
    EXPECT_TRUE(too_long);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].offset, 65 * mib + 64);
    EXPECT_EQ(changes[0].inserted, "y");
    EXPECT_EQ(changes[1], (TextChange{text.substr(65 * mib + 10, 10), "x", 65 * mib + 10}));
    EXPECT_TRUE(changes[1].removed.string()) << "a short removal is kept as a copy";
    // A long one is held as pieces of the text, never copied.
    ASSERT_TRUE(changes[0].removed.held());
    EXPECT_EQ(changes[0].removed.len_bytes(), 10 * mib / 16);
    EXPECT_LT(changes[0].removed.memory_estimate(), 1024u);
    EXPECT_EQ(ok(changes[0].removed.to_string()), text.substr(65 * mib + 64, 10 * mib / 16));

    // Ranges of 10 MiB each go through.
    std::vector<Replacement> moderate = {{0, 10 * mib, "a"}, {20 * mib, 30 * mib, "b"}};
    too_long = false;
    SelectionTextsLimited walk2(doc, moderate, too_long);
    size_t count = 0;
    while (auto change = walk2.next()) {
        EXPECT_EQ(change->removed.len_bytes(), 10 * mib);
        ++count;
    }
    EXPECT_FALSE(too_long);
    EXPECT_EQ(count, 2u);
}

namespace {

// Where two texts first differ, for a short failure message.
std::string first_difference(const std::u32string& a, const std::u32string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(i);
}

// Expects a document's text to be the model's.
#define EXPECT_TEXT(doc, model, round)                                                                       \
    do {                                                                                                     \
        std::u32string got_ = zand::platform::utf8_to_u32(ok((doc).read_range(0, UINT64_MAX)));              \
        ASSERT_TRUE(got_ == (model)) << #doc << " in round " << (round) << ": "                              \
                                     << first_difference(got_, (model));                                     \
    } while (0)

// A change list applied to a string of chars as a single change at a time
// would be: each offset clamped to the text the earlier changes left.
void apply_to_model(std::u32string& model, std::span<const TextEditSpec> changes) {
    for (const TextEditSpec& c : changes) {
        uint64_t at = std::min<uint64_t>(c.at, model.size());
        uint64_t removed = std::min<uint64_t>(c.removed, model.size() - at);
        model.replace(at, removed, zand::platform::utf8_to_u32(c.inserted));
    }
}

} // namespace

// Random change lists of every shape (ascending, descending, interleaved,
// overlapping, past the end, removals of everything and more, offsets near
// the top of the range) give the model's text in both forms and abort in
// neither. Descending lists are also recorded with their removed text held
// the form's way, reverted and applied again.
TEST(DocumentText, RandomChangeListsOfEveryShapeAgreeWithAModel) {
    std::mt19937_64 rng(91);
    std::string initial = lf_lines(rng, 60000);
    BothForms f(initial);
    std::u32string model = zand::platform::utf8_to_u32(initial);
    // The last is large enough to be made a rope of its own before it goes in.
    std::string large_insert = "\n";
    for (int i = 0; i < 12000; ++i)
        large_insert += "ab中\n\xFF";
    large_insert += "z";
    const std::string_view inserts[] = {"", "a", "\n", "中\n", "xyz", "😀\n\n", "\xFF", large_insert};
    auto pick = [&](uint64_t n) { return n == 0 ? 0 : rng() % n; };
    int held_rounds = 0;
    for (int round = 0; round < 400; ++round) {
        uint64_t len = model.size();
        std::vector<TextEditSpec> changes;
        size_t n = 1 + pick(6);
        int shape = int(pick(6));
        uint64_t at = shape == 1 ? len : 0;
        for (size_t i = 0; i < n; ++i) {
            std::string_view text = inserts[pick(std::size(inserts))];
            uint64_t removed = pick(4) == 0 ? pick(12000) : pick(30);
            switch (shape) {
            case 0: // ascending
                at += pick(3000);
                changes.push_back({at, removed, text});
                at += zand::platform::utf8_char_count(text) + (pick(2) ? removed : 0);
                break;
            case 1: { // descending, over the unchanged text
                uint64_t step = pick(3000) + removed;
                if (step > at) break;
                at -= step;
                changes.push_back({at, removed, text});
                break;
            }
            case 2: // interleaved and overlapping
                changes.push_back({pick(len + 1), removed, text});
                break;
            case 3: // past the end
                changes.push_back({len + pick(100), removed, text});
                break;
            case 4: // everything and more, or a removal that would wrap
                changes.push_back({pick(len + 1), pick(2) ? UINT64_MAX : len + pick(5), text});
                break;
            default: // offsets near the top of the range
                changes.push_back({UINT64_MAX - pick(3), UINT64_MAX - pick(3), text});
                break;
            }
        }
        if (changes.empty()) continue;

        std::u32string before = model;
        apply_to_model(model, changes);
        bool descending =
            shape == 1 &&
            core::sorted_edits_of(
                [&] {
                    std::vector<core::ChangeExtent> e;
                    for (auto& c : changes)
                        e.push_back({c.at, c.removed, zand::platform::utf8_char_count(c.inserted)});
                    return e;
                }(),
                len)
                .has_value();
        if (descending) {
            // Recorded as a replace-all records: removed text taken from the
            // unchanged text (the offsets are its own), held without a copy.
            for (DocumentText* t : {&f.rope, &f.large}) {
                std::vector<TextChange> recorded;
                for (const TextEditSpec& c : changes) {
                    uint64_t end =
                        c.at + std::min(c.removed, t->len_chars() - std::min(c.at, t->len_chars()));
                    recorded.push_back({ok(t->removed_text(c.at, end)), std::string(c.inserted), c.at});
                    held_rounds += !recorded.back().removed.string();
                }
                ok(t->apply_changes(recorded));
                EXPECT_TEXT(*t, model, round);
                ok(t->revert_changes(recorded));
                EXPECT_TEXT(*t, before, round);
                ok(t->apply_changes(recorded));
            }
        } else {
            ok(f.rope.apply_change_list(changes));
            ok(f.large.apply_change_list(changes));
        }
        EXPECT_TEXT(f.rope, model, round);
        EXPECT_TEXT(f.large, model, round);
        if (model.size() < 20000) {
            // Keep the text from wearing away.
            std::string more = lf_lines(rng, 30000);
            const TextEditSpec grow{UINT64_MAX, 0, more};
            apply_to_model(model, {&grow, 1});
            ok(f.rope.apply_change_list({&grow, 1}));
            ok(f.large.apply_change_list({&grow, 1}));
        }
    }
    EXPECT_GT(held_rounds, 20); // long removals were held as slices and pieces
    EXPECT_TRUE(f.large.large()->check_invariants());
    expect_same(f.rope, f.large, rng);
}

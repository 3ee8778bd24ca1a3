// The terminal's find: the bar opened on the active tab, the history fetched
// for it in chunks, the scan from the newest line upwards in slices of at
// most 8 ms (one per frame), and the keys of its field that walk the matches.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/row_text.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-editor/find/find_scan.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace zand::app {

namespace {

using shell::KeyEvent;
using shell::NamedKey;

// The longest one slice may run before the frame goes on.
constexpr std::chrono::milliseconds FIND_SLICE{8};
// The most matches kept (the newest): a one-letter query over a long
// history would otherwise hold millions, and each slice moves the list.
constexpr size_t MAX_FIND_MATCHES = 200'000;

// Without an early exit, so that the loop vectorises: most rows pass.
bool is_printable_ascii(std::string_view text) {
    unsigned outside = 0;
    for (unsigned char c : text) outside |= unsigned(c < 0x20) | unsigned(c > 0x7e);
    return outside == 0;
}

void ascii_lower(char32_t& c) {
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
}

// The query as the rows are searched: smart case settled once, one char per
// cell as a row has them, and buffers reused from row to row.
class RowMatcher {
  public:
    explicit RowMatcher(std::string_view query) {
        bool upper = false;
        for (size_t byte = 0; byte < query.size();) {
            platform::Utf8Step step = platform::utf8_decode(query, byte);
            byte += step.len;
            if ((step.cp >= U'A' && step.cp <= U'Z') || platform::is_uppercase(step.cp)) upper = true;
        }
        m_fold = !upper;
        std::string text = m_fold ? platform::to_lower(query) : std::string(query);
        for (const RowCell& cell : row_cells(text)) {
            m_chars.push_back(cell.ch);
            platform::utf8_append(m_bytes, cell.ch);
        }
    }

    // Appends the row's matches left to right; a match is not overlapped by
    // the next one.
    void search(std::string_view text, uint64_t line, std::vector<TerminalFindMatch>& out) {
        if (m_chars.empty()) return;
        if (is_printable_ascii(text)) {
            // One cell per byte: the bytes are searched as they are.
            std::string_view row = text;
            if (m_fold) {
                m_lowered.assign(text);
                for (char& c : m_lowered) c = char(c | (unsigned(uint8_t(c - 'A') < 26) << 5));
                row = m_lowered;
            }
            const size_t n = m_bytes.size();
            for (size_t at = row.find(m_bytes); at != std::string_view::npos; at = row.find(m_bytes, at + n))
                out.push_back({line, at, line, at + n});
            return;
        }
        row_cells_into(text, m_cells);
        m_row.clear();
        bool ascii = true;
        for (const RowCell& cell : m_cells) {
            m_row.push_back(cell.ch);
            ascii = ascii && cell.ch < 0x80;
        }
        if (m_fold) {
            if (ascii) {
                for (char32_t& c : m_row) ascii_lower(c);
            } else if (!lower_row()) {
                return;
            }
        }
        const std::u32string_view row = m_row;
        const size_t n = m_chars.size();
        for (size_t at = row.find(m_chars); at != std::u32string_view::npos; at = row.find(m_chars, at + n)) {
            const RowCell& last = m_cells[at + n - 1];
            out.push_back({line, m_cells[at].column, line, last.column + last.width});
        }
    }

  private:
    // Full lower-casing of the row's chars; false when it changed their
    // number, as the columns then no longer follow the chars.
    bool lower_row() {
        m_lowered.clear();
        for (char32_t c : m_row) platform::utf8_append(m_lowered, c);
        const std::string lowered = platform::to_lower(m_lowered);
        m_row.clear();
        for (size_t byte = 0; byte < lowered.size();) {
            platform::Utf8Step step = platform::utf8_decode(lowered, byte);
            byte += step.len;
            m_row.push_back(step.cp);
        }
        return m_row.size() == m_cells.size();
    }

    bool m_fold = false;
    std::u32string m_chars;
    std::string m_bytes; // m_chars as UTF-8
    std::vector<RowCell> m_cells;
    std::u32string m_row;
    std::string m_lowered;
};

// The text of a history line from the chunk that holds it.
const std::string* chunk_row(const TerminalFind& find, uint64_t line) {
    auto after = std::upper_bound(find.fetched.begin(), find.fetched.end(), line,
                                  [](uint64_t l, const auto& chunk) { return l < chunk.first; });
    if (after == find.fetched.begin()) return nullptr;
    const auto& chunk = *std::prev(after);
    const uint64_t index = line - chunk.first;
    return index < chunk.second.size() ? &chunk.second[size_t(index)] : nullptr;
}

void show_match(TerminalTab& tab, const TerminalFindMatch& match) {
    tab.selection = {match.start_line, match.start_column, match.end_line, match.end_column,
                     TerminalSelectionMode::Character};
    reveal_terminal_line(tab, match.start_line);
}

void drop_find(App& app) {
    TerminalPanel& panel = app.terminal;
    panel.find.reset();
    std::erase_if(panel.row_requests, [](const RowRequest& r) { return r.purpose == RowRequestPurpose::Find; });
}

} // namespace

void App::start_terminal_find() {
    TerminalPanel& panel = terminal;
    TerminalTab* tab = panel.active_tab();
    if (!tab) return;
    if (panel.find && panel.find->terminal_id == tab->id) {
        panel.find->query.select_all();
    } else {
        drop_find(*this);
        TerminalFind& bar = panel.find.emplace();
        bar.terminal_id = tab->id;
        const uint64_t h = tab->history_start, t = tab->screen_top;
        if (h < t) request_rows(*this, *tab, h, t, RowRequestPurpose::Find);
        bar.history_complete = h >= t;
    }
    focus = Focus::TerminalFind;
    restart_terminal_find();
}

void App::restart_terminal_find() {
    if (!terminal.find) return;
    TerminalFind& bar = *terminal.find;
    TerminalTab* tab = terminal.tab_by_id(bar.terminal_id);
    bar.matches.clear();
    bar.current.reset();
    bar.scanning = tab && !bar.query.text.empty();
    bar.scan_line = tab ? tab->screen_top + tab->rows.size() : 0;
    if (tab) tab->selection = {};
    needs_redraw = true;
    update_terminal_find();
}

void App::update_terminal_find() {
    TerminalPanel& panel = terminal;
    if (!panel.find || !panel.find->scanning) return;
    TerminalFind& scan = *panel.find;
    // 1.
    TerminalTab* tab = panel.tab_by_id(scan.terminal_id);
    if (!tab) {
        scan.scanning = false;
        return;
    }
    const Instant start = shell::monotonic_now();
    // 2.
    RowMatcher matcher(scan.query.text);
    // 3. Below this line the rows come from the fetched chunks.
    const uint64_t h = tab->history_start, t = tab->screen_top;
    const uint64_t chunks_end =
        scan.fetched.empty() ? h : scan.fetched.back().first + scan.fetched.back().second.size();
    // 4, 5. Bottom-up by row, each row's matches reversed: the whole list
    // reversed at the end is in document order.
    std::vector<TerminalFindMatch> found;
    while (scan.scan_line > h && shell::monotonic_now() - start < FIND_SLICE) {
        const uint64_t line = --scan.scan_line;
        const std::string* text = nullptr;
        if (line >= t) {
            if (line - t < tab->rows.size()) text = &tab->rows[size_t(line - t)].text;
        } else if (line >= chunks_end) {
            if (auto it = tab->history_rows.find(line); it != tab->history_rows.end()) text = &it->second.text;
        } else {
            text = chunk_row(scan, line);
        }
        if (!text) continue;
        const size_t before = found.size();
        matcher.search(*text, line, found);
        std::reverse(found.begin() + ptrdiff_t(before), found.end());
        if (scan.matches.size() + found.size() >= MAX_FIND_MATCHES) {
            found.resize(MAX_FIND_MATCHES - scan.matches.size());
            scan.scan_line = h;
        }
    }
    // 6.
    scan.scanning = scan.scan_line > h;
    if (!found.empty()) {
        std::reverse(found.begin(), found.end());
        scan.matches.insert(scan.matches.begin(), found.begin(), found.end());
        if (scan.current) *scan.current += found.size();
        needs_redraw = true;
    }
    if (!scan.current && !scan.matches.empty()) {
        scan.current = scan.matches.size() - 1;
        show_match(*tab, scan.matches.back());
        request_visible_terminal_rows();
    }
}

void App::goto_terminal_find_match(const shell::KeyEvent& key, std::string_view text, bool ctrl) {
    if (key.kind == KeyEvent::Kind::Named && key.named == NamedKey::Enter) {
        TerminalPanel& panel = terminal;
        if (!key.pressed || !panel.find || panel.find->matches.empty()) return;
        TerminalFind& bar = *panel.find;
        const size_t n = bar.matches.size();
        size_t i = n - 1;
        if (bar.current && *bar.current < n)
            i = input_state.modifiers.shift ? (*bar.current + 1) % n : (*bar.current + n - 1) % n;
        bar.current = i;
        if (TerminalTab* tab = panel.tab_by_id(bar.terminal_id)) {
            show_match(*tab, bar.matches[i]);
            request_visible_terminal_rows();
        }
        needs_redraw = true;
        return;
    }
    if (key.kind == KeyEvent::Kind::Named && key.named == NamedKey::Escape) {
        if (!key.pressed) return;
        drop_find(*this);
        focus = Focus::Terminal;
        needs_redraw = true;
        return;
    }
    text_field_shortcut(key, text, ctrl);
}

} // namespace zand::app

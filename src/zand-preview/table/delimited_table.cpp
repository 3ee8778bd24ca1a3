#include "zand-preview/table/delimited_table.h"

#include "zand-editor/preview_paths.h"

#include <cstring>

namespace zand::preview {

char sniff_delimiter(std::string_view text) {
    size_t commas = 0, tabs = 0, semicolons = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == '\r' || c == '\n') break;
            commas += c == ',';
            tabs += c == '\t';
            semicolons += c == ';';
        }
    }
    if (semicolons > commas && semicolons > tabs) return ';';
    if (tabs > commas) return '\t';
    return ',';
}

namespace {

// One pass over the bytes. The bytes the rules look at are ASCII, which
// never occur inside a multi-byte UTF-8 character, so a byte walk sees the
// same characters a character walk would, and cells stay valid UTF-8.
class DelimitedParser {
  public:
    DelimitedParser(std::string_view text, char delimiter, TableBudget& budget)
        : m_text(text), m_delimiter(delimiter), m_builder(budget) {}

    TableSheet run() && {
        const size_t n = m_text.size();
        size_t i = 0;
        while (i < n && !m_stopped) {
            if (m_in_quotes) {
                i = quoted_run(i);
                continue;
            }
            char c = m_text[i];
            if (c == '"' && m_field_empty) {
                m_in_quotes = true;
                ++i;
            } else if (c == m_delimiter) {
                end_cell();
                ++i;
            } else if (c == '\n' || c == '\r') {
                ++i;
                if (c == '\r' && i < n && m_text[i] == '\n') ++i;
                end_row(i < n);
            } else {
                i = plain_run(i);
            }
        }
        if (!m_stopped && (!m_field_empty || m_builder.current_row_length() > 0)) end_row(false);
        return std::move(m_builder).finish({}, m_truncated);
    }

  private:
    bool special(char c) const { return c == m_delimiter || c == '\n' || c == '\r'; }

    // Text outside quotes up to the next delimiter or line end; a quote in
    // it is literal, since the field is no longer empty.
    size_t plain_run(size_t i) {
        size_t j = i + 1;
        while (j < m_text.size() && !special(m_text[j])) ++j;
        append(m_text.substr(i, j - i));
        return j;
    }

    // Inside quotes: everything up to a quote; a doubled quote is one quote.
    size_t quoted_run(size_t i) {
        size_t q = m_text.find('"', i);
        if (q == std::string_view::npos) {
            append(m_text.substr(i));
            m_in_quotes = false;
            return m_text.size();
        }
        if (q > i) append(m_text.substr(i, q - i));
        if (q + 1 < m_text.size() && m_text[q + 1] == '"') {
            append("\"");
            return q + 2;
        }
        m_in_quotes = false;
        return q + 1;
    }

    void append(std::string_view piece) {
        if (piece.empty()) return;
        m_field_empty = false;
        if (m_dropping) return;
        if (!m_builder.append_text(piece)) stop();
    }

    void end_cell() {
        if (m_dropping || m_builder.current_row_length() >= MAX_TABLE_COLUMNS) {
            if (!m_stopped) m_truncated = true;
        } else if (!m_builder.end_cell()) {
            stop();
        }
        m_field_empty = true;
        m_dropping = !m_stopped && m_builder.current_row_length() >= MAX_TABLE_COLUMNS;
    }

    // `more` says whether any character follows the row's line end.
    void end_row(bool more) {
        end_cell();
        if (m_stopped) return;
        m_builder.commit_row(m_builder.row_count());
        m_dropping = false;
        if (m_builder.row_count() >= MAX_TABLE_ROWS) {
            m_truncated |= more;
            m_stopped = true;
        }
    }

    // The workbook limits are reached: the row being read is not kept.
    void stop() {
        m_builder.abandon_row();
        m_truncated = true;
        m_stopped = true;
        m_dropping = true;
    }

    std::string_view m_text;
    char m_delimiter;
    TableSheetBuilder m_builder;
    bool m_in_quotes = false;
    bool m_field_empty = true;
    bool m_dropping = false; // the row is full: fields are dropped
    bool m_truncated = false;
    bool m_stopped = false;
};

} // namespace

TableWorkbook parse_delimited_table(std::string text, const std::optional<std::filesystem::path>& path) {
    char delimiter = 0;
    if (path) {
        auto extension = editor::path_extension_lowercase(*path);
        if (extension == "tsv" || extension == "tab") delimiter = '\t';
    }
    if (!delimiter) delimiter = sniff_delimiter(text);
    std::string_view body = text;
    if (body.size() >= 3 && body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    TableBudget budget;
    std::vector<TableSheet> sheets;
    sheets.push_back(DelimitedParser(body, delimiter, budget).run());
    return sheets;
}

} // namespace zand::preview

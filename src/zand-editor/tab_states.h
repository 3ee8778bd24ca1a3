#pragma once
// What a document record keeps for the kinds of tab that show something other
// than its text: a comparison, a history log, or a placeholder for a file
// that cannot be shown as text. The views that own these states fill them;
// the document only holds them and asks for their row counts.

#include "zand-editor/diff_view.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zand::editor {

// A comparison tab's state: its side-by-side view.
struct DiffTabState {
    DiffView view;

    // At least 1.
    uint64_t visual_row_count() const { return view.visual_row_count(); }
};

// A history tab's state. It is the history view's own record, built on the
// git engine (a package above this one); the document owns it through this
// interface and asks only for its row count.
class LogTabState {
  public:
    virtual ~LogTabState() = default;
    // Rows of the list; at least 1.
    virtual uint64_t visual_row_count() const = 0;
};

enum class UnsupportedKind : uint8_t { Image, Workbook, Binary, TooLarge, Unreadable };

// The placeholder a tab shows instead of text.
struct UnsupportedFile {
    UnsupportedKind kind = UnsupportedKind::Binary;
    uint64_t file_size = 0; // Binary and TooLarge
    std::string reason;     // Unreadable: the message text
    bool operator==(const UnsupportedFile&) const = default;

    // The placeholder's text in the current language (unsupported_file.cpp).
    std::string fmt() const;
};

// A binary file's size as the placeholder says it: "512 bytes", "1 byte",
// else one decimal and a unit of 1000 ("2.5 MB", "1.0 KB").
std::string file_size_text(uint64_t bytes);

} // namespace zand::editor

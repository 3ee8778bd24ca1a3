// The first window's files from the command line, read whole into documents
// until the window's document list and its loading exist.

#include "zand-app/app/open_files.h"

#include "zand-config/whole_file.h"
#include "zand-platform/utf8.h"

#include <system_error>

namespace zand::app {

// Turns the command line's entries into the window's state, one by one and in order. A directory
// only supplies the window's folder, and only while there is none; anything else becomes a
// document appended to the list, which also becomes the active tab. An entry that fails to read is
// reported on `err` and skipped, and the entries after it still open.
void open_command_line_files(App& app, std::span<const OpenRequestEntry> files, std::ostream& err) {
    for (const OpenRequestEntry& entry : files) {
        std::filesystem::path path = entry.path;
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            if (!app.folder) {
                std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
                // A folder that cannot be made canonical is kept as typed.
                app.folder = ec ? path : canonical;
            }
            continue;
        }
        std::string bytes;
        // A path that does not exist skips the read, so it opens as an empty document that still
        // carries its path.
        if (std::filesystem::exists(path, ec)) {
            auto read = config::read_whole_file(path);
            if (!read) {
                // Nothing is opened in place of a file that cannot be read.
                err << "zand: " << read.error().text() << '\n';
                continue;
            }
            bytes = std::move(*read);
        }
        if (!platform::utf8_is_valid(bytes)) bytes = platform::utf8_lossy(bytes);
        uint64_t id = app.documents.size() + 1;
        editor::Document doc = editor::Document::new_document(id, platform::Rope(bytes));
        std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        doc.path = ec ? path : absolute;
        doc.detect_language(doc.display_name());
        if (entry.line) {
            uint64_t line = std::min<uint64_t>(*entry.line, doc.text.len_lines() - 1);
            uint64_t start = doc.text.line_to_char(line);
            uint64_t column = std::min<uint64_t>(entry.column.value_or(0), doc.text.line_len_chars(line));
            doc.set_selection(start + column, start + column);
        }
        app.documents.push_back(std::move(doc));
        app.active_tab = app.documents.size() - 1;
    }
}

} // namespace zand::app

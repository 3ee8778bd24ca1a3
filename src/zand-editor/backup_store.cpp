/*
 * Writes backup files and reads them back in two stages. For writing, backup_header turns a
 * document's state into one JSON line, and write_backup_file streams it with the text into a
 * temporary file that is then renamed over the old one. For reading, read_backup_dir parses just
 * the first line of each file into a record, and read_backup_text fetches the text later from the
 * offset kept there. A caller takes lock_backup_dir first and holds it throughout, since listing a
 * set also deletes leftover temporary files. A file that fails a check while listing is skipped
 * and does not stop the others.
 */
#include "zand-editor/backup_store.h"

#include "zand-config/atomic_file.h"
#include "zand-config/json.h"
#include "zand-editor/document.h"
#include "zand-platform/ascii.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/hash.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::editor {

namespace fs = std::filesystem;
using config::JsonValue;
using platform::UniqueFd;

namespace {

constexpr mode_t STORE_DIR_MODE = 0700;
constexpr mode_t STORE_FILE_MODE = 0600;

// fetch_add hands each caller a value of its own, even across threads. The process id beside it in
// the names keeps two running processes apart.
std::atomic<uint64_t> g_untitled_counter{0};
std::atomic<uint64_t> g_temp_counter{0};

// Reads errno, so it must come right after the failed call, before another call can change it.
std::unexpected<Error> errno_error(std::string_view call, const fs::path& path) {
    return std::unexpected(Error::from_last_errno(call, path.native()));
}

// mkdir -p with the store's mode for the folders it makes; folders that exist
// keep theirs.
ErrorOr<void> make_store_dirs(const fs::path& folder) {
    if (folder.empty()) return {};
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return std::unexpected(Error::from_errno(ENOTDIR, "mkdir", folder.native()));
    }
    fs::path parent = folder.parent_path();
    // Parents are made first: for a/b/c with only a present, a/b comes before a/b/c. The
    // comparison ends the recursion at the root, which is its own parent.
    if (parent != folder && !parent.empty()) TRY(make_store_dirs(parent));
    // EEXIST counts as success, because another process may have made the folder since the stat
    // above.
    if (::mkdir(folder.c_str(), STORE_DIR_MODE) != 0 && errno != EEXIST) return errno_error("mkdir", folder);
    return {};
}

ErrorOr<void> write_backup_body(int fd, const fs::path& temp, std::string_view header,
                                const platform::Rope& text) {
    platform::BufferedWriter out(fd, temp.native(), BACKUP_WRITE_BUFFER);
    TRY(out.write(BACKUP_MARKER));
    TRY(out.write(header));
    TRY(out.write("\n"));
    auto chunks = text.chunks();
    while (auto chunk = chunks.next())
        TRY(out.write(*chunk));
    // The buffer must be emptied before the fsync, which covers only bytes already handed to the
    // kernel. Both come before the caller's rename, so the final name is not given to text that is
    // still unwritten.
    TRY(out.flush());
    return platform::fsync_retrying(fd, temp.native());
}

// A non-negative whole number; beyond 2^64 - 1 it saturates.
std::optional<uint64_t> whole_number(const JsonValue* value) {
    if (!value || !value->is_number()) return std::nullopt;
    double d = value->as_number();
    // Written as a negated comparison so that NaN fails too; the floor test turns away fractions
    // such as 1.5.
    if (!(d >= 0) || std::floor(d) != d) return std::nullopt;
    // Tested before the cast, which is undefined for a double out of range. 2^64 - 1 itself rounds
    // to 2^64 as a double and so comes back unchanged.
    if (d >= 18446744073709551616.0) return UINT64_MAX;
    return uint64_t(d);
}

std::optional<FileTime> header_mtime(const JsonValue* value) {
    if (!value || !value->is_array()) return std::nullopt;
    const JsonValue::Array& a = value->as_array();
    if (a.size() < 2 || !a[0].is_number() || !a[1].is_number()) return std::nullopt;
    double seconds = a[0].as_number(), nanos = a[1].as_number();
    if (!(seconds >= 0 && seconds <= 18446744073709551616.0)) return std::nullopt;
    // Keeps the nanoseconds below one second. Fractions are cut off at the end: [12.9, 5] gives 12
    // seconds and 5 nanoseconds, and elements after the second are ignored.
    if (!(nanos >= 0 && nanos < 1e9)) return std::nullopt;
    // 2^63 seconds and above can't be represented as a point in time.
    if (std::floor(seconds) >= 9223372036854775808.0) return std::nullopt;
    return FileTime{int64_t(std::floor(seconds)), uint32_t(std::floor(nanos))};
}

std::optional<core::LineEnding> header_eol(const JsonValue* value) {
    if (!value || !value->is_string()) return std::nullopt;
    const std::string& s = value->as_string();
    // Compares with the same names backup_header writes. An unknown name gives none, and the
    // restored document then keeps the line ending it has.
    for (auto e : {core::LineEnding::Lf, core::LineEnding::CrLf, core::LineEnding::Cr})
        if (s == core::line_ending_name(e)) return e;
    return std::nullopt;
}

// The bytes a "path_hex" member spells, two hex digits each (either case);
// none when it can't be a path: empty, odd, not hex, or holding a NUL.
std::optional<fs::path> path_from_hex(const JsonValue* value) {
    if (!value || !value->is_string()) return std::nullopt;
    const std::string& hex = value->as_string();
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = platform::hex_value(hex[i]), low = platform::hex_value(hex[i + 1]);
        // Both digits zero would be a NUL, where a C path ends. Otherwise "2f61" gives 2 * 16 + 15
        // = 47 and 6 * 16 + 1 = 97, the path "/a".
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        bytes.push_back(char(high * 16 + low));
    }
    return fs::path(std::move(bytes));
}

// Leftovers of interrupted writes: "tmp" after a last dot that does not begin
// the name.
bool has_tmp_extension(std::string_view name) {
    // "x.1a-0.tmp" matches; ".tmp" and "x.tmp.bak" do not.
    size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "tmp";
}

// The first line of an open file with its line feed, read through an 8 KiB
// buffer from at most BACKUP_HEADER_LIMIT bytes; none without a line feed
// there or on a read error.
std::optional<std::string> read_first_line(int fd) {
    std::string line;
    char buffer[BACKUP_READ_BUFFER];
    while (line.size() < BACKUP_HEADER_LIMIT) {
        // Capped by what is left of the limit, so the line can't outgrow it: 65536 bytes are at
        // most eight full reads of 8192.
        size_t want = std::min(sizeof buffer, BACKUP_HEADER_LIMIT - line.size());
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) return std::nullopt;
        std::string_view got(buffer, size_t(n));
        size_t lf = got.find('\n');
        if (lf != std::string_view::npos) {
            // Bytes after the line feed are dropped here. read_backup_text opens the file again
            // and reads by offset, so nothing is lost.
            line.append(got.substr(0, lf + 1));
            return line;
        }
        line.append(got);
    }
    return std::nullopt;
}

std::optional<BackupRecord> read_backup_entry(int dir_fd, const fs::path& set, std::string_view name,
                                              unsigned char type) {
    // Some file systems don't report a type in the listing, so it is asked for here without
    // following links. Anything but a regular file stays unknown and is turned away below.
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(dir_fd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        type = S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type != DT_REG) return std::nullopt;
    // Relies on the caller holding the set's lock: without it, this could remove the temporary
    // file of a write still under way.
    if (has_tmp_extension(name)) {
        (void)::unlinkat(dir_fd, std::string(name).c_str(), 0);
        return std::nullopt;
    }
    int fd;
    do
        fd = ::openat(dir_fd, std::string(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    // The name may have changed hands since its type was read. O_NOFOLLOW makes a link fail here,
    // and O_NONBLOCK keeps a FIFO from stalling the open.
    if (fd < 0) return std::nullopt;
    UniqueFd file(fd);
    std::optional<std::string> line = read_first_line(file.get());
    if (!line) return std::nullopt;
    return parse_backup_header(*line, set / std::string(name));
}

} // namespace

BackupStoreCalls& backup_store_calls() {
    static BackupStoreCalls calls{::flock, ::rename};
    return calls;
}

std::string backup_hash_name(std::string_view bytes) {
    // Padded to a fixed width, so a hash of 0x2a becomes fourteen zeros and "2a".
    return fmt::format("{:016x}", platform::fnv1a64(bytes));
}

fs::path backup_dir_for_folder(const fs::path& root, const std::optional<fs::path>& folder) {
    // The name for no folder can't meet a hash name, which is 16 characters long.
    return root / (folder ? backup_hash_name(folder->native()) : std::string(EMPTY_BACKUP_SET));
}

fs::path backup_file_for_document(const fs::path& set, const Document& document,
                                  std::string_view untitled_name) {
    // The name depends on the path alone, so a later backup of the same document replaces the
    // earlier one, while a document given a new path gets a different file.
    if (document.path) return set / backup_hash_name(document.path->native());
    return set / std::string(untitled_name);
}

std::string make_untitled_backup_name() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // With 255 nanoseconds, process 16 and a first call this gives "untitled-ff-10-0".
    return fmt::format("untitled-{:x}-{:x}-{:x}", nanos < 0 ? 0 : uint64_t(nanos), unsigned(::getpid()),
                       g_untitled_counter.fetch_add(1));
}

std::optional<UniqueFd> lock_backup_dir(const fs::path& set) {
    fs::path lock_path = set;
    // Appends to the name instead of adding a component: root/empty gives root/empty.lock. The
    // lock thus outlives the removal of an emptied set, and only the parent folder has to be made
    // here.
    lock_path += ".lock";
    if (!make_store_dirs(lock_path.parent_path())) return std::nullopt;
    auto file = UniqueFd::open(lock_path.c_str(), O_WRONLY | O_CREAT, STORE_FILE_MODE);
    if (!file) return std::nullopt;
    // Any failure, not only a held lock, gives none: a window that went on
    // without the lock would share the set with its holder.
    while (backup_store_calls().flock(file->get(), LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return std::nullopt;
    // The descriptor carries the lock, so it is moved out to the caller; on the failing returns
    // above it closes.
    return std::move(*file);
}

ErrorOr<void> write_backup_file(const fs::path& path, std::string_view header, const platform::Rope& text) {
    fs::path folder = path.parent_path();
    TRY(make_store_dirs(folder.empty() ? fs::path(".") : folder));
    fs::path temp = path;
    // A sibling, because rename can't cross file systems. The ending lets read_backup_entry clear
    // it away if the process dies before the rename.
    temp += fmt::format(".{:x}-{:x}.tmp", unsigned(::getpid()), g_temp_counter.fetch_add(1));
    // O_EXCL fails on a name already present, so no other file is overwritten.
    auto file = UniqueFd::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, STORE_FILE_MODE);
    if (!file) return std::unexpected(std::move(file.error()).with_context("open", temp.native()));
    ErrorOr<void> written = write_backup_body(file->get(), temp, header, text);
    // The rename comes only after a complete, synced write. Its errno is captured at once, before
    // the cleanup below makes further calls.
    if (written && backup_store_calls().rename(temp.c_str(), path.c_str()) != 0)
        written = errno_error("rename", path);
    if (!written) {
        file->reset();
        (void)::unlink(temp.c_str());
        return written;
    }
    // The rename changed the folder's entries, so the folder is synced as well as the file.
    config::sync_path(folder.empty() ? fs::path(".") : folder);
    return {};
}

ErrorOr<void> remove_file_and_empty_parent(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_error("unlink", path);
    // rmdir refuses a folder that still holds something, so no check is needed first and its
    // failure is ignored.
    if (path.has_parent_path()) (void)::rmdir(path.parent_path().c_str());
    return {};
}

std::optional<BackupRecord> parse_backup_header(std::string_view line_with_lf, fs::path file) {
    if (line_with_lf.empty() || line_with_lf.back() != '\n' || line_with_lf.size() > BACKUP_HEADER_LIMIT)
        return std::nullopt;
    std::string_view line = line_with_lf.substr(0, line_with_lf.size() - 1);
    if (!platform::utf8_is_valid(line) || !line.starts_with(BACKUP_MARKER)) return std::nullopt;
    // Text after the object is ignored, so a later version may add to the line.
    auto parsed = config::json_parse_prefix(line.substr(BACKUP_MARKER.size()));
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const JsonValue& header = *parsed;
    BackupRecord record;
    std::optional<uint64_t> anchor = whole_number(header.find("anchor"));
    std::optional<uint64_t> head = whole_number(header.find("head"));
    // Only the two cursor positions are required. Any other member that is absent or of the wrong
    // type leaves its field at the default.
    if (!anchor || !head) return std::nullopt;
    record.file = std::move(file);
    record.anchor = *anchor;
    record.head = *head;
    record.tab = whole_number(header.find("tab"));
    if (const JsonValue* c = header.find("conflict"); c && c->is_bool()) record.conflict = c->as_bool();
    if (const JsonValue* e = header.find("encoding"); e && e->is_string())
        record.encoding = TextEncoding::from_label(e->as_string());
    record.eol = header_eol(header.find("eol"));
    record.mtime = header_mtime(header.find("mtime"));
    // The bytes win over the text, which replaced what was not UTF-8.
    record.path = path_from_hex(header.find("path_hex"));
    if (const JsonValue* p = header.find("path");
        !record.path && p && p->is_string() && !p->as_string().empty())
        record.path = fs::path(p->as_string());
    // Counts the marker and the line feed too: 14 bytes of marker, 30 of JSON and 1 line feed put
    // the text at offset 45.
    record.text_offset = line_with_lf.size();
    return record;
}

std::vector<BackupRecord> read_backup_dir(const fs::path& set) {
    std::vector<BackupRecord> records;
    DIR* dir = ::opendir(set.c_str());
    if (!dir) return records;
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    while (dirent* entry = ::readdir(dir)) {
        // Points into the entry, which the next readdir may overwrite; the record gets a copy of
        // the name.
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (auto record = read_backup_entry(::dirfd(dir), set, name, entry->d_type))
            records.push_back(std::move(*record));
    }
    return records;
}

void sort_backup_records(std::vector<BackupRecord>& records) {
    std::stable_sort(records.begin(), records.end(), [](const BackupRecord& a, const BackupRecord& b) {
        // An absent tab is 2^64 - 1 and sorts after every index.
        uint64_t ta = a.tab.value_or(UINT64_MAX), tb = b.tab.value_or(UINT64_MAX);
        // Tabs 2, none, 0 come out as 0, 2, none. The tie-break by file path makes the order
        // independent of the listing.
        if (ta != tb) return ta < tb;
        return platform::compare_paths(a.file.native(), b.file.native()) < 0;
    });
}

ErrorOr<std::string> read_backup_text(const BackupRecord& record) {
    UniqueFd file = TRY(platform::open_regular_file(record.file));
    struct stat st;
    if (::fstat(file.get(), &st) != 0) return errno_error("fstat", record.file);
    std::string text;
    uint64_t size = uint64_t(st.st_size);
    // A file that ends with its header line is an empty document, not an error. With an offset of
    // 45, a size of 145 gives 100 bytes of text.
    if (size > record.text_offset) {
        text.resize(size - record.text_offset);
        // A file that shrank meanwhile gives what is there.
        text.resize(TRY(platform::pread_exact(file.get(), record.text_offset, text, record.file.native())));
    }
    // Checks the text as a whole, so one cut off in the middle of a character is refused.
    if (!platform::utf8_is_valid(text))
        return std::unexpected(Error::from_string(fmt::format("{}: not UTF-8", record.file.native())));
    return text;
}

std::optional<std::string_view> backup_encoding_name(const TextEncoding& encoding) {
    switch (encoding.tag) {
    case TextEncodingTag::Utf8:
        return "UTF-8";
    case TextEncodingTag::Utf8Bom:
        return "UTF-8 BOM";
    case TextEncodingTag::Utf16Le:
        return "UTF-16LE";
    case TextEncodingTag::Utf16Be:
        return "UTF-16BE";
    case TextEncodingTag::Legacy:
        // The view points at the encoding's own name and is valid only as long as that is. Where
        // none is returned, the header has no encoding and a restore leaves the document's as it
        // is.
        if (encoding.legacy) return encoding.legacy->name;
        return std::nullopt;
    case TextEncodingTag::Lossy:
    case TextEncodingTag::Binary:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string backup_header(const Document& document, uint64_t tab) {
    JsonValue header = JsonValue::object();
    header.set("anchor", document.primary_anchor);
    if (document.changed_on_disk()) header.set("conflict", true);
    if (auto name = backup_encoding_name(document.encoding)) header.set("encoding", *name);
    header.set("eol", core::line_ending_name(document.line_ending));
    header.set("head", document.primary_head);
    // header_mtime turns negative seconds away, so an earlier time is left out here.
    if (document.disk_mtime && document.disk_mtime->seconds >= 0) {
        JsonValue mtime = JsonValue::array();
        mtime.push(document.disk_mtime->seconds);
        mtime.push(document.disk_mtime->nanoseconds);
        header.set("mtime", std::move(mtime));
    }
    if (document.path) {
        const std::string& bytes = document.path->native();
        header.set("path", platform::utf8_lossy(bytes));
        // A header is UTF-8 text: a path that is not keeps its bytes in hex
        // beside the readable form older versions read.
        if (!platform::utf8_is_valid(bytes)) {
            std::string hex;
            hex.reserve(bytes.size() * 2);
            // Unsigned, since a signed char of 0xff would be formatted as -1 instead of "ff".
            for (unsigned char byte : bytes)
                hex += fmt::format("{:02x}", byte);
            header.set("path_hex", std::move(hex));
        }
    }
    header.set("tab", tab);
    // Must stay on one line, because the reader ends the header at the first line feed; JSON
    // escapes one inside a path.
    return header.to_string();
}

bool backup_eligible(const Document& document) {
    // The rope is required because write_backup_file streams the text from one.
    return document.history().is_modified() && document.source_editable() && !document.name &&
           document.text().rope() != nullptr;
}

} // namespace zand::editor

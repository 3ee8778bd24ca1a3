#include "zand-editor/files/save_file.h"

#include "zand-config/atomic_file.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zand::editor {

namespace fs = std::filesystem;

namespace {

using T = TextEncodingTag;

thread_local SaveFault t_fault = SaveFault::None;
thread_local std::function<void(const fs::path&)> t_temp_watcher;

// Whether the injected fault is at `step` (and uses it up).
bool fault_at(SaveFault step) {
    if (t_fault != step) return false;
    t_fault = SaveFault::None;
    return true;
}

std::unexpected<Error> refusal(std::string_view message) {
    return std::unexpected(Error::from_string(std::string(message)));
}

// Links followed before ELOOP, as the kernel counts them.
constexpr int MAX_LINK_HOPS = 40;

// The file a save writes: the path with every link resolved, or the path as
// given when it does not exist yet. A dangling link resolves to the file it
// names (a relative target against the link's folder), so the save creates
// that file and the link stays a link.
ErrorOr<fs::path> resolve(const fs::path& path) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        fs::path p(resolved);
        std::free(resolved);
        return p;
    }
    if (errno == ELOOP) return std::unexpected(Error::from_errno(ELOOP, "realpath", path.native()));
    fs::path at = path;
    for (int hops = 0; hops <= MAX_LINK_HOPS; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::error_code ec;
        fs::path next = fs::read_symlink(at, ec);
        if (ec) return std::unexpected(Error::from_errno(ec.value(), "readlink", at.native()));
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return std::unexpected(Error::from_errno(ELOOP, "readlink", path.native()));
}

// The body of a file: the mark when asked, then the rope or the bytes.
ErrorOr<void> write_body(BufferedWriter& writer, Utf8Mark mark, const Rope* rope, std::string_view bytes) {
    if (mark == Utf8Mark::With) TRY(writer.write("\xEF\xBB\xBF"));
    if (rope)
        TRY(write_rope_chunks(*rope, writer));
    else
        TRY(writer.write(bytes));
    return writer.flush();
}

ErrorOr<void> rewrite_in_place(const fs::path& path, Utf8Mark mark, const Rope* rope,
                               std::string_view bytes) {
    // Truncated only once it is known to be a regular file: opening a FIFO
    // or a device to write would block or write somewhere else.
    platform::UniqueFd fd = TRY(platform::open_regular_file(path, platform::FileAccess::Write));
    while (::ftruncate(fd.get(), 0) != 0)
        if (errno != EINTR) return std::unexpected(Error::from_last_errno("ftruncate", path.native()));
    BufferedWriter writer(fd.get(), path.native(), SAVE_BUFFER_BYTES);
    TRY(write_body(writer, mark, rope, bytes));
    return platform::fsync_retrying(fd.get(), path.native());
}

} // namespace

void fail_next_save_at(SaveFault step) {
    t_fault = step;
}

void watch_next_save_temp(std::function<void(const fs::path&)> watcher) {
    t_temp_watcher = std::move(watcher);
}

ErrorOr<void> write_rope_chunks(const Rope& rope, BufferedWriter& writer) {
    platform::RopeChunks chunks = rope.chunks();
    while (auto chunk = chunks.next())
        TRY(writer.write(*chunk));
    return {};
}

ErrorOr<void> rewrite_file_in_place(const fs::path& path, Utf8Mark mark, const Rope& rope) {
    return rewrite_in_place(path, mark, &rope, {});
}

ErrorOr<void> rewrite_file_in_place_bytes(const fs::path& path, std::string_view bytes) {
    return rewrite_in_place(path, Utf8Mark::Without, nullptr, bytes);
}

ErrorOr<std::string> encode_for_save(const Rope& rope, const TextEncoding& encoding) {
    std::string utf8 = rope.to_string();
    switch (encoding.tag) {
    case T::Utf16Le:
        return "\xFF\xFE" + platform::encode_utf16(utf8, platform::ByteOrder::LittleEndian);
    case T::Utf16Be:
        return "\xFE\xFF" + platform::encode_utf16(utf8, platform::ByteOrder::BigEndian);
    case T::Legacy:
        break;
    default:
        return utf8;
    }
    if (!encoding.legacy) return utf8;
    if (auto bytes = platform::encode_legacy(*encoding.legacy, utf8)) return std::move(*bytes);
    // Name the first char the encoding lacks.
    char32_t culprit = platform::REPLACEMENT_CHAR;
    bool found = false;
    platform::utf8_for_each(utf8, [&](char32_t cp, size_t at, size_t len) {
        if (found) return;
        if (!platform::encode_legacy(*encoding.legacy, std::string_view(utf8).substr(at, len))) {
            culprit = cp;
            found = true;
        }
    });
    return std::unexpected(Error::from_string(i18n::format_message_current(
        "editor-encoding-unencodable",
        i18n::MessageArgs().set("char", platform::utf8_encode(culprit)).set("encoding", encoding.label()))));
}

std::optional<DiskStamp> read_disk_stamp(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return DiskStamp{FileTime::valid_modified_of(st), uint64_t(st.st_size)};
}

namespace {

// The body of save_text_to_path; `check_original` refuses a large text
// whose file changed before anything is written.
ErrorOr<DiskStamp> save_text(const fs::path& path, const DocumentText& text, const TextEncoding& encoding,
                             bool check_original) {
    fs::path target = TRY(resolve(path));
    const LargeText* large = text.large();
    const Rope* rope = text.rope();
    if (check_original && large && large->original_changed())
        return refusal(ZAND_CACHED_MESSAGE("editor-original-changed"));

    // Encoded bytes are made before anything on disk is touched.
    std::optional<std::string> bytes;
    if (rope && encoding.tag != T::Utf8 && encoding.tag != T::Utf8Bom)
        bytes = TRY(encode_for_save(*rope, encoding));
    Utf8Mark mark = encoding.tag == T::Utf8Bom ? Utf8Mark::With : Utf8Mark::Without;

    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string name = target.has_filename() && target.filename() != "." && target.filename() != ".."
                           ? target.filename().native()
                           : std::string("file");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(Error::from_errno(ec.value(), "mkdir", folder.native()));

    auto in_place = [&]() -> ErrorOr<DiskStamp> {
        if (bytes)
            TRY(rewrite_file_in_place_bytes(target, *bytes));
        else
            TRY(rewrite_file_in_place(target, mark, *rope));
        return read_disk_stamp(target).value_or(DiskStamp{});
    };

    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        // A FIFO, socket or device is never written to nor replaced by a file.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            return refusal(ZAND_CACHED_MESSAGE("preview-image-not-regular-file"));
        if ((st.st_mode & 0222) == 0) return refusal(ZAND_CACHED_MESSAGE("editor-file-read-only"));
        // Replacing the file would break its other links or make it ours.
        if (st.st_nlink > 1 || st.st_uid != ::geteuid()) {
            if (large) return refusal(ZAND_CACHED_MESSAGE("editor-large-identity"));
            return in_place();
        }
    }

    auto temp = config::create_temp_file(
        folder, name, exists ? config::TempFileAccess::Private : config::TempFileAccess::Default);
    if (!temp) {
        int code = temp.error().code();
        if (code == EEXIST) return refusal(ZAND_CACHED_MESSAGE("editor-temp-file-failed"));
        if (!large && exists && (code == EACCES || code == EPERM)) return in_place();
        return std::unexpected(std::move(temp).error().with_context("open", folder.native()));
    }

    auto write_and_rename = [&]() -> ErrorOr<void> {
        BufferedWriter writer(temp->file.get(), temp->path.native(), SAVE_BUFFER_BYTES);
        if (fault_at(SaveFault::Write)) return std::unexpected(Error::from_errno(ENOSPC, "write"));
        if (large) {
            if (mark == Utf8Mark::With) TRY(writer.write("\xEF\xBB\xBF"));
            TRY(large->write_to(writer));
            TRY(writer.flush());
        } else {
            TRY(write_body(writer, mark, bytes ? nullptr : rope, bytes ? std::string_view(*bytes) : ""));
        }
        if (fault_at(SaveFault::Sync)) return std::unexpected(Error::from_errno(EIO, "fsync"));
        TRY(platform::fsync_retrying(temp->file.get(), temp->path.native()));
        if (t_temp_watcher) std::exchange(t_temp_watcher, nullptr)(temp->path);
        if (exists) {
            while (::fchmod(temp->file.get(), st.st_mode & 07777) != 0)
                if (errno != EINTR) return std::unexpected(Error::from_last_errno("fchmod"));
            (void)::fchown(temp->file.get(), uid_t(-1), st.st_gid); // keeping the group is best effort
        }
        if (fault_at(SaveFault::Rename)) return std::unexpected(Error::from_errno(EXDEV, "rename"));
        if (::rename(temp->path.c_str(), target.c_str()) != 0)
            return std::unexpected(Error::from_last_errno("rename", target.native()));
        return {};
    };
    if (auto done = write_and_rename(); !done) {
        temp->file.reset();
        (void)::unlink(temp->path.c_str());
        return std::unexpected(std::move(done).error());
    }
    config::sync_path(folder);
    temp->file.reset();
    return read_disk_stamp(target).value_or(DiskStamp{});
}

} // namespace

ErrorOr<DiskStamp> save_text_to_path(const fs::path& path, const DocumentText& text,
                                     const TextEncoding& encoding) {
    return save_text(path, text, encoding, true);
}

ErrorOr<DiskStamp> save_large_text_to_path(const fs::path& path, const DocumentText& text,
                                           const TextEncoding& encoding) {
    return save_text(path, text, encoding, false);
}

} // namespace zand::editor

#include "zand-editor/files/file_jobs.h"

#include "zand-editor/large_text.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/utf8.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::editor {

namespace fs = std::filesystem;
using platform::UniqueFd;

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// What an append path gives: the new text, or a reason to read in full (or to
// stop, when cancelled).
enum class GiveUp : uint8_t { ReadInFull, Cancelled };
using Attempt = std::expected<DiskReloadAppended, GiveUp>;

// Exactly `len` bytes at `offset`; false on an error or an early end.
bool read_exactly(int fd, uint64_t offset, char* out, size_t len) {
    auto got = platform::pread_exact(fd, offset, {out, len}, {});
    return got && *got == len;
}

// The rope's bytes against the file's from `prefix` on, block by block. The
// whole text is compared: a file whose middle changed while it grew must not
// be taken for the old text plus an append.
std::expected<bool, GiveUp> rope_matches_file(const Rope& rope, int fd, uint64_t prefix,
                                              const platform::CancelToken& cancel) {
    std::string block;
    uint64_t done = 0, total = rope.len_bytes();
    auto chunks = rope.chunks();
    std::string_view chunk;
    while (done < total) {
        if (platform::is_cancelled(cancel)) return std::unexpected(GiveUp::Cancelled);
        block.resize(size_t(std::min<uint64_t>(FILE_JOB_BLOCK, total - done)));
        if (!read_exactly(fd, prefix + done, block.data(), block.size())) return false;
        std::string_view file_bytes = block;
        while (!file_bytes.empty()) {
            if (chunk.empty()) chunk = chunks.next().value_or(std::string_view());
            size_t n = std::min(chunk.size(), file_bytes.size());
            if (n == 0 || std::memcmp(chunk.data(), file_bytes.data(), n) != 0) return false;
            chunk.remove_prefix(n);
            file_bytes.remove_prefix(n);
        }
        done += block.size();
    }
    return true;
}

Attempt append_to_rope(const Rope& rope, const RefreshRequest& request) {
    const platform::CancelToken& cancel = *request.cancel;
    // Not a regular file: the full read says why, without opening it here.
    auto file = platform::open_regular_file(request.path);
    if (!file) return std::unexpected(GiveUp::ReadInFull);
    struct stat st;
    if (::fstat(file->get(), &st) != 0) return std::unexpected(GiveUp::ReadInFull);
    uint64_t new_size = uint64_t(st.st_size);
    if (new_size <= request.old_size || new_size > REFRESH_ROPE_LIMIT)
        return std::unexpected(GiveUp::ReadInFull);
    uint64_t n = request.old_size > request.prefix_length ? request.old_size - request.prefix_length : 0;
    if (rope.len_bytes() != n) return std::unexpected(GiveUp::ReadInFull);
    if (request.prefix_length == UTF8_BOM.size()) {
        char bom[3];
        if (!read_exactly(file->get(), 0, bom, 3) || std::string_view(bom, 3) != UTF8_BOM)
            return std::unexpected(GiveUp::ReadInFull);
    }
    auto same = rope_matches_file(rope, file->get(), request.prefix_length, cancel);
    if (!same) return std::unexpected(same.error());
    if (!*same) return std::unexpected(GiveUp::ReadInFull);
    if (platform::is_cancelled(cancel)) return std::unexpected(GiveUp::Cancelled);

    std::string added(size_t(new_size - request.old_size), '\0');
    auto got = platform::pread_exact(file->get(), request.old_size, added, request.path.native());
    if (!got) return std::unexpected(GiveUp::ReadInFull);
    added.resize(*got);
    // A char still being written is left for the next refresh; an invalid
    // sequence means the file is not the UTF-8 the document holds.
    size_t whole = platform::utf8_complete_len(added);
    added.resize(whole);
    if (added.empty() || !platform::utf8_is_valid(added) || looks_binary(added))
        return std::unexpected(GiveUp::ReadInFull);

    Rope grown = rope;
    grown.append(added);
    DiskReloadAppended appended;
    appended.text = DocumentText(std::move(grown));
    appended.disk_size = request.old_size + added.size();
    appended.disk_mtime = FileTime::valid_modified_of(st);
    return appended;
}

Attempt append_to_large(std::unique_ptr<LargeText> large, const RefreshRequest& request) {
    // A log rotated away and replaced at its path: the copy's descriptor
    // still reads the old file, whose stamp must not pass for the new one's.
    struct stat held, named;
    if (::fstat(large->file().fd.get(), &held) != 0 || ::stat(request.path.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return std::unexpected(GiveUp::ReadInFull);
    if (platform::is_cancelled(*request.cancel)) return std::unexpected(GiveUp::Cancelled);
    if (!large->extend_grown_file()) return std::unexpected(GiveUp::ReadInFull);
    // A last line grown past the limit makes the document read-only, which
    // only a full read decides.
    if (large->file().longest_line > large->line_limit()) return std::unexpected(GiveUp::ReadInFull);
    if (platform::is_cancelled(*request.cancel)) return std::unexpected(GiveUp::Cancelled);
    DiskReloadAppended appended;
    if (::stat(request.path.c_str(), &named) == 0) {
        appended.disk_size = uint64_t(named.st_size);
        appended.disk_mtime = FileTime::valid_modified_of(named);
    }
    appended.text = DocumentText(std::move(large));
    return appended;
}

Error open_error_as_error(OpenError error) {
    if (error.kind == OpenError::Kind::Io) return std::move(error.io);
    return Error::from_string(error.fmt());
}

} // namespace

RefreshRequest make_refresh_request(const Document& document, platform::Sender<FileJobResult> sender,
                                    uint64_t generation) {
    RefreshRequest request;
    request.sender = std::move(sender);
    request.document_id = document.id;
    request.generation = generation;
    request.encoding = document.encoding;
    request.keep_binary = document.encoding.tag == TextEncodingTag::Binary;
    request.path = document.path.value_or(fs::path());
    request.version = document.version();
    bool utf8 =
        document.encoding.tag == TextEncodingTag::Utf8 || document.encoding.tag == TextEncodingTag::Utf8Bom;
    if (!utf8) return request;
    if (const Rope* rope = document.text().rope()) {
        request.text = *rope;
        request.old_size = document.disk_size;
        request.prefix_length = document.encoding.tag == TextEncodingTag::Utf8Bom ? UTF8_BOM.size() : 0;
    } else if (const LargeText* large = document.text().large()) {
        if (auto copy = large->try_clone()) request.text = std::move(*copy);
    }
    return request;
}

void refresh_from_disk_job(RefreshRequest request) {
    std::optional<Attempt> attempt;
    if (request.text) {
        if (Rope* rope = std::get_if<Rope>(&*request.text))
            attempt = append_to_rope(*rope, request);
        else
            attempt =
                append_to_large(std::move(std::get<std::unique_ptr<LargeText>>(*request.text)), request);
        // Given up: the copy (and a large copy's descriptor) goes now.
        request.text.reset();
        if (!*attempt && attempt->error() == GiveUp::Cancelled) return;
    }

    DiskReload reload;
    reload.path = request.path;
    reload.version = request.version;
    if (attempt && *attempt) {
        reload.outcome = std::move(**attempt);
    } else {
        if (platform::is_cancelled(*request.cancel)) return;
        AllowBinary binary = request.keep_binary ? AllowBinary::Yes : AllowBinary::No;
        auto loaded = request.load ? request.load(request.path, binary, request.encoding)
                                   : load_file(request.path, binary, request.encoding);
        if (loaded)
            reload.outcome = std::move(*loaded);
        else
            reload.outcome = open_error_as_error(std::move(loaded.error()));
    }
    if (platform::is_cancelled(*request.cancel)) return;
    (void)request.sender.send(
        FileJobResult{request.document_id, request.generation, FileJobResult::Reload{std::move(reload)}});
}

} // namespace zand::editor

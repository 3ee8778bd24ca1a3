#include "zand-editor/files/file_jobs.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/text_codecs.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::editor {

namespace {

using ReopenOutcome = std::expected<LoadedFile, OpenError>;

std::unexpected<OpenError> io_failure(std::string_view call, const std::filesystem::path& path) {
    return std::unexpected(OpenError::from_io(Error::from_last_errno(call, path.native())));
}

struct DecodedRope {
    Rope rope;
    bool replaced = false;
};

// A legacy encoding's decoder streams its blocks into the rope, without a
// whole decoded copy beside it.
DecodedRope decode_into_rope(std::string_view bytes, const TextEncoding& encoding) {
    if (encoding.tag == TextEncodingTag::Legacy && encoding.legacy) {
        platform::RopeBuilder builder;
        const bool replaced = platform::decode_legacy_to(
            *encoding.legacy, bytes, [&](std::string_view block) { builder.append(block); });
        return {builder.finish(), replaced};
    }
    DecodedBytes decoded = decode_with_encoding(bytes, encoding);
    return {Rope(decoded.text), decoded.replaced};
}

// None when cancelled, else the file's decoded text or the failure.
std::optional<ReopenOutcome> reopen_file(const ReopenRequest& request) {
    auto file = platform::open_regular_file(request.path);
    if (!file) return std::unexpected(OpenError::from_io(std::move(file.error())));
    struct stat st;
    if (::fstat(file->get(), &st) != 0) return io_failure("fstat", request.path);
    std::optional<FileTime> mtime = FileTime::valid_modified_of(st);

    // Bounded at one byte past the limit, so a file that grew into a large
    // one costs at most that read before it is refused.
    std::string bytes;
    // Room for the whole file and the read that finds its end: growing block
    // by block would copy and touch the text several times over.
    bytes.reserve(size_t(
        std::min<uint64_t>(uint64_t(std::max<off_t>(st.st_size, 0)) + FILE_JOB_BLOCK, REOPEN_READ_LIMIT)));
    while (bytes.size() < REOPEN_READ_LIMIT) {
        if (platform::is_cancelled(*request.cancel)) return std::nullopt;
        size_t want = size_t(std::min<uint64_t>(FILE_JOB_BLOCK, REOPEN_READ_LIMIT - bytes.size()));
        size_t old = bytes.size();
        bytes.resize(old + want);
        ssize_t n = ::read(file->get(), bytes.data() + old, want);
        if (n < 0) {
            bytes.resize(old);
            if (errno == EINTR) continue;
            return io_failure("read", request.path);
        }
        bytes.resize(old + size_t(n));
        if (n == 0) break;
    }
    file->reset();
    if (bytes.size() > REOPEN_DECODE_LIMIT)
        return std::unexpected(OpenError::from_io(
            Error::from_string(std::string(ZAND_CACHED_MESSAGE("editor-large-utf8-only")))));

    DecodedRope decoded = decode_into_rope(bytes, request.encoding);
    if (platform::is_cancelled(*request.cancel)) return std::nullopt;
    LoadedFile loaded;
    Rope rope = std::move(decoded.rope);
    loaded.line_ending = core::vote_line_ending(rope);
    loaded.text = DocumentText(std::move(rope));
    loaded.encoding = decoded.replaced ? TextEncoding::of(TextEncodingTag::Lossy) : request.encoding;
    loaded.disk_mtime = mtime;
    loaded.disk_size = bytes.size();
    return loaded;
}

} // namespace

void reopen_with_encoding_job(ReopenRequest request) {
    std::optional<ReopenOutcome> outcome = reopen_file(request);
    if (!outcome || platform::is_cancelled(*request.cancel)) return;
    (void)request.sender.send(FileJobResult{request.document_id, request.generation,
                                            FileJobResult::Reopen{std::move(*outcome), request.encoding,
                                                                  std::move(request.path), request.version}});
}

} // namespace zand::editor

#include "zand-editor/files/load_file.h"

#include "zand-editor/line_index.h"
#include "zand-editor/preview_paths.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/thread.h"
#include "zand-platform/utf8.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace zand::editor {

namespace {

using T = TextEncodingTag;

// From this size on a file's rope is built in parts on several threads;
// below it the one streaming read is as fast.
constexpr uint64_t PARTS_READ_MIN_BYTES = uint64_t(1) << 20;

std::unexpected<OpenError> io_error(Error error) {
    return std::unexpected(OpenError::from_io(std::move(error)));
}

// Every byte from the start of the file to its end, read straight into the
// string (a file that grew since it was examined is read to its new end).
ErrorOr<std::string> read_all(int fd, const std::string& path, uint64_t size_hint) {
    std::string bytes;
    size_t used = 0;
    for (size_t want = size_t(size_hint) + 1;; want = std::max<size_t>(want, LOAD_BUFFER_BYTES)) {
        std::optional<Error> failed;
        size_t got = 0;
        // Read straight into the string, without zeroing it first.
        bytes.resize_and_overwrite(used + want, [&](char* data, size_t) {
            auto read = platform::pread_exact(fd, used, {data + used, want}, path);
            if (read)
                got = *read;
            else
                failed = std::move(read).error();
            return used + got;
        });
        if (failed) return std::unexpected(std::move(*failed));
        used += got;
        if (got < want) return bytes;
    }
}

core::LineEnding line_ending_of(LargeLineEnding e) {
    return e == LargeLineEnding::CrLf ? core::LineEnding::CrLf : core::LineEnding::Lf;
}

} // namespace

std::string OpenError::fmt() const {
    switch (kind) {
    case Kind::Io:
        if (platform::is_not_regular_file(io))
            return std::string(ZAND_CACHED_MESSAGE("preview-image-not-regular-file"));
        return io.text();
    case Kind::Binary:
        return std::string(ZAND_CACHED_MESSAGE("editor-open-binary"));
    case Kind::TooLarge:
        return i18n::format_message_current("editor-open-too-large",
                                            i18n::MessageArgs().set("size", size >> 20).set("limit", 4));
    }
    return {};
}

std::expected<LoadedFile, OpenError> load_file(const std::filesystem::path& path, AllowBinary allow_binary,
                                               std::optional<TextEncoding> forced) {
    const std::string& name = path.native();
    auto opened = platform::open_regular_file(path);
    if (!opened) return io_error(std::move(opened).error());
    UniqueFd fd = std::move(*opened);

    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return io_error(Error::from_last_errno("fstat", name));
    uint64_t size = uint64_t(st.st_size);
    std::optional<FileTime> mtime = FileTime::valid_modified_of(st);
    if (size > MAX_FILE_BYTES) return std::unexpected(OpenError::too_large(size));

    char head[BINARY_TEST_BYTES];
    auto head_read = platform::pread_exact(fd.get(), 0, head, name);
    if (!head_read) return io_error(std::move(head_read).error());
    std::string_view head_bytes(head, *head_read);

    // A UTF-16 file holds NULs by nature; it is suspect only where a UTF-16
    // text can't go (a large document is UTF-8).
    bool suspect = has_utf16_bom(head_bytes) ? size > MAX_ROPE_FILE_BYTES
                                             : head_bytes.find('\0') != std::string_view::npos;
    if (suspect && allow_binary == AllowBinary::No) return std::unexpected(OpenError::binary(size));
    bool binary = suspect;

    LoadedFile loaded;
    loaded.disk_mtime = mtime;
    loaded.disk_size = size;

    if (size > MAX_ROPE_FILE_BYTES) {
        auto large = build_original_line_index(std::move(fd), name);
        if (!large) return io_error(std::move(large).error());
        const OriginalFile& file = (*large)->file();
        loaded.encoding = TextEncoding::of(binary             ? T::Binary
                                           : !file.valid_utf8 ? T::Lossy
                                           : file.has_bom     ? T::Utf8Bom
                                                              : T::Utf8);
        loaded.line_ending = line_ending_of(file.line_ending);
        loaded.text = DocumentText(std::move(*large));
        return loaded;
    }

    if (size >= PARTS_READ_MIN_BYTES) {
        bool bom = !binary && head_bytes.starts_with("\xEF\xBB\xBF");
        uint64_t start = bom ? 3 : 0;
        int raw = fd.get();
        auto read_at = [&](uint64_t offset, std::span<char> into) -> std::optional<size_t> {
            auto got = platform::pread_exact(raw, start + offset, into, name);
            return got ? std::optional<size_t>(*got) : std::nullopt;
        };
        size_t threads = platform::available_parallelism().value_or(1);
        std::optional<Rope> rope = Rope::from_parts(size - start, read_at, threads);
        // A file that grew while it was read is read again whole, to its new end.
        char past;
        if (rope && read_at(size - start, std::span<char>(&past, 1)) == size_t(0)) {
            if (binary)
                loaded.encoding = TextEncoding::of(T::Binary);
            else if (bom)
                loaded.encoding = TextEncoding::of(T::Utf8Bom);
            loaded.line_ending = core::vote_line_ending(*rope);
            loaded.text = DocumentText(std::move(*rope));
            return loaded;
        }
    } else {
        platform::RopeBuilder builder;
        std::vector<char> buffer(LOAD_BUFFER_BYTES);
        for (uint64_t offset = 0;;) {
            auto got = platform::pread_exact(fd.get(), offset, buffer, name);
            if (!got) return io_error(std::move(got).error());
            builder.append(std::string_view(buffer.data(), *got));
            offset += *got;
            // Text that is not UTF-8 is read again whole below: no need to
            // build the rest of a rope that would be dropped.
            if (*got < buffer.size() || builder.had_invalid()) break;
        }
        // Finishing settles a char held back from the last read: one cut short
        // by the end of the file is invalid UTF-8 like any other.
        std::optional<Rope> finished;
        if (!builder.had_invalid()) finished = builder.finish();
        if (finished && !builder.had_invalid()) {
            Rope rope = std::move(*finished);
            if (binary) {
                loaded.encoding = TextEncoding::of(T::Binary);
            } else if (head_bytes.starts_with("\xEF\xBB\xBF")) {
                rope.remove(0, 1);
                loaded.encoding = TextEncoding::of(T::Utf8Bom);
            }
            loaded.line_ending = core::vote_line_ending(rope);
            loaded.text = DocumentText(std::move(rope));
            return loaded;
        }
    }

    auto all = read_all(fd.get(), name, size);
    if (!all) return io_error(std::move(all).error());
    // The decoded text goes into the rope block by block.
    platform::RopeBuilder text;
    auto sink = [&](std::string_view block) { text.append(block); };
    if (binary) {
        text.append(*all);
        loaded.encoding = TextEncoding::of(T::Binary);
    } else if (forced && forced->tag == T::Legacy && forced->legacy) {
        bool replaced = platform::decode_legacy_to(*forced->legacy, *all, sink);
        loaded.encoding = replaced ? TextEncoding::of(T::Lossy) : *forced;
    } else {
        loaded.encoding = detect_and_decode_to(*all, sink);
    }
    all->clear();
    all->shrink_to_fit();
    Rope rope = text.finish();
    loaded.line_ending = core::vote_line_ending(rope);
    loaded.text = DocumentText(std::move(rope));
    return loaded;
}

DocumentFileRead read_document_file(const std::filesystem::path& path, OpenAsText open_as_text) {
    DocumentFileRead read;
    auto stamp = [&]() -> std::optional<FileTime> {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        return FileTime::valid_modified_of(st);
    };
    std::optional<std::string> extension = path_extension_lowercase(path);
    if (open_as_text == OpenAsText::No && image_format_from_extension(path)) {
        read.outcome = ImageRead{stamp()};
    } else if (open_as_text == OpenAsText::No && extension &&
               (*extension == "xlsx" || *extension == "xlsm")) {
        read.outcome = WorkbookRead{stamp()};
    } else {
        auto loaded = load_file(path, open_as_text == OpenAsText::Yes ? AllowBinary::Yes : AllowBinary::No);
        if (loaded)
            read.outcome = std::move(*loaded);
        else
            read.outcome = std::move(loaded).error();
    }
    read.editorconfig = editorconfig_for_path(path);
    return read;
}

} // namespace zand::editor

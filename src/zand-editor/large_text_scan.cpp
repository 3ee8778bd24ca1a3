#include "zand-editor/large_piece_tree.h"
#include "zand-editor/large_text.h"

#include "zand-editor/files/save_file.h"
#include "zand-i18n/cached_message.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace zand::editor {

void LargeText::scan_chunks(uint64_t line, platform::FunctionRef<bool(std::string_view)> chunk) const {
    if (line > len_line_breaks()) return;
    auto start = line_to_char(line);
    if (!start) return;
    scan_chunks(*start, chunk);
}

void LargeText::scan_chunks(const LargeLinePosition& pos, platform::FunctionRef<bool(std::string_view)> chunk,
                            uint64_t expected_bytes) const {
    // A walk expected to go far starts at the largest block.
    size_t block =
        expected_bytes != UINT64_MAX && expected_bytes >= SCAN_MAX_BLOCK ? SCAN_MAX_BLOCK : SCAN_FIRST_BLOCK;
    uint64_t walked = 0;
    // The kernel copies a read several times slower into a buffer that
    // starts 16 bytes into a cache line, which is where a large allocation
    // of the C library starts; so the block starts at an aligned byte of a
    // slightly larger one.
    constexpr size_t ALIGN = 64;
    std::unique_ptr<char[]> buffer;
    char* aligned = nullptr;
    size_t buffer_size = 0;
    size_t index = pos.piece;
    m_pieces->for_each_from(pos.piece, [&](const LargePiece& piece) {
        uint64_t at = index++ == pos.piece ? pos.byte : 0;
        if (piece.kind == PieceKind::Add) {
            if (at >= piece.len) return true;
            walked += piece.len - at;
            return chunk(
                std::string_view(m_store->add).substr(size_t(piece.start + at), size_t(piece.len - at)));
        }
        while (at < piece.len) {
            size_t want = size_t(std::min<uint64_t>(block, piece.len - at));
            if (walked < expected_bytes)
                want = size_t(
                    std::min<uint64_t>(want, std::max<uint64_t>(expected_bytes - walked, SCAN_FIRST_BLOCK)));
            if (buffer_size < want) {
                buffer.reset(); // the smaller block goes first, so at most one is held
                buffer = std::make_unique_for_overwrite<char[]>(block + ALIGN - 1);
                aligned = buffer.get() + (ALIGN - reinterpret_cast<uintptr_t>(buffer.get()) % ALIGN) % ALIGN;
                buffer_size = block;
            }
            auto got = m_store->file.read_at(piece.start + at, aligned, want);
            // A failed or short read ends the walk: what follows would be
            // counted as the wrong lines.
            if (!got || got->empty()) return false;
            at += got->size();
            const bool passed = walked < expected_bytes && walked + got->size() >= expected_bytes;
            walked += got->size();
            block = passed ? SCAN_FIRST_BLOCK : std::min(block * 2, SCAN_MAX_BLOCK);
            if (!chunk(*got)) return false;
        }
        return true;
    });
}

ErrorOr<void> LargeText::write_to(BufferedWriter& writer) const {
    uint64_t expected = len_bytes();
    uint64_t before = writer.written();
    std::optional<Error> failed;
    scan_chunks(0, [&](std::string_view chunk) {
        if (auto done = writer.write(chunk); !done) {
            failed = std::move(done).error();
            return false;
        }
        return true;
    });
    if (failed) return std::unexpected(std::move(*failed));
    if (writer.written() - before != expected)
        return std::unexpected(
            Error::from_string(std::string(ZAND_CACHED_MESSAGE("editor-large-original-truncated"))));
    if (original_changed())
        return std::unexpected(
            Error::from_string(std::string(ZAND_CACHED_MESSAGE("editor-original-changed"))));
    return {};
}

} // namespace zand::editor

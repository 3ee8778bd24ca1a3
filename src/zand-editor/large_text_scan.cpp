#include "zand-editor/large_text.h"

#include <algorithm>
#include <memory>

namespace zand::editor {

void LargeText::scan_chunks(uint64_t line, platform::FunctionRef<bool(std::string_view)> chunk) const {
    if (line > len_line_breaks()) return;
    LargeLinePosition pos = line_to_char(line);
    size_t block = SCAN_FIRST_BLOCK;
    std::unique_ptr<char[]> buffer;
    size_t buffer_size = 0;
    for (size_t p = pos.piece; p < pieces.size(); ++p) {
        const LargePiece& piece = pieces[p];
        uint64_t at = p == pos.piece ? pos.byte : 0;
        if (piece.kind == PieceKind::Add) {
            if (at < piece.len && !chunk(add_slice(piece.start + at, piece.len - at))) return;
            continue;
        }
        while (at < piece.len) {
            size_t want = size_t(std::min<uint64_t>(block, piece.len - at));
            if (buffer_size < want) {
                buffer = std::make_unique_for_overwrite<char[]>(block);
                buffer_size = block;
            }
            std::string_view got = file.read_at(piece.start + at, buffer.get(), want);
            if (got.empty()) break;
            at += got.size();
            block = std::min(block * 2, SCAN_MAX_BLOCK);
            if (!chunk(got)) return;
        }
    }
}

} // namespace zand::editor

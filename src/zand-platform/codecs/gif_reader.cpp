/*
 * Decodes an image of an in-memory GIF into RGBA pixels with giflib. open hands giflib a callback
 * that copies from the caller's bytes, and first_frame then walks the records until it meets an
 * image, remembering the transparent index given on the way. The bytes are borrowed, so they must
 * outlive the reader. Nothing rewinds the read position, so a further first_frame call goes on
 * from where the last one stopped.
 */
#include "zand-platform/codecs/gif_reader.h"

#include <gif_lib.h>

#include <cstring>

namespace zand::platform {

namespace {

// Limits the decoded RGBA size, not the file size: 3535 x 3535 pixels take 49984900 bytes and
// pass, 3536 x 3536 take 50013184 and are refused.
constexpr uint64_t MAX_FRAME_BYTES = 50000000;

} // namespace

// Lives on the heap because giflib keeps its address as UserData, which must stay the same when
// the GifReader moves.
struct GifReader::State {
    GifFileType* gif = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;

    ~State() {
        // Null when DGifOpen failed, and then there is nothing to close.
        if (gif) {
            int ignored;
            DGifCloseFile(gif, &ignored);
        }
    }
};

namespace {

int read_bytes(GifFileType* gif, GifByteType* out, int length) {
    auto* s = static_cast<GifReader::State*>(gif->UserData);
    // `position` never passes `size`, so the subtraction cannot wrap. With 10 bytes, position 8
    // and a request for 4, it copies 2, and giflib takes the short count as a read error.
    size_t n = std::min(size_t(length < 0 ? 0 : length), s->size - s->position);
    std::memcpy(out, s->data + s->position, n);
    s->position += n;
    return int(n);
}

Error gif_error(int code) {
    const char* text = GifErrorString(code);
    // GifErrorString returns null for a code it does not know.
    return Error::from_string(text ? text : "GIF decoding failed");
}

} // namespace

GifReader::GifReader(std::unique_ptr<State> state) : m_state(std::move(state)) {}
GifReader::GifReader(GifReader&&) noexcept = default;
GifReader& GifReader::operator=(GifReader&&) noexcept = default;
GifReader::~GifReader() = default;

ErrorOr<GifReader> GifReader::open(std::span<const uint8_t> bytes) {
    auto state = std::make_unique<State>();
    state->data = bytes.data();
    state->size = bytes.size();
    int error = 0;
    // DGifOpen already reads the header through read_bytes, so `data` and `size` must be set
    // before it.
    state->gif = DGifOpen(state.get(), read_bytes, &error);
    if (!state->gif) return std::unexpected(gif_error(error));
    return GifReader(std::move(state));
}

uint32_t GifReader::screen_width() const { return uint32_t(m_state->gif->SWidth); }
uint32_t GifReader::screen_height() const { return uint32_t(m_state->gif->SHeight); }

ErrorOr<std::optional<GifFrame>> GifReader::first_frame() {
    GifFileType* gif = m_state->gif;
    // -1 matches no pixel, since indexes run from 0 to 255. Each graphic control block replaces
    // the value, so the last one before the image counts.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
        // A file that ends without an image is an empty result, not an error.
        if (type == TERMINATE_RECORD_TYPE) return std::optional<GifFrame>();
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
            // Graphic control: packed flags, delay (2 bytes), transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? int(block[4]) : -1;
            // The remaining sub-blocks must be read up to the null that ends them, or the next
            // record would be looked for in the middle of this extension.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
        const GifImageDesc& desc = gif->Image;
        GifFrame frame;
        frame.left = uint32_t(desc.Left);
        frame.top = uint32_t(desc.Top);
        frame.width = uint32_t(desc.Width);
        frame.height = uint32_t(desc.Height);
        // Computed in 64 bits because both sides can reach 65535, which gives 17179344900 bytes.
        // The check comes before the pixels are allocated.
        uint64_t bytes = uint64_t(frame.width) * frame.height * 4;
        if (bytes > MAX_FRAME_BYTES) return std::unexpected(Error::from_string("GIF frame is larger than 50000000 bytes"));
        // The frame's own colour table takes precedence over the file's shared one.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map) return std::unexpected(Error::from_string("GIF frame has no colour table"));

        frame.rgba.assign(size_t(bytes), 0);
        std::vector<GifPixelType> line(frame.width);
        auto put_row = [&](uint32_t y) {
            // Rows are packed without padding: in a frame 10 pixels wide, row 3 starts at byte
            // 120.
            uint8_t* out = frame.rgba.data() + size_t(y) * frame.width * 4;
            for (uint32_t x = 0; x < frame.width; ++x, out += 4) {
                int index = line[x];
                if (index == transparent) continue; // stays 0, 0, 0, 0
                if (index < map->ColorCount) {
                    const GifColorType& c = map->Colors[index];
                    out[0] = c.Red;
                    out[1] = c.Green;
                    out[2] = c.Blue;
                }
                out[3] = 255; // an index past the table is opaque black
            }
        };
        auto read_line = [&]() -> ErrorOr<void> {
            // A row without pixels needs nothing from the decoder, and `line` is empty then.
            if (frame.width == 0) return {};
            if (DGifGetLine(gif, line.data(), int(frame.width)) == GIF_ERROR)
                return std::unexpected(gif_error(gif->Error));
            return {};
        };
        if (desc.Interlace) {
            // The four interlace passes: every 8th row from 0, every 8th from
            // 4, every 4th from 2, every 2nd from 1.
            static constexpr uint32_t start[] = {0, 4, 2, 1};
            static constexpr uint32_t step[] = {8, 8, 4, 2};
            // Rows are stored in pass order, so each is read in sequence and put at its own `y`. A
            // height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            for (int pass = 0; pass < 4; ++pass)
                for (uint32_t y = start[pass]; y < frame.height; y += step[pass]) {
                    TRY(read_line());
                    put_row(y);
                }
        } else {
            for (uint32_t y = 0; y < frame.height; ++y) {
                // A row that fails to decode ends first_frame with the error, and the rows already
                // filled are discarded.
                TRY(read_line());
                put_row(y);
            }
        }
        return std::optional<GifFrame>(std::move(frame));
    }
}

} // namespace zand::platform

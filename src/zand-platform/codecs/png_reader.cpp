/*
 * Reads a PNG from memory through libpng, whose input, memory and error callbacks all work on one
 * heap-allocated State that stays put when the reader moves. open() connects them and reads up to
 * the image data, start() settles the transformations and the passes, and rows then come from
 * read_row() or read_image(). An error jumps back into the guarded function that is running, which
 * returns false and leaves the text in the state.
 */
#include "zand-platform/codecs/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace zand::platform {

namespace {

constexpr size_t MEMORY_LIMIT = 67108864;
constexpr uint32_t MAX_SIDE = 0x7fffffff;

} // namespace

// Plain data only: libpng longjmps out of the calls made with it.
struct PngReader::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    size_t allocated = 0;
    // Tells data that ended early from data that is malformed: libpng reports both as errors, but
    // read_row() turns the first into a plain false.
    bool ran_out = false;
    int passes = 1;
    char message[256] = {};

    // libpng frees its blocks through counted_free, which still updates allocated here; the fields
    // outlive this body, so that works.
    ~State() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

namespace {

using State = PngReader::State;

State& state_of(png_structp png) { return *static_cast<State*>(png_get_io_ptr(png)); }

void read_bytes(png_structp png, png_bytep out, size_t length) {
    State& s = state_of(png);
    // position never passes size, so the subtraction cannot wrap. With 4 bytes left, a read of 4
    // succeeds and one of 5 fails. The flag is set first because png_error does not return.
    if (length > s.size - s.position) {
        s.ran_out = true;
        png_error(png, "unexpected end of file");
    }
    std::memcpy(out, s.data + s.position, length);
    s.position += length;
}

void on_error(png_structp png, png_const_charp message) {
    auto* s = static_cast<State*>(png_get_error_ptr(png));
    // message starts zeroed and at most 255 characters are copied, so the last byte stays zero and
    // ends the text.
    std::strncpy(s->message, message, sizeof s->message - 1);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Every block carries its size in front, so that frees can be counted.
constexpr size_t HEADER = alignof(std::max_align_t);

// Charges each block to one budget for the whole decoder; the header in front is not counted. The
// pointer handed out lies HEADER bytes into the block, which keeps it aligned for any ordinary
// type, and counted_free must step back by the same amount.
png_voidp counted_malloc(png_structp png, png_alloc_size_t size) {
    auto* s = static_cast<State*>(png_get_mem_ptr(png));
    if (size > MEMORY_LIMIT - s->allocated) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + HEADER));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    s->allocated += size;
    return block + HEADER;
}

void counted_free(png_structp png, png_voidp p) {
    if (!p) return;
    auto* s = static_cast<State*>(png_get_mem_ptr(png));
    auto* block = static_cast<unsigned char*>(p) - HEADER;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    s->allocated -= size;
    std::free(block);
}

// The functions that call into libpng after setjmp hold nothing that needs
// a destructor, so that the longjmp of an error skips nothing.
bool guarded_open(State* s) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    // The limits must be in place before png_read_info, which checks the image's size as it reads
    // the header.
    png_set_user_limits(s->png, MAX_SIDE, MAX_SIDE);
    png_set_chunk_malloc_max(s->png, MEMORY_LIMIT);
    png_read_info(s->png, s->info);
    // These calls only request the conversions. The info struct describes the converted rows after
    // png_read_update_info in guarded_start.
    png_set_expand(s->png);
    png_set_strip_16(s->png);
    return true;
}

bool guarded_start(State* s, bool deinterlace) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    // Gives 7 for an interlaced image and 1 for any other, and must come before
    // png_read_update_info, which prepares the row buffers. Without this call passes stays 1.
    if (deinterlace) s->passes = png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    return true;
}

bool guarded_row(State* s, png_bytep row) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_read_row(s->png, row, nullptr);
    return true;
}

} // namespace

PngReader::PngReader(std::unique_ptr<State> state) : m_state(std::move(state)) {}
PngReader::PngReader(PngReader&&) noexcept = default;
PngReader& PngReader::operator=(PngReader&&) noexcept = default;
PngReader::~PngReader() = default;

ErrorOr<PngReader> PngReader::open(std::span<const uint8_t> bytes) {
    auto state = std::make_unique<State>();
    // The bytes are not copied, so the caller keeps them alive as long as rows are read.
    state->data = bytes.data();
    state->size = bytes.size();
    state->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, state.get(), on_error, on_warning, state.get(),
                                          counted_malloc, counted_free);
    if (!state->png) return std::unexpected(Error::from_string("out of memory"));
    // The io pointer is the state too: set here, before the first read.
    png_set_read_fn(state->png, state.get(), read_bytes);
    state->info = png_create_info_struct(state->png);
    if (!state->info) return std::unexpected(Error::from_string("out of memory"));
    State* s = state.get();
    if (!guarded_open(s)) return std::unexpected(Error::from_string(s->message));
    return PngReader(std::move(state));
}

uint32_t PngReader::width() const { return png_get_image_width(m_state->png, m_state->info); }
uint32_t PngReader::height() const { return png_get_image_height(m_state->png, m_state->info); }
bool PngReader::interlaced() const {
    return png_get_interlace_type(m_state->png, m_state->info) != PNG_INTERLACE_NONE;
}

ErrorOr<PngRowFormat> PngReader::start(PngRowOrder order) {
    State* s = m_state.get();
    if (!guarded_start(s, order == PngRowOrder::Deinterlaced)) return std::unexpected(Error::from_string(s->message));
    return PngRowFormat{png_get_color_type(s->png, s->info), png_get_channels(s->png, s->info),
                        size_t(png_get_rowbytes(s->png, s->info))};
}

ErrorOr<bool> PngReader::read_row(std::span<uint8_t> row) {
    State* s = m_state.get();
    // Once the input has run out, later calls answer false without entering libpng again.
    if (s->ran_out) return false;
    if (guarded_row(s, row.data())) return true;
    if (s->ran_out) return false;
    return std::unexpected(Error::from_string(s->message));
}

// The image needs height × row_bytes bytes. An interlaced image of 5 rows takes 7 × 5 = 35 row
// calls, and the buffer must keep its contents between passes because each adds to the pixels
// already there.
ErrorOr<void> PngReader::read_image(std::span<uint8_t> image) {
    State* s = m_state.get();
    size_t row_bytes = png_get_rowbytes(s->png, s->info);
    uint32_t rows = height();
    // Each pass goes over every row; libpng fills in that pass's pixels.
    for (int pass = 0; pass < s->passes; ++pass)
        for (uint32_t y = 0; y < rows; ++y)
            if (!guarded_row(s, image.data() + size_t(y) * row_bytes)) return std::unexpected(Error::from_string(s->message));
    return {};
}

} // namespace zand::platform

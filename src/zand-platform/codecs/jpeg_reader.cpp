/*
 * Decodes a JPEG held in memory through libjpeg, whose fatal errors leave by longjmp. open()
 * installs the callbacks and reads the header, and decode_rgba() then writes rows into the
 * caller's buffer. Each guarded function calls setjmp again before it touches libjpeg, since a
 * jump target dies with the function that set it. The state lives on the heap, so the pointers
 * libjpeg holds to it stay valid when the reader moves.
 */
#include "zand-platform/codecs/jpeg_reader.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace zand::platform {

namespace {

constexpr uint32_t MAX_SIDE = 16384;
constexpr long MAX_WORKING_MEMORY = 1L << 30;
constexpr int MAX_SCANS = 1000;

} // namespace

// Plain data only: errors longjmp out of the calls made with it.
struct JpegReader::State {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump;
    // Set once jpeg_create_decompress has returned; the destructor destroys the decoder only then.
    bool created = false;
    bool has_image = false;
    char message[JMSG_LENGTH_MAX] = {};

    ~State() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

namespace {

using State = JpegReader::State;

State& state_of(j_common_ptr cinfo) { return *static_cast<State*>(cinfo->client_data); }

void on_error(j_common_ptr cinfo) {
    State& s = state_of(cinfo);
    cinfo->err->format_message(cinfo, s.message);
    std::longjmp(s.jump, 1);
}

// Warnings (a premature end, corrupt data that the decoder works round)
// are not shown: the image decodes as well as it can.
void on_message(j_common_ptr, int) {}

// Scan 1,000 still passes; scan 1,001 writes its own text and jumps out just as on_error does.
void on_progress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > MAX_SCANS) {
        State& s = state_of(cinfo);
        std::snprintf(s.message, sizeof s.message, "JPEG stream has more than %d scans", MAX_SCANS);
        std::longjmp(s.jump, 1);
    }
}

bool guarded_open(State* s, const uint8_t* data, size_t size) {
    if (setjmp(s->jump)) return false;
    jpeg_create_decompress(&s->cinfo);
    s->created = true;
    // jpeg_create_decompress clears the struct except for err and client_data, so the memory limit
    // and the progress pointer have to be set after it.
    s->cinfo.mem->max_memory_to_use = MAX_WORKING_MEMORY;
    s->cinfo.progress = &s->progress;
    // libjpeg reads from the caller's bytes without copying them, so they must stay in place until
    // decoding is done.
    jpeg_mem_src(&s->cinfo, data, static_cast<unsigned long>(size));
    s->has_image = jpeg_read_header(&s->cinfo, FALSE) == JPEG_HEADER_OK;
    return true;
}

bool guarded_decode(State* s, uint8_t* out, size_t out_size, size_t* written) {
    if (setjmp(s->jump)) return false;
    s->cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&s->cinfo);
    size_t stride = size_t(s->cinfo.output_width) * size_t(s->cinfo.output_components);
    *written = 0;
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        // With a stride of 400 and 1,000 bytes of room, two rows fit and the third ends the loop
        // with 800 written.
        if (stride > out_size - *written) break;
        JSAMPROW row = out + *written;
        if (jpeg_read_scanlines(&s->cinfo, &row, 1) != 1) break;
        *written += stride;
    }
    // Abort, unlike finish, accepts rows left unread. It also drops the header, so a reader
    // decodes once.
    jpeg_abort_decompress(&s->cinfo);
    return true;
}

} // namespace

JpegReader::JpegReader(std::unique_ptr<State> state) : m_state(std::move(state)) {}
JpegReader::JpegReader(JpegReader&&) noexcept = default;
JpegReader& JpegReader::operator=(JpegReader&&) noexcept = default;
JpegReader::~JpegReader() = default;

ErrorOr<JpegReader> JpegReader::open(std::span<const uint8_t> bytes) {
    auto state = std::make_unique<State>();
    State* s = state.get();
    // jpeg_std_error fills in every handler, so our own must be put in after it.
    s->cinfo.err = jpeg_std_error(&s->error);
    s->error.error_exit = on_error;
    s->error.emit_message = on_message;
    s->progress.progress_monitor = on_progress;
    s->cinfo.client_data = s;
    if (!guarded_open(s, bytes.data(), bytes.size())) return std::unexpected(Error::from_string(s->message));
    if (s->has_image && (s->cinfo.image_width > MAX_SIDE || s->cinfo.image_height > MAX_SIDE)) {
        return std::unexpected(Error::from_string("JPEG image is wider or taller than 16384 pixels"));
    }
    return JpegReader(std::move(state));
}

bool JpegReader::has_image() const { return m_state->has_image; }
uint32_t JpegReader::width() const { return m_state->cinfo.image_width; }
uint32_t JpegReader::height() const { return m_state->cinfo.image_height; }

ErrorOr<size_t> JpegReader::decode_rgba(std::span<uint8_t> out) {
    State* s = m_state.get();
    size_t written = 0;
    if (!guarded_decode(s, out.data(), out.size(), &written)) return std::unexpected(Error::from_string(s->message));
    return written;
}

} // namespace zand::platform

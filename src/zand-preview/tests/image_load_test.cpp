// Loading files for the image preview: recognition, the file checks made on
// one descriptor, and the failure texts; and damaged files of every format.

#include "zand-preview/image/image_decode.h"
#include "zand-preview/image/image_preview.h"

#include "image_fixtures.h"
#include "zand-platform/testing/mangle.h"
#include "zand-platform/testing/unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <random>

using namespace zand::preview;
using namespace zand::preview::test;
using zand::test_support::TempDir;

namespace {

// The error text of a load, or "raster FORMAT WxH alpha" for a success.
std::string outcome(const PreviewImage& p) {
    // A load gives either an error or a RasterPreview. std::get throws on any other alternative,
    // so an unexpected kind of preview fails the test instead of comparing as text.
    if (auto* e = std::get_if<PreviewImageError>(&p)) return e->message;
    const auto& r = std::get<RasterPreview>(p);
    return "raster " + std::string(r.format) + " " + std::to_string(r.width) + "x" + std::to_string(r.height) +
           (r.has_alpha ? " alpha" : " opaque");
}

// ftruncate sets the length without writing data, so a file of the size limit costs hardly any
// disk space, and it reads back as zeros. A failed ASSERT returns from this helper only; the
// calling test goes on.
void make_sparse(const std::filesystem::path& path, off_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

} // namespace

TEST(ImageLoad, RecognitionAndFileChecks) {
    TempDir dir;
    ASSERT_TRUE(write_png(dir / "photo.PNG", {3, 2}));
    ASSERT_TRUE(write_png(dir / "opaque.png", {3, 2, false, PNG_COLOR_TYPE_RGB}));
    std::string png = read_bytes(dir / "photo.PNG");
    // The bytes are a valid PNG in the next three files, so a refusal can only come from the name.
    // The name ".png" has nothing before its dot and is expected to count as having no extension,
    // as in std::filesystem.
    write_bytes(dir / "x.svg", png);
    write_bytes(dir / "x.tiff", png);
    write_bytes(dir / ".png", png);
    write_bytes(dir / "empty.gif", "");
    std::filesystem::create_directory(dir / "pics.png");
    std::filesystem::create_symlink(dir / "photo.PNG", dir / "link.png");
    // A plain open of a FIFO for reading blocks until a writer appears, and none ever does here. A
    // load that opened it that way would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0644), 0);
    // Two files on either side of the limit: the limit itself is still accepted, one byte more is
    // refused.
    make_sparse(dir / "exact.png", off_t(MAX_IMAGE_FILE_BYTES));
    make_sparse(dir / "over.png", off_t(MAX_IMAGE_FILE_BYTES + 1));

    // README is never created, yet the expected text is about the format: the name is judged
    // before the file is looked for. missing.png has a supported extension and so gets as far as
    // the system's error. empty.gif passes the file checks and fails only in the decoder.
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"photo.PNG", "raster PNG 3x2 alpha"},
        {"opaque.png", "raster PNG 3x2 opaque"},
        {"link.png", "raster PNG 3x2 alpha"},
        {"x.svg", "Unsupported image format"},
        {"x.tiff", "Unsupported image format"},
        {".png", "Unsupported image format"},
        {"README", "Unsupported image format"},
        {"pics.png", "Not a regular file"},
        {"fifo.png", "Not a regular file"},
        {"over.png", "Image is too large"},
        {"missing.png", "No such file or directory"},
        {"empty.gif", "Can’t decode image (Failed to read from given file)"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(load_image_preview(dir / c.name)), c.expected) << c.name;
    // A file of exactly the limit is read (and then fails to decode).
    EXPECT_EQ(outcome(load_image_preview(dir / "exact.png")).rfind("Can’t decode image (", 0), 0u);

    // A socket is not a regular file, though it cannot be opened.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string socket_path = (dir / "s.png").string();
    // sun_path is a small fixed array, so a long temporary directory must stop the test here,
    // before the copy below. The strict comparison leaves one byte for the closing zero, which the
    // {} initialisation of addr provides.
    ASSERT_LT(socket_path.size(), sizeof addr.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), addr.sun_path);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind() is what creates s.png in the directory; the socket needs no listen() or peer for
    // that.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(outcome(load_image_preview(dir / "s.png")), "Not a regular file");
    ::close(sock);
}

TEST(ImageLoad, UnopenablePathsStillDecidedByTheirMetadata) {
    // Root passes permission checks whatever the mode, so mode 0 would not keep a privileged test
    // run from opening these files.
    ZAND_TEST_AS_NOBODY();
    TempDir dir;
    std::filesystem::create_directory(dir / "pics.png");
    ASSERT_EQ(::chmod((dir / "pics.png").c_str(), 0), 0);
    make_sparse(dir / "big.png", off_t(MAX_IMAGE_FILE_BYTES + 1));
    make_sparse(dir / "small.png", 10);
    // The modes are cleared only after both files have their sizes, since make_sparse has to open
    // them for writing.
    ASSERT_EQ(::chmod((dir / "big.png").c_str(), 0), 0);
    ASSERT_EQ(::chmod((dir / "small.png").c_str(), 0), 0);
    // All three have mode 0 but report different things: the type comes first, then the size, and
    // the permission error remains only for a regular file of acceptable size.
    EXPECT_EQ(outcome(load_image_preview(dir / "pics.png")), "Not a regular file");
    EXPECT_EQ(outcome(load_image_preview(dir / "big.png")), "Image is too large");
    EXPECT_EQ(outcome(load_image_preview(dir / "small.png")), "Permission denied");
}

TEST(ImageLoad, LabelsComeFromTheBytes) {
    TempDir dir;
    if (!have_tool("convert")) GTEST_SKIP() << "needs ImageMagick's convert";
    ASSERT_TRUE(write_png(dir / "a.png", {8, 8}));
    ASSERT_TRUE(run_quietly("convert " + (dir / "a.png").string() + " " + (dir / "j.jpg").string()));
    // ImageMagick picks the output format from the extension, so the JPEG has to be written as
    // .jpg and renamed afterwards. JPEG has no alpha channel, hence "opaque" although the source
    // PNG has transparency.
    std::filesystem::rename(dir / "j.jpg", dir / "really-a-jpeg.png");
    EXPECT_EQ(outcome(load_image_preview(dir / "really-a-jpeg.png")), "raster JPEG 8x8 opaque");

    std::string png = read_bytes(dir / "a.png");
    EXPECT_EQ(sniff_image_format(as_bytes(png)), "PNG");
    // Literals with zero bytes need their length spelled out, or std::string would stop at the
    // first zero. The WebP mark needs 12 bytes: "RIFF", four of size, "WEBP"; with 11 there is no
    // label. The PNG entry likewise has 7 of the 8 signature bytes. ICO and CUR differ only in the
    // third byte.
    struct Sniff {
        std::string bytes;
        std::optional<std::string_view> label;
    } sniffs[] = {{"\xFF\xD8\xFF", "JPEG"}, {"GIF8", "GIF"}, {std::string("RIFF\0\0\0\0WEBP", 12), "WebP"}, {std::string("RIFF\0\0\0\0WEB", 11), std::nullopt},
                  {"BM", "BMP"}, {std::string("\0\0\1\0", 4), "ICO"}, {std::string("\0\0\2\0", 4), "CUR"},
                  {"\x89PNG\r\n\x1a", std::nullopt}, {"", std::nullopt}};
    for (const Sniff& s : sniffs) EXPECT_EQ(sniff_image_format(as_bytes(s.bytes)), s.label) << s.bytes;
    EXPECT_EQ(decode_image_bytes(as_bytes("not an image")).error().text(), "Unrecognized image format");
    EXPECT_EQ(decode_image_bytes(as_bytes(png))->width, 8u);
    // The edge of the limit: 10000 by 10000 passes and a single row more is refused. A zero side
    // gets a text of its own.
    EXPECT_EQ(check_image_dimensions(10000, 10000).has_value(), true);
    EXPECT_EQ(check_image_dimensions(10000, 10001).error().text(), "10000 × 10001, dimensions too large");
    EXPECT_EQ(check_image_dimensions(0, 5).error().text(), "Image is empty");
    EXPECT_EQ(image_decode_failed_message("x"), "Can’t decode image (x)");
}

TEST(ImageLoad, DamagedFilesOfEveryFormat) {
    TempDir dir;
    if (!have_tool("convert") || !have_tool("cwebp")) GTEST_SKIP() << "needs ImageMagick's convert and cwebp";
    ASSERT_TRUE(write_png(dir / "a.png", {40, 30}));
    // The interlaced sample stores its pixels in several passes, so damage meets a different path
    // through the PNG decoder than in a.png.
    ASSERT_TRUE(write_png(dir / "i.png", {40, 30, true}));
    std::vector<std::string> samples = {read_bytes(dir / "a.png"), read_bytes(dir / "i.png")};
    for (const char* ext : {"jpg", "gif", "bmp", "ico"}) {
        std::string out = (dir / (std::string("s.") + ext)).string();
        ASSERT_TRUE(run_quietly("convert " + (dir / "a.png").string() + " " + out));
        samples.push_back(read_bytes(out));
    }
    ASSERT_TRUE(run_quietly("cwebp -quiet " + (dir / "a.png").string() + " -o " + (dir / "s.webp").string()));
    samples.push_back(read_bytes(dir / "s.webp"));
    // The fixed seed gives the same damage sequence on every run, so a failure can be repeated.
    // The 2500 rounds go through the seven samples in turn, about 357 for each.
    std::mt19937 rng(28);
    for (int i = 0; i < 2500; ++i) {
        const std::string& sample = samples[i % samples.size()];
        std::string bad = zand::test_support::mangle(sample, rng);
        // The label comes from the intact sample: damage may hit the signature, and then there
        // would be no label to dereference. It also sends the damaged bytes to the decoder of
        // their own format.
        auto label = sniff_image_format(as_bytes(sample));
        auto d = decode_image(*label, as_bytes(bad));
        // Either outcome is allowed, as damage can leave a file decodable. A decoded picture must
        // still keep to the side limit, even if its header now claims other dimensions, and hold
        // exactly four bytes per pixel.
        if (d) {
            EXPECT_LE(std::max(d->image.width, d->image.height), MAX_PREVIEW_SIDE);
            EXPECT_EQ(d->image.pixels.size(), size_t(d->image.width) * d->image.height * 4);
        } else {
            // The text is shown to the user within the failure message, so an empty one would
            // explain nothing.
            EXPECT_FALSE(d.error().text().empty());
        }
    }
}

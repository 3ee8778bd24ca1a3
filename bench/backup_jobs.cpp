// The whole-process side of bench/compare-backups; each mode prints the
// milliseconds of the work named, timed inside the process.
//   zand_backup_jobs backup FILE OUT     load FILE as a rope and write_backup_file it to OUT; prints the
//                                        load and write milliseconds and the MiB the write added to the peak
//   zand_backup_jobs refresh FILE BYTES  open FILE as a document, append BYTES to it, time the refresh
//   zand_backup_jobs gb18030 OUT         write a 16 MiB GB18030 file
//   zand_backup_jobs reopen FILE         reopen FILE as GB18030
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/files/file_jobs.h"
#include "zand-editor/files/load_file.h"
#include "zand-platform/text_codecs.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/resource.h>

using namespace zand::editor;
using Clock = std::chrono::steady_clock;

namespace {

// Returns 1 so that main can hand the result straight back as its exit status. The message goes to
// stderr, which keeps stdout to the figures alone.
int fail(const std::string& what) {
    std::fprintf(stderr, "zand_backup_jobs: %s\n", what.c_str());
    return 1;
}

// Counts in fractions of a millisecond on a steady clock, so a change of the system time during a
// run cannot distort the result.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peak_rss_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux this is the peak in KiB since the process started and it never falls, so the
    // difference of two readings shows only growth beyond the earlier peak.
    return usage.ru_maxrss;
}

// Appends exactly the given number of bytes in one write: whole 55-byte lines, then dots up to the
// size, with the last byte turned into a newline. For 120 bytes that is two lines (110 bytes),
// nine dots and a newline.
bool append_bytes(const char* path, size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    std::string line = "appended line of a growing log, as a program writes it\n";
    std::string block;
    while (block.size() + line.size() <= bytes)
        block += line;
    block.append(bytes - block.size(), '.');
    block.back() = '\n';
    out.write(block.data(), std::streamsize(block.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "backup" && argc == 4) {
        // The script times the whole process against dd, which also reads the
        // file; the split shows what the write itself costs.
        auto load_start = Clock::now();
        auto loaded = load_file(argv[2], AllowBinary::No);
        // A load can succeed without yielding a rope; that is refused too, because the write below
        // takes one.
        if (!loaded || !loaded->text.rope()) return fail("cannot load a rope from the file");
        Rope text = *loaded->text.rope();
        double load_ms = ms_since(load_start);
        // Read after the load, so that the load's own peak belongs to the baseline and not to the
        // write.
        long rss_before = peak_rss_kib();
        auto start = Clock::now();
        auto written = write_backup_file(argv[3], R"({"anchor":0,"eol":"lf","head":0,"tab":0})", text);
        double ms = ms_since(start);
        if (!written) return fail(written.error().describe());
        // The peak is in KiB, so a growth of 51200 prints as 50.0.
        std::printf("%.1f %.1f %.1f\n", load_ms, ms, double(peak_rss_kib() - rss_before) / 1024);
        return 0;
    }
    if (mode == "refresh" && argc == 4) {
        auto loaded = load_file(argv[2], AllowBinary::No);
        if (!loaded) return fail(loaded.error().fmt());
        Document doc = Document::new_document(1, Rope());
        doc.path = argv[2];
        // The document must take the text before the append below, so that it holds the shorter
        // file when the refresh runs.
        doc.install_loaded_text(std::move(*loaded));
        // Grows the given file itself, before the clock starts; a second run on the same file
        // begins from the longer one.
        if (!append_bytes(argv[2], std::stoul(argv[3]))) return fail("cannot append");
        auto [sender, receiver] = zand::platform::make_channel<FileJobResult>();
        bool full_read = false;
        auto start = Clock::now();
        RefreshRequest request = make_refresh_request(doc, std::move(sender), 1);
        // Stands in for the loader to note whether the job falls back to a full read. It captures
        // locals by reference, which works because the job is called directly and they outlive it.
        request.load = [&](const std::filesystem::path& p, AllowBinary b, std::optional<TextEncoding> e) {
            full_read = true;
            return load_file(p, b, e);
        };
        refresh_from_disk_job(std::move(request));
        double ms = ms_since(start);
        // Does not wait: the job has to have sent its result by the time it returns.
        auto got = receiver.try_recv();
        if (!got) return fail("no result");
        auto& reload = std::get<FileJobResult::Reload>(got.value->outcome).reload;
        // A time is printed only if the job took the append path; otherwise the figure would
        // belong to different work.
        if (full_read || !std::holds_alternative<DiskReloadAppended>(reload.outcome))
            return fail("the refresh read the file in full");
        std::printf("%.2f\n", ms);
        return 0;
    }
    if (mode == "gb18030" && argc == 3) {
        const std::string_view lines[] = {
            "这是一个用于测试重新打开文件速度的中文段落，包含常见的汉字和标点符号。\n",
            "The quick brown fox jumps over the lazy dog; 敏捷的棕色狐狸跳过了懒狗。\n",
        };
        std::string text;
        for (size_t i = 0;; ++i) {
            std::string_view line = lines[i % 2];
            // Common Chinese characters take three bytes in UTF-8 and two in GB18030, so 24 MiB of
            // text encodes to about 16 MiB or somewhat more, given the ASCII in the second line.
            if (text.size() + line.size() > 24u << 20) break;
            text += line;
        }
        auto gb = zand::platform::encode_legacy(
            zand::platform::whatwg_encoding(zand::platform::WhatwgEncodingId::Gb18030), text);
        if (!gb) return fail("cannot encode");
        gb->resize(std::min<size_t>(gb->size(), REOPEN_DECODE_LIMIT));
        // The cut by size can fall inside a multi-byte character. Going back to the last newline
        // leaves whole lines, since the newline byte is never part of a longer GB18030 sequence.
        while (!gb->empty() && gb->back() != '\n')
            gb->pop_back();
        std::ofstream out(argv[2], std::ios::binary);
        out.write(gb->data(), std::streamsize(gb->size()));
        return out ? 0 : fail("cannot write");
    }
    if (mode == "reopen" && argc == 3) {
        auto [sender, receiver] = zand::platform::make_channel<FileJobResult>();
        ReopenRequest request;
        request.sender = std::move(sender);
        request.encoding = TextEncoding::legacy_of(zand::platform::WhatwgEncodingId::Gb18030);
        request.path = argv[2];
        auto start = Clock::now();
        reopen_with_encoding_job(std::move(request));
        double ms = ms_since(start);
        auto got = receiver.try_recv();
        if (!got) return fail("no result");
        auto& outcome = std::get<FileJobResult::Reopen>(got.value->outcome).outcome;
        if (!outcome) return fail(outcome.error().fmt());
        // Any tag other than Legacy counts as a failure, so no time is printed for it.
        if (outcome->encoding.tag != TextEncodingTag::Legacy) return fail("the decoding replaced bytes");
        std::printf("%.1f\n", ms);
        return 0;
    }
    return fail("usage: backup FILE OUT | refresh FILE BYTES | gb18030 OUT | reopen FILE");
}

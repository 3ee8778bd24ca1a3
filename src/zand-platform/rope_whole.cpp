// Rope::from_parts: a whole text cut into parts that the caller and pool
// helpers read, check and cut into leaves at once, every leaf in one slab.
#include "zand-platform/rope.h"

#include "zand-platform/background_pool.h"
#include "zand-platform/part_slots.h"
#include "zand-platform/rope_node.h"
#include "zand-platform/rope_slab.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace zand::platform {

using namespace rope_detail;

namespace {

// Smaller texts build fast enough on the heap, on the caller alone.
constexpr uint64_t SLAB_MIN_TEXT = uint64_t(256) << 10;
// A part is worth a thread from this size on.
constexpr uint64_t PART_MIN_BYTES = uint64_t(1) << 20;
constexpr size_t MAX_PARTS = 16;
// Each part is read in blocks of this size into a buffer of its own, which
// stays in the cache (a buffer of the whole text would be fresh memory to
// fault in).
constexpr size_t READ_BLOCK = size_t(64) << 10;

// Where a cut near `at` goes: onto a char start, and past the LF of a CR LF.
// On valid text a char has at most three continuation bytes; a cut still on
// one after that leaves an invalid part, which its check finds.
std::optional<uint64_t> settle_cut(uint64_t size, uint64_t at, Rope::ReadAt read) {
    char window[5];
    uint64_t from = at - 1; // at > 0
    size_t want = size_t(std::min<uint64_t>(sizeof window, size - from));
    std::optional<size_t> got = read(from, std::span<char>(window, want));
    if (!got || *got < want) return std::nullopt;
    size_t i = 1;
    while (i < 4 && i < want && utf8_is_continuation(window[i]))
        ++i;
    if (i < want && window[i - 1] == '\r' && window[i] == '\n') ++i;
    return from + i;
}

struct PartsJob {
    PartsJob(size_t parts, Rope::ReadAt r) : read(r), results(parts) {}
    Rope::ReadAt read;
    std::vector<uint64_t> cuts; // parts + 1 offsets into the text
    std::vector<char*> ranges;  // parts + 1 places in the slab, when there is one
    LeafSlab* slab = nullptr;
    std::atomic<bool> failed{false};
    PartSlots<std::optional<Rope>> results;

    std::optional<Rope> build(size_t i) {
        std::optional<SlabScope> scope;
        if (slab) {
            prefault(ranges[i], size_t(ranges[i + 1] - ranges[i]));
            scope.emplace(slab, ranges[i], ranges[i + 1]);
        }
        auto buffer = std::make_unique_for_overwrite<char[]>(READ_BLOCK);
        RopeBuilder builder;
        for (uint64_t at = cuts[i]; at < cuts[i + 1];) {
            if (failed.load(std::memory_order_relaxed)) return std::nullopt;
            size_t want = size_t(std::min<uint64_t>(READ_BLOCK, cuts[i + 1] - at));
            std::optional<size_t> got = read(at, std::span<char>(buffer.get(), want));
            if (!got || *got < want) return fail();
            builder.append(std::string_view(buffer.get(), want));
            if (builder.had_invalid()) return fail();
            at += want;
        }
        Rope rope = builder.finish();
        if (builder.had_invalid()) return fail();
        return rope;
    }
    std::optional<Rope> fail() {
        failed.store(true, std::memory_order_relaxed);
        return std::nullopt;
    }
    void run() {
        results.run([this](size_t i) { return build(i); });
    }
};

} // namespace

std::optional<Rope> Rope::from_parts(uint64_t size, ReadAt read, size_t threads) {
    size_t parts = size < SLAB_MIN_TEXT ? 1
                                        : size_t(std::clamp<uint64_t>(
                                              std::min<uint64_t>(threads, size / PART_MIN_BYTES), 1, MAX_PARTS));
    auto job = std::make_shared<PartsJob>(parts, read);
    job->cuts.assign(parts + 1, 0);
    job->cuts[parts] = size;
    for (size_t i = 1; i < parts; ++i) {
        std::optional<uint64_t> cut = settle_cut(size, size * i / parts, read);
        if (!cut) return std::nullopt;
        job->cuts[i] = std::max(job->cuts[i - 1], *cut);
    }

    size_t rest = 0;
    if (size >= SLAB_MIN_TEXT) {
        size_t block = leaf_block_bytes();
        size_t total = 0;
        for (size_t i = 0; i < parts; ++i)
            total += max_leaves_cut(size_t(job->cuts[i + 1] - job->cuts[i])) * block;
        job->slab = LeafSlab::map(total);
        if (job->slab) {
            rest = job->slab->capacity() - total;
            job->ranges.resize(parts + 1);
            job->ranges[0] = job->slab->begin();
            for (size_t i = 0; i < parts; ++i)
                job->ranges[i + 1] =
                    job->ranges[i] + max_leaves_cut(size_t(job->cuts[i + 1] - job->cuts[i])) * block;
        }
    }

    // The helpers capture the job, which outlives a helper that starts late
    // (it then finds no part left).
    auto body = std::make_shared<const std::function<void()>>([job] { job->run(); });
    auto latch = start_helper_threads(parts - 1, std::move(body));
    job->run();
    wait_helper_threads(std::move(latch));
    // The room past the last range (the rounding of the mapping) was never
    // handed out; giving it back lets the slab go with its last leaf. When
    // there is none the slab is not touched: with no leaf made, the parts
    // gave everything back and it is gone.
    if (rest > 0) job->slab->release(rest);

    std::vector<std::optional<Rope>> built = job->results.take_all();
    if (job->failed.load(std::memory_order_relaxed)) return std::nullopt;
    Rope rope = std::move(*built[0]);
    for (size_t i = 1; i < parts; ++i)
        rope.append(*built[i]);
    return rope;
}

std::optional<Rope> Rope::from_whole_text(std::string_view utf8, size_t threads) {
    auto copy = [utf8](uint64_t offset, std::span<char> into) -> std::optional<size_t> {
        if (offset > utf8.size()) return 0;
        size_t n = std::min(into.size(), utf8.size() - size_t(offset));
        std::memcpy(into.data(), utf8.data() + offset, n);
        return n;
    };
    return from_parts(utf8.size(), copy, threads);
}

} // namespace zand::platform

// The key-binding lookup a window runs on every key press: a mix of bound,
// unbound and two-key chords in the editor, the find bar, the search panel,
// the file tree, other fields and a terminal. Time is per key; the lookup
// should make no allocation, and the table's bytes are reported beside it.

#include "count_allocations.h"

#include "zand-app/input/state/key_bindings.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace zand::app;

namespace {

constexpr uint8_t C = CHORD_CTRL, S = CHORD_SHIFT, A = CHORD_ALT;

struct Press {
    KeyChord chord;
    KeyChord pending;
    BindingContext context;
};

std::vector<Press> presses() {
    using Ctx = BindingContext;
    const KeyChord none = KeyChord::none();
    const KeyChord ctrl_k = KeyChord::of_char(U'k', C);
    auto ch = [](char32_t c, uint8_t mods) { return KeyChord::of_char(c, mods); };
    return {
        {ch(U's', C), none, Ctx::Editor},     // bound, late in the table
        {ch(U'z', C), none, Ctx::Editor},     // bound, editor only
        {ch(U'q', C | A), none, Ctx::Editor}, // unbound
        {ctrl_k, none, Ctx::Editor},          // starts a two-key chord
        {ch(U'f', C), ctrl_k, Ctx::Editor},   // its second key
        {ch(U'x', 0), ctrl_k, Ctx::Editor},   // an unassigned second key
        {ch(U'c', A), none, Ctx::FindBar},    // bound twice, second row admitted
        {KeyChord::of_key(ChordKey::Enter, C | A), none, Ctx::SearchPanel},
        {ch(U'c', C), none, Ctx::Tree},
        {KeyChord::of_key(ChordKey::Space, 0), none, Ctx::Tree},
        {ch(U'p', C | S), none, Ctx::Other},
        {ch(U'v', C), none, Ctx::Terminal},     // left to the shell
        {ch(U'c', C | S), none, Ctx::Terminal}, // two commands
        {ctrl_k, none, Ctx::Terminal},          // refused by the terminal rule
        {KeyChord::of_numpad(U'+', C), none, Ctx::Editor},
        {ch(U'a', 0), none, Ctx::Editor}, // plain typing
    };
}

void BM_LookupKeyBinding(benchmark::State& state) {
    std::span<const KeyBinding> table = key_bindings();
    const std::vector<Press> mix = presses();
    size_t next = 0;
    uint64_t before = zand::bench::g_allocations.load();
    for (auto _ : state) {
        const Press& press = mix[next];
        next = next + 1 == mix.size() ? 0 : next + 1;
        KeyLookup result = lookup_key_binding(table, press.chord, press.pending, press.context);
        benchmark::DoNotOptimize(result);
    }
    uint64_t allocations = zand::bench::g_allocations.load() - before;
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["allocs_per_key"] = double(allocations) / double(state.iterations());
    state.counters["table_bytes"] = double(table.size() * sizeof(KeyBinding));
    state.counters["rows"] = double(table.size());
}

} // namespace

BENCHMARK(BM_LookupKeyBinding)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();

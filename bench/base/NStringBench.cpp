/*
 * Times the project's own string and array classes against std::string and std::vector doing the
 * same work, registered in pairs with equal sizes so that each figure can be read beside its
 * baseline. The search and comparison pairs build their input before the timed loop, while the
 * growing pairs start from an empty container in every iteration. Results pass through
 * DoNotOptimize, so that the compiler can't drop the work that made them.
 */
#include "base/NBigString.h"
#include "base/NDynamicArray.h"
#include "base/NString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
// Fixed-seed lowercase text with the needle only at the very end.
std::string MakeText(int length)
{
    // The seed is constant, so two calls with one length give the same text and both sides of a
    // pair work on the same characters.
    std::mt19937 random(12345);
    // The range stops at 'y': no 'z' can come before the needle, so a search can't match early,
    // not even in part.
    std::uniform_int_distribution<int> letter('a', 'y');
    std::string text(std::size_t(length), ' ');
    for (char& c : text)
        c = char(letter(random));
    // Needs a length of at least 4: below that the unsigned subtraction wraps round and replace
    // throws. With 100000 characters the needle starts at index 99996.
    text.replace(text.size() - 4, 4, "zzzz");
    return text;
}

constexpr const char* kWord = "retention";

void BM_NBigString_Append(benchmark::State& state)
{
    const NStr word(kWord);
    for (auto _ : state)
    {
        // Made anew in each iteration, so that growth from empty is what gets timed: 1000 words of
        // nine letters end at 9000 characters.
        NBigString text;
        for (int i = 0; i < state.range(0); ++i)
            text.Append(word);
        benchmark::DoNotOptimize(text.GetText());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * word.GetLength());
}
void BM_NBigString_Append_Baseline(benchmark::State& state)
{
    const std::string word(kWord);
    for (auto _ : state)
    {
        std::string text;
        for (int i = 0; i < state.range(0); ++i)
            text += word;
        benchmark::DoNotOptimize(text.data());
    }
    // The cast keeps the product signed, as the counter is; a plain size_t would turn it unsigned.
    state.SetBytesProcessed(state.iterations() * state.range(0) * std::int64_t(word.size()));
}
BENCHMARK(BM_NBigString_Append)->Arg(1000)->Arg(100000);
BENCHMARK(BM_NBigString_Append_Baseline)->Arg(1000)->Arg(100000);

// NString keeps no spare capacity: each append reallocates, so builders use NBigString.
void BM_NString_Append(benchmark::State& state)
{
    const NStr word(kWord);
    for (auto _ : state)
    {
        NString text;
        for (int i = 0; i < state.range(0); ++i)
            text.Append(word);
        benchmark::DoNotOptimize(text.GetText());
    }
}
void BM_NString_Append_Baseline(benchmark::State& state)
{
    // The work is the same, so the body is shared; registering it under this name gives it the
    // smaller size used for NString.
    BM_NBigString_Append_Baseline(state);
}
BENCHMARK(BM_NString_Append)->Arg(100);
BENCHMARK(BM_NString_Append_Baseline)->Arg(100);

void BM_NString_Find(benchmark::State& state)
{
    const NString text(MakeText(int(state.range(0))).c_str());
    const NStr needle("zzzz");
    TRange<int> found;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(text.Find(needle, found));
        benchmark::DoNotOptimize(found);
    }
    // The whole length counts as processed because the only match ends on the last character.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
void BM_NString_Find_Baseline(benchmark::State& state)
{
    const std::string text = MakeText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find("zzzz"));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NString_Find)->Arg(100000);
BENCHMARK(BM_NString_Find_Baseline)->Arg(100000);

void BM_NString_Compare(benchmark::State& state)
{
    const std::string base = MakeText(int(state.range(0)));
    // Both strings are built from one text, so no differing character can end the comparison early
    // and the full length is counted.
    const NString a(base.c_str());
    const NString b(base.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(a.IsEqual(b));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
void BM_NString_Compare_Baseline(benchmark::State& state)
{
    const std::string a = MakeText(int(state.range(0)));
    const std::string b = a;
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NString_Compare)->Arg(10000);
BENCHMARK(BM_NString_Compare_Baseline)->Arg(10000);

void BM_NDynamicArray_Add(benchmark::State& state)
{
    for (auto _ : state)
    {
        NDynamicArray<int> values;
        for (int i = 0; i < state.range(0); ++i)
            values.Add(i);
        benchmark::DoNotOptimize(values.GetItems());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_NDynamicArray_Add_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Nothing is reserved, so the vector's reallocations on the way to its full size belong to
        // the measured time.
        std::vector<int> values;
        for (int i = 0; i < state.range(0); ++i)
            values.push_back(i);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NDynamicArray_Add)->Arg(100000);
BENCHMARK(BM_NDynamicArray_Add_Baseline)->Arg(100000);

void BM_NDynamicArray_IndexOf(benchmark::State& state)
{
    // Filled once outside the timed loop, so only the search is measured.
    NDynamicArray<int> values;
    for (int i = 0; i < state.range(0); ++i)
        values.Add(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(values.IndexOf(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_NDynamicArray_IndexOf_Baseline(benchmark::State& state)
{
    std::vector<int> values;
    for (int i = 0; i < state.range(0); ++i)
        values.push_back(i);
    // The search runs from the back, where 0, the first value added, comes last: with 100000
    // values it is found at the 100000th comparison.
    for (auto _ : state)
        benchmark::DoNotOptimize(std::find(values.rbegin(), values.rend(), 0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NDynamicArray_IndexOf)->Arg(100000);
BENCHMARK(BM_NDynamicArray_IndexOf_Baseline)->Arg(100000);
} // namespace

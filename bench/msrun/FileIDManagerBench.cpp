#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/FileID.h"
#include "msrun/FileIDManager.h"
#include "msrun/GlobalID.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// A workspace of 50 projects of 200 MS-Runs, each MS-Run referred to by three documents
// (its match set, its data file, the project list): 30,000 references to 10,000 files.
constexpr int kFiles = 50 * 200;
constexpr int kReferences = 3;

/// An identity of a fixed kind that never reads its file.
class BenchID : public FileID
{
public:
    BenchID() : FileID(kSearchOwnFolder, false) {}
    std::unique_ptr<FileID> Clone() const override { return std::make_unique<BenchID>(); }
    std::int32_t GetKind() const override { return 1; }
    bool ReadStoredIdentifier(const NFilePath&, GlobalID&, std::int32_t&) const override
    {
        return false;
    }
};

struct Reference
{
    NFilePath path;
    GlobalID identifier;
};

const std::vector<Reference>& References()
{
    static const std::vector<Reference> references = []
    {
        std::vector<Reference> out;
        for (int i = 0; i < kFiles; ++i)
        {
            Reference reference;
            const std::string text = "/home/user/Spexia/Project " + std::to_string(i / 200) +
                                     "/Raw Images/run " + std::to_string(i) + ".ims";
            reference.path.Set(NFilePath::Empty(), NStr(text.c_str()));
            reference.identifier.Generate();
            out.push_back(reference);
        }
        return out;
    }();
    return references;
}

/// Every reference bound as the documents are read: by path, a new entry the first time.
void BM_FileIDManager_BindWorkspace(benchmark::State& state)
{
    const std::vector<Reference>& references = References();
    for (auto _ : state)
    {
        FileIDManager manager;
        BenchID identity;
        for (int pass = 0; pass < kReferences; ++pass)
            for (const Reference& reference : references)
                manager.AddOrUpdate(reference.identifier, reference.path, 1, identity);
        benchmark::DoNotOptimize(manager.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kFiles * kReferences);
}

/// The same answers from linear scans, last entry down.
void BM_FileIDManager_BindWorkspace_Baseline(benchmark::State& state)
{
    const std::vector<Reference>& references = References();
    for (auto _ : state)
    {
        std::vector<Reference> entries(1);
        for (int pass = 0; pass < kReferences; ++pass)
        {
            for (const Reference& reference : references)
            {
                std::size_t found = 0;
                for (std::size_t i = entries.size() - 1; i >= 1 && found == 0; --i)
                    if (entries[i].path.IsEqual(reference.path))
                        found = i;
                if (found == 0)
                    entries.push_back(reference);
                else
                    entries[found].identifier = reference.identifier;
            }
        }
        benchmark::DoNotOptimize(entries.size());
    }
    state.SetItemsProcessed(state.iterations() * kFiles * kReferences);
}
} // namespace

BENCHMARK(BM_FileIDManager_BindWorkspace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileIDManager_BindWorkspace_Baseline)->Unit(benchmark::kMillisecond);

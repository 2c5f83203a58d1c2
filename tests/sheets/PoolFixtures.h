#pragma once

// What the image-pool tests share: three small saved MS-Runs recorded in the pool ("single" in
// "Files", "g1" and "g2" in "Group"), their pixels read back through the data access, and the
// pool's containers and pool-sheet panes written as short texts.

#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "project/ImportFileManager.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"

#include "MSImageReference.h"
#include "MatchSetTestTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pool_test
{
using msimage_test::Image;

constexpr int kWidth = 24;
constexpr int kHeight = 16;

/// The pixels of the MS-Run file at path, read through its data access.
inline Image PixelsOf(const std::string& path)
{
    MSDataAccess access;
    EXPECT_TRUE(access.Open(msimage_test::PathOf(path))) << path;
    NImage<std::int32_t> image;
    EXPECT_TRUE(access.ReadRegion(0, 0, access.GetWidth() - 1, access.GetHeight() - 1,
                                  QPoint(access.GetWidth(), access.GetHeight()), image, nullptr));
    return msimage_test::ToImage(image);
}

/// The runs "single", "g1" and "g2" saved as folder/<name>.ims and recorded in the pool; their
/// pixels and identities by name.
struct PoolRuns
{
    explicit PoolRuns(const std::string& folder)
    {
        std::uint32_t seed = 1;
        for (const auto& [name, container] : std::vector<std::pair<std::string, std::string>>{
                 {"single", ""}, {"g1", "Group"}, {"g2", "Group"}})
        {
            const std::string path = folder + "/" + name + ".ims";
            EXPECT_TRUE(msimage_test::WriteImage(
                path, msimage_test::RandomImage(kWidth, kHeight, seed++, false)));
            Ptr<Gel> gel;
            CreateGelForNewFile(msimage_test::PathOf(path), gel);
            EXPECT_TRUE(gel->EnsureImage());
            EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
            ids[name] = gel->GetId();
            sources[name] = PixelsOf(path);
            EXPECT_TRUE(AddPoolFile(msimage_test::PathOf(path), NStr(container.c_str())));
        }
    }

    std::map<std::string, GelID> ids;
    std::map<std::string, Image> sources;
};

/// The containers with their files' names: "Files[single] Group[g1 g2]".
inline std::string Containers(ImportFileManager& list)
{
    std::string out;
    for (int c = 0; c < list.GetContainerCount(); ++c)
    {
        FileContainer& container = list.GetContainerAt(c);
        out += (out.empty() ? "" : " ") + Str(container.GetName()) + "[";
        for (int i = 0; i < container.GetCount(); ++i)
        {
            NString base;
            container.GetAt(i).GetBaseNameAndExtension(base);
            out += (i > 0 ? " " : "") + Str(base);
        }
        out += "]";
    }
    return out;
}

/// The pool sheet's panes as "stack/file" in the sheet's order; "-" without a pool sheet.
inline std::string Shown()
{
    Sheet* sheet = GetImagePoolSheet();
    if (sheet == nullptr)
        return "-";
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    std::string out;
    for (GelPane* pane : panes)
    {
        NString base;
        pane->GetGel().GetId().GetPath().GetBaseNameAndExtension(base);
        out += (out.empty() ? "" : " ") + Str(pane->GetGridCell()->GetStackPane()->GetTitle()) +
               "/" + Str(base);
    }
    return out;
}
/// Counts the workspace saves asked for by pool changes while it lives.
class CountingSave
{
public:
    CountingSave() : m_previous(InstallPoolChangeSave(&Count)) { Saves() = 0; }
    ~CountingSave() { (void)InstallPoolChangeSave(m_previous); }
    CountingSave(const CountingSave&) = delete;
    CountingSave& operator=(const CountingSave&) = delete;

    [[nodiscard]] static int& Saves()
    {
        static int saves = 0;
        return saves;
    }

private:
    static void Count() { ++Saves(); }

    PoolChangeSave m_previous;
};
} // namespace pool_test

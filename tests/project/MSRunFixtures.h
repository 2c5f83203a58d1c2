#pragma once

#include "GelWorld.h"
#include "MSImageReference.h"
#include "MatchSetTestTree.h"

#include <gtest/gtest.h>

#include <string>

/// A saved MS-Run on an MS image file of the project's "Raw Images" folder, as an import
/// leaves it.
inline GelID AddImage(ProjectInFolder& p, const std::string& name, std::uint32_t seed)
{
    const std::string path = p.RawImages() + "/" + name + ".ims";
    EXPECT_TRUE(msimage_test::WriteImage(path, msimage_test::RandomImage(30, 20, seed, false)));
    Ptr<Gel> gel;
    CreateGelForNewFile(PathOf(path), gel);
    EXPECT_TRUE(gel->EnsureImage());
    EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
    return gel->GetId();
}

#pragma once

// Two saves of one MS-Run compared byte for byte but for a part that takes a new stamp.

#include "MSImageReference.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "base/NFile.h"
#include "msrun/TagStore.h"

#include <gtest/gtest.h>

#include <string>

/// The bytes of the store text of slot in the MS-Run file at path, replaced by as many '#'.
inline std::string MaskStoreSlot(const std::string& path, int slot)
{
    NFile file(msimage_test::PathOf(path));
    TagSlots slots;
    EXPECT_TRUE(file.OpenExisting(NFile::kRead, false));
    EXPECT_TRUE(ReadTagDirectory(file, slots));
    (void)file.Close();
    std::string bytes = msimage_test::ReadBytes(path);
    const TagSlot& place = slots[std::size_t(slot)];
    EXPECT_GT(place.length, 0);
    bytes.replace(std::size_t(place.offset), std::size_t(place.length),
                  std::string(std::size_t(place.length), '#'));
    return bytes;
}

/// The data file's text with the content of its "Tag" of slot replaced by "#".
inline std::string MaskDataSlot(const std::string& path, int slot)
{
    std::string text = msimage_test::ReadBytes(path);
    const std::string open = "<Tag Type=\"" + std::to_string(slot) + "\">";
    const std::size_t start = text.find(open);
    EXPECT_NE(start, std::string::npos) << text;
    if (start == std::string::npos)
        return text;
    const std::size_t from = start + open.size();
    const std::size_t to = text.find("</Tag>", from);
    return text.replace(from, to - from, "#");
}

/// `cmp` of two byte strings written beside each other in folder; its output ("" when equal).
inline std::string Cmp(const TempFolder& folder, const std::string& name, const std::string& first,
                const std::string& second)
{
    msimage_test::WriteBytes(folder / (name + ".1"), first);
    msimage_test::WriteBytes(folder / (name + ".2"), second);
    std::string output;
    const int status =
        RunShell("cmp '" + folder / (name + ".1") + "' '" + folder / (name + ".2") + "'", output);
    return status == 0 ? "" : output + " (cmp status " + std::to_string(status) + ")";
}


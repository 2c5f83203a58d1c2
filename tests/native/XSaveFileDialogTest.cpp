#include "native/XSaveFileDialog.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
NDynamicArray<NFileType::Type> Types(std::initializer_list<NFileType::Type> list)
{
    NDynamicArray<NFileType::Type> types;
    for (const NFileType::Type type : list)
        (void)types.Add(type);
    return types;
}

TEST(XSaveFileDialog, WildcardHasOneEntryPerTypeInOrder)
{
    EXPECT_EQ(std::string(XSaveFileDialog::MakeWildcard(Types({4, 5, 3})).utf8_str()),
              "Png image (*.png)|*.png|Bmp image (*.bmp)|*.bmp|Tiff image (*.tif)|*.tif");
    // A type of several patterns keeps them in one entry.
    EXPECT_EQ(std::string(XSaveFileDialog::MakeWildcard(Types({6})).utf8_str()),
              "BioRad image (*.gsc; *.1sc)|*.gsc;*.1sc");
}
} // namespace

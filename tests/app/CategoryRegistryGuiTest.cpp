#include "ShellWindow.h"
#include "TempFolder.h"
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "base/NFilePath.h"
#include "msrun/Gel.h"
#include "prefs/SharedCategoryData.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string NameAt(std::size_t index)
{
    const CategoryData& d = *SharedCategoryData::GetAll()[index];
    return std::string(d.GetName().GetText(), std::size_t(d.GetName().GetLength()));
}
} // namespace

// The built-in categories come first, the user's permanent ones after them, and a permanent
// category made in one run comes back in the next with its colour and attributes.
TEST(CategoryRegistryGuiTest, PermanentUserCategoryOutlivesARestartAfterTheBuiltIns)
{
    TempFolder home;
    {
        ShellWindow window(home.Path());
        ASSERT_EQ(SharedCategoryData::GetAll().size(), 6u);
        EXPECT_EQ(NameAt(0), "Landmark");
        CategoryData& organ = SharedCategoryData::FindOrCreate(NStr("Organ"));
        organ.SetPersistent(true);
        organ.hiddenByDefault = true;
        organ.color = QColor(10, 20, 30);
        organ.unique = true;
        SharedCategoryData::FindOrCreate(NStr("Scratch"));
    }
    EXPECT_TRUE(SharedCategoryData::GetAll().empty());

    ShellWindow window(home.Path());
    ASSERT_EQ(SharedCategoryData::GetAll().size(), 7u);
    EXPECT_EQ(NameAt(5), "Plot1d");
    EXPECT_EQ(NameAt(6), "Organ");
    const CategoryData& organ = *SharedCategoryData::GetAll()[6];
    EXPECT_EQ(organ.color, QColor(10, 20, 30));
    // The file keeps no attribute word: the definition is made as any found by name.
    EXPECT_EQ(organ.GetAttributes(), 0xFFFFFEFFu);
    EXPECT_TRUE(organ.unique);
    EXPECT_TRUE(organ.hiddenByDefault);
    EXPECT_TRUE(organ.IsPersistent());
    EXPECT_EQ(SharedCategoryData::Find(NStr("Scratch")), nullptr);
}

// The program gives each MS-Run an annotation manager whose categories come from the registry.
TEST(CategoryRegistryGuiTest, MSRunsOfTheProgramCarryAnnotations)
{
    TempFolder home;
    ShellWindow window(home.Path());
    Ptr<Gel> gel;
    CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr((home.Path() + "/run.ims").c_str())),
                        gel);
    AnnotationManager* manager = gel->GetAnnotationManager();
    ASSERT_NE(manager, nullptr);
    AnnotationLabel* label = Annotation::Create(*manager, -1)->SetLabel(NStr("MS/MS"), NStr("12"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetCategory().GetSaveKind(), 1);
    EXPECT_TRUE(gel->AreAnnotationsModified());
}

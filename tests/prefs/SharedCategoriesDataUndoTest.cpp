#include "prefs/SharedCategoriesDataUndo.h"

#include "prefs/SharedCategoryData.h"

#include <gtest/gtest.h>

namespace
{
int g_redraws = 0;

void CountRedraw()
{
    ++g_redraws;
}

/// What an undo restores of a definition, and its attribute word, which it keeps.
struct State
{
    int type;
    bool persistent;
    bool unique;
    std::string engine;
    QColor color;
    bool hidden;
    std::uint32_t attributes;

    bool operator==(const State&) const = default;
};

State Of(const char* name)
{
    const CategoryData* d = SharedCategoryData::Find(NStr(name));
    EXPECT_NE(d, nullptr) << name;
    return {d->GetType(), d->IsPersistent(), d->unique, d->externalEngine.GetText(),
            d->color,     d->hiddenByDefault, d->GetAttributes()};
}

/// state with bit 9 of its word following its persistence flag, as an apply leaves it.
State WithPersistentBit(State state)
{
    if (state.persistent)
        state.attributes |= CategoryDataBase::kPersistentBit;
    else
        state.attributes &= ~CategoryDataBase::kPersistentBit;
    return state;
}

class SharedCategoriesUndo : public ::testing::Test
{
protected:
    SharedCategoriesUndo() { SharedCategoryData::Clear(); }
    ~SharedCategoriesUndo() override
    {
        SharedCategoryData::Clear();
        (void)SharedCategoriesDataUndo::InstallRedraw(m_previous);
    }

    SharedCategoriesDataUndo::Redraw m_previous =
        SharedCategoriesDataUndo::InstallRedraw(&CountRedraw);
};
} // namespace

// An apply restores the captured fields and keeps attribute words and later definitions; a
// second apply redoes the edit.
TEST_F(SharedCategoriesUndo, ApplyRestoresAndApplyingAgainRedoes)
{
    CategoryData& organ = FindOrCreateSharedCategory(NStr("Organ"));
    organ.color = QColor(255, 0, 0);
    organ.externalEngine = "https://engine.example/?q=";
    CategoryData& mass = FindOrCreateSharedCategory(NStr("Mass"));
    mass.SetNameAndType(NStr("Mass"), 3);
    mass.unique = true;
    const State organBefore = Of("Organ");
    const State massBefore = Of("Mass");

    SharedCategoriesDataUndo undo(nullptr);
    undo.SaveState();
    organ.color = QColor(0, 0, 255);
    organ.hiddenByDefault = true;
    organ.SetAttributes(0x0000000Fu);
    organ.SetPersistent(true);
    mass.SetNameAndType(NStr("Mass"), 2);
    mass.unique = false;
    mass.externalEngine = "/usr/bin/viewer";
    FindOrCreateSharedCategory(NStr("Later"));
    const State organEdited = Of("Organ");
    const State massEdited = Of("Mass");

    g_redraws = 0;
    undo.Apply();
    State organUndone = organBefore;
    organUndone.attributes = 0x0000000Fu; // the edited word, bit 9 following the flag
    EXPECT_EQ(Of("Organ"), organUndone);
    EXPECT_EQ(Of("Mass"), WithPersistentBit(massBefore));
    EXPECT_NE(SharedCategoryData::Find(NStr("Later")), nullptr);
    EXPECT_EQ(g_redraws, 1);

    undo.Apply();
    EXPECT_EQ(Of("Organ"), organEdited);
    EXPECT_EQ(Of("Mass"), WithPersistentBit(massEdited));
    EXPECT_EQ(g_redraws, 2);
}

// A definition that left the list after the capture comes back.
TEST_F(SharedCategoriesUndo, ApplyCreatesMissingDefinitions)
{
    CategoryData& organ = FindOrCreateSharedCategory(NStr("Organ"));
    organ.SetNameAndType(NStr("Organ"), 0);
    SharedCategoriesDataUndo undo(nullptr);
    undo.SaveState();
    SharedCategoryData::Clear();
    undo.Apply();
    ASSERT_EQ(SharedCategoryData::GetAll().size(), 1u);
    EXPECT_EQ(Of("Organ").type, 0);
}

TEST_F(SharedCategoriesUndo, FoundOrCreatedDefinitionsTakeTheUserWord)
{
    const CategoryData& made = FindOrCreateSharedCategory(NStr("Scratch"));
    EXPECT_EQ(made.GetAttributes(), 0xFFFFFEFFu);
    EXPECT_FALSE(made.IsPersistent());
    EXPECT_EQ(made.GetType(), 2);
    EXPECT_EQ(&FindOrCreateSharedCategory(NStr("SCRATCH")), &made);
}

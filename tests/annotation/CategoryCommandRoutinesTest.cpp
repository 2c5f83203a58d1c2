/*
 * Runs the category choice routines inside a command, on one pane with real annotations, and
 * checks what the dialogs offered, what came back and what the undo history recorded.
 * ChoiceAnswers takes the place of the dialogs, ChooseCmd carries the routine, and the
 * CategoryRoutines fixture owns both along with the run. The usual path is RunAndWriteHistory,
 * which executes a routine interactively and writes the undo stack as a script, then Replay, which
 * feeds that script back while the dialogs are set to cancel. A replay that still delivers its
 * result must therefore have read it from the script.
 */
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryCommandRoutines.h"
#include "annotation/CategoryParams.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "base/RegexSearchField.h"
#include "command/Cmd.h"
#include "command/CommandContext.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/PaneGelHost.h"
#include "prefs/CategoryFilter.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/SheetsCommandHost.h"
#include "view/GlobalColorTable.h"
#include "GelPaneWorld.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

std::vector<std::string> Std(const NStringArray& names)
{
    std::vector<std::string> out;
    for (const NString* name : names)
        out.push_back(Std(*name));
    return out;
}

/// Answers the choice dialogs with queued choices and keeps what they offered.
class ChoiceAnswers : public CategoryChoicePresenter
{
public:
    // Install hands back the presenter it replaces, and the destructor puts that one back, so
    // nested instances must end in the reverse order of their creation.
    ChoiceAnswers() : m_previous(Install(this)) {}
    ~ChoiceAnswers() override { (void)Install(m_previous); }

    bool SelectOneCategory(const NBaseString&, const NBaseString& message,
                           const std::vector<CategoryData*>& definitions, NString& out) override
    {
        return One(message, definitions, out);
    }
    bool SelectOrTypeCategory(const NBaseString&, const NBaseString& message,
                              const std::vector<CategoryData*>& definitions,
                              NString& out) override
    {
        return One(message, definitions, out);
    }
    bool SelectCategories(const NBaseString&, const NBaseString&, const NStringArray& names,
                          NStringArray& out) override
    {
        // Noted before the cancel check, so even a cancelled dialog leaves a trace here. The
        // replay tests rely on this: an empty list afterwards means that no such dialog was
        // opened.
        offered = Std(names);
        if (!ok)
            return false;
        // Whatever the list held before the call is dropped. The names in pick are returned as
        // they are, without a check that they were offered.
        out.DeleteAll();
        for (const std::string& name : pick.empty() ? offered : pick)
            (void)out.Add(NStr(name.c_str()));
        return true;
    }
    bool RunCheckList(const NBaseString&, const NStringArray& names,
                      const NDynamicArray<bool>& checks, NStringArray& outNames,
                      NDynamicArray<bool>& outChecks) override
    {
        offered = Std(names);
        offeredChecks.clear();
        for (const bool check : checks)
            offeredChecks.push_back(check);
        if (!ok)
            return false;
        (void)outNames.Assign(names);
        outChecks.SetCount(0);
        // Ticks of {false} against checks of {true, true} give {false, true}.
        for (int i = 0; i < checks.GetCount(); ++i)
            (void)outChecks.Add(i < int(ticks.size()) ? ticks[std::size_t(i)] : checks[i]);
        return true;
    }
    bool SetupSearchField(RegexSearchField& field, const NBaseString&) override
    {
        // On a cancel the field stays untouched because Set is not reached. Nothing is written to
        // the offered list, so that list cannot show whether this dialog ran.
        return ok && field.Set(NStr(pattern.c_str()), true);
    }

    bool ok = true;
    std::vector<std::string> pick; // empty: every offered name
    std::vector<bool> ticks;       // per row; missing rows keep their check
    std::string typed;
    std::string pattern;
    std::vector<std::string> offered;
    std::vector<bool> offeredChecks;
    std::string message;

private:
    // Shared by both single-choice dialogs. The typed text is returned whether or not it names one
    // of the definitions, so it can stand for a picked category or a new one.
    bool One(const NBaseString& shownMessage, const std::vector<CategoryData*>& definitions,
             NString& out)
    {
        message = Std(shownMessage);
        offered.clear();
        for (const CategoryData* definition : definitions)
            offered.push_back(Std(definition->GetName()));
        if (!ok)
            return false;
        out = NStr(typed.c_str());
        return true;
    }
    CategoryChoicePresenter* m_previous;
};

/// A command that runs one routine; its history element is "Choose_Test".
class ChooseCmd : public Cmd<31281>
{
public:
    ChooseCmd() : Cmd<31281>(NStr("Choose Test"), 16, CommandContext::kAlways, 15, -1, true) {}
    bool Execute(CommandContext&) override
    {
        // A routine that answers false ends the command before any history entry is made.
        if (!routine())
            return false;
        // The command changes nothing that could be undone, but it needs an entry on the undo
        // stack, since that is where RunAndWriteHistory finds the recorded parameters.
        EmptyUndo::Create(this);
        return true;
    }
    // Must be set before Execute; calling an empty std::function throws.
    std::function<bool()> routine;
};

/// The ramp run in one pane with the real annotation layer, categories "Comment" (built in),
/// "Zone 10" and "Zone 2" on its annotations.
class CategoryRoutines : public ::testing::Test
{
protected:
    // The registry, the annotation model and the overlays are installed before the run is opened
    // and shown. The destructor goes the other way: pane, run, overlay hooks, and the registry
    // last.
    CategoryRoutines()
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        // The undo list is global, so entries left by an earlier test would otherwise end up in
        // this test's history.
        NUndoList::GetGlobal().Clear();
        gel = OpenRampRun(folder);
        manager = gel->GetAnnotationManager();
        pane = ShowPane(*gel, clip, pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        // Both zone categories come from labels on this single annotation. "Zone 10" is set first
        // on purpose for the checks: the tests expect "Zone 2" ahead of it, so creation order
        // cannot pass for sorting.
        Annotation* a = Annotation::CreateAt(*manager, QRect(3, 3, 3, 3), nullptr);
        (void)a->SetLabel(NStr("Zone 10"), NStr("x"));
        (void)a->SetLabel(NStr("Zone 2"), NStr("y"));
        (void)runs.Add(gel.Get());
        (void)panes.Add(pane.get());
    }
    ~CategoryRoutines() override
    {
        // Entries made from this fixture's command are dropped while the command, the pane and the
        // run still exist.
        NUndoList::GetGlobal().Clear();
        pane.reset();
        gel.Release();
        (void)PaneAnnotationLayer::InstallFactory(nullptr);
        (void)AnnotationOverlayHost::Install(nullptr);
        DestroyCategoryRegistry();
    }

    /// Runs routine as the command's interactive run; the history as a script.
    std::string RunAndWriteHistory(std::function<bool()> routine)
    {
        command.routine = std::move(routine);
        {
            // The inner block ends the record before the undo stack is read below.
            const NCommandManager::Record record(&command);
            EXPECT_TRUE(command.Execute(NCommandManager::Instance().GetContext()));
        }
        NOutputXML out(NTagName(NStr("Script")));
        // Writes the whole stack, so the script holds every entry since the last Clear; a test
        // that runs several routines has to clear in between.
        for (const NAction* action : NUndoList::GetGlobal().GetUndoStack())
            action->WriteXML(out);
        NBigString text;
        EXPECT_TRUE(out.WriteToString(text));
        std::string history(text.GetText(), std::size_t(text.GetLength()));
        // Without carriage returns the expected texts can be compared with plain line feeds.
        std::erase(history, '\r');
        return history;
    }

    // Runs the script with routine as the command's body. There is no return value: callers judge
    // by what the routine wrote into the variables it captured.
    void Replay(const std::string& script, std::function<bool()> routine)
    {
        command.routine = std::move(routine);
        NCommandManager::Instance().RunScript(NStr("Replay"), NStr(script.c_str()));
    }

    ProgramPalettes palettes;
    TestSheetHost sheetHost;
    IdlePump pump;
    TempFolder folder;
    Ptr<Gel> gel;
    AnnotationManager* manager = nullptr;
    ClipView clip{QPoint(64, 48)};
    std::unique_ptr<GelPane> pane;
    // Plain pointers to the objects that gel and pane own; they are valid only until the
    // destructor lets those go.
    NDynamicArray<Gel*> runs;
    NDynamicArray<GelPane*> panes;
    ChooseCmd command;
    ChoiceAnswers answers;
    MessageRecorder boxes;
};

// Lets through definitions whose bit 8 (0x100) is clear, which leaves the two zones of the fixture
// and drops "Comment".
CategoryFilter NotBuiltIn()
{
    CategoryFilter filter;
    filter.Require(0x100, false); // persistent definitions are the built-in ones
    return filter;
}
} // namespace

// Every offered category chosen is recorded as "ALL"; the replay on a run with one more
// category selects that one too, without asking.
TEST_F(CategoryRoutines, AllChosenIsRecordedAsAllAndReplaysOntoMoreCategories)
{
    NStringArray names;
    const CategoryFilter filter = NotBuiltIn();
    const std::string history = RunAndWriteHistory([&] {
        return ChooseCategories(SetCategoriesParam::Get(), names, NStr("Choose Test"), NString(),
                                runs, filter);
    });
    // The numbers in the names are ordered by value. Plain text order would put "Zone 10" first,
    // because '1' sorts before '2'.
    EXPECT_EQ(answers.offered, (std::vector<std::string>{"Zone 2", "Zone 10"}));
    EXPECT_EQ(Std(names), (std::vector<std::string>{"Zone 2", "Zone 10"}));
    EXPECT_NE(history.find("<Choose_Test>\n    <Categories>\n      <Category>ALL</Category>\n"
                           "    </Categories>\n  </Choose_Test>"),
              std::string::npos)
        << history;

    (void)Annotation::CreateAt(*manager, QRect(5, 5, 5, 5), nullptr)
        ->SetLabel(NStr("Zone 3"), NStr("z"));
    answers.ok = false; // a dialog would cancel
    // Emptied, like the names below, so that neither check after the replay can pass on leftovers
    // of the interactive run.
    answers.offered.clear();
    names.DeleteAll();
    Replay(history, [&] {
        return ChooseCategories(SetCategoriesParam::Get(), names, NStr("Choose Test"), NString(),
                                runs, filter);
    });
    EXPECT_TRUE(answers.offered.empty());
    EXPECT_EQ(Std(names), (std::vector<std::string>{"Zone 2", "Zone 3", "Zone 10"}));
}

// Some of the offered categories are recorded by name, in the order chosen.
TEST_F(CategoryRoutines, PartOfTheCategoriesIsRecordedByName)
{
    NStringArray names;
    answers.pick = {"Zone 10"};
    const std::string history = RunAndWriteHistory([&] {
        return ChooseCategories(SetCategoriesParam::Get(), names, NStr("Choose Test"), NString(),
                                runs, NotBuiltIn());
    });
    EXPECT_NE(history.find("<Category>Zone 10</Category>"), std::string::npos) << history;
    EXPECT_EQ(history.find("ALL"), std::string::npos);
}

// The visibility list: hidden A above shown B; unticking B hides both and records B, then A.
TEST_F(CategoryRoutines, VisibilityCheckListRecordsLastRowFirst)
{
    OverlayAnnotationManager& layer = *OverlayAnnotationManager::Of(*pane);
    // State 7 makes the "Zone 2" row start unchecked, while "Zone 10" keeps its initial state and
    // starts checked. The category is looked up by name so that the test does not depend on the
    // layer's order.
    for (int i = 0; i < layer.GetCategoryCount(); ++i)
        if (layer.GetCategory(i).GetCategory().GetName().IsEqual(NStr("Zone 2")))
            layer.GetCategory(i).SetState(7);
    NStringArray shown;
    NStringArray hidden;
    // Only the second row really changes, yet both names are expected as hidden: the result
    // reports the final state of the rows, not the differences.
    answers.ticks = {false, false};
    const std::string history = RunAndWriteHistory([&] {
        return ChooseCategoriesVisibility(SetCheckCategoriesParam::Get(), NStr("Choose Test"),
                                          panes, shown, hidden, false);
    });
    EXPECT_EQ(answers.offered, (std::vector<std::string>{"Zone 2", "Zone 10"}));
    EXPECT_EQ(answers.offeredChecks, (std::vector<bool>{false, true}));
    EXPECT_TRUE(Std(shown).empty());
    EXPECT_EQ(Std(hidden), (std::vector<std::string>{"Zone 2", "Zone 10"}));
    const std::string items = "<Categories>\n"
                              "      <Category>\n"
                              "        <Name>Zone 10</Name>\n"
                              "        <State>0</State>\n"
                              "      </Category>\n"
                              "      <Category>\n"
                              "        <Name>Zone 2</Name>\n"
                              "        <State>0</State>\n"
                              "      </Category>\n"
                              "    </Categories>";
    EXPECT_NE(history.find(items), std::string::npos) << history;

    answers.ok = false;
    shown.DeleteAll();
    hidden.DeleteAll();
    Replay(history, [&] {
        return ChooseCategoriesVisibility(SetCheckCategoriesParam::Get(), NStr("Choose Test"),
                                          panes, shown, hidden, false);
    });
    // The replay follows the order of the script, last row first, so the names come out reversed
    // compared with the interactive run.
    EXPECT_EQ(Std(hidden), (std::vector<std::string>{"Zone 10", "Zone 2"}));
}

// Nothing to offer: the routine tells so and answers false.
TEST_F(CategoryRoutines, NothingToOfferIsTold)
{
    CategoryFilter none;
    none.Require(0x101, true); // user categories lack bit 8, built-in ones bit 0
    NString name;
    NStringArray names;
    NStringArray shown;
    NStringArray hidden;
    // The visibility routine takes panes instead of a filter, so an empty pane list is what leaves
    // it with nothing to offer.
    NDynamicArray<GelPane*> noPanes;
    EXPECT_FALSE(ChooseCategory(SetCategoryParam::Get(), name, NStr("T"), NString(), runs, none));
    EXPECT_FALSE(ChooseCategories(SetCategoriesParam::Get(), names, NStr("T"), NString(), runs,
                                  none));
    EXPECT_FALSE(ChooseCategoriesVisibility(SetCheckCategoriesParam::Get(), NStr("T"), noPanes,
                                            shown, hidden, false));
    // Has to stop the test on failure, because the lines below index the first three messages.
    ASSERT_EQ(boxes.Messages().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(boxes.Messages()[i].title, "T");
        EXPECT_EQ(boxes.Messages()[i].text, "No category available");
    }
    EXPECT_EQ(boxes.Messages()[0].detail, "No category allows to perform this action.");
    EXPECT_EQ(boxes.Messages()[1].detail, "No category allows to perform this action.");
    EXPECT_EQ(boxes.Messages()[2].detail, "No category allows to change its visibility.");
}

// One category, a typed new one, and a pattern: recorded under their script names and read
// back by the replay.
TEST_F(CategoryRoutines, SingleChoicesAndPatternRoundTrip)
{
    struct Case
    {
        const char* name;
        std::function<bool(NString&)> run;
        const char* recorded;
    };
    // The pattern case captures both of these by reference, so they must outlive the table of
    // cases.
    RegexSearchField field;
    NStringArray names;
    const std::vector<Case> cases{
        {"ChooseCategory",
         [&](NString& out) {
             return ChooseCategory(SetCategoryParam::Get(), out, NStr("T"), NString(), runs,
                                   NotBuiltIn());
         },
         "<Category>Zone 2</Category>"},
        {"ChooseOrCreateCategory",
         [&](NString& out) {
             return ChooseOrCreateCategory(SetCategoryParam::Get(), out, NStr("T"),
                                           NStr("Set the output category."), runs);
         },
         "<Category>Zone 2</Category>"},
        {"ChooseLabelPattern",
         [&](NString& out) {
             // This routine fills a search field instead of a name. Its text is copied to out so
             // that the loop can compare all three cases in the same way.
             const bool ok = ChooseLabelPattern(SelectLabelByContentParam::Get(), field, names,
                                                runs);
             out = field.GetText();
             return ok;
         },
         "<Regular_Expression>\n      <Pattern>^z.*</Pattern>\n      <Is_Regex>1</Is_Regex>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty history, so its expected text cannot be found in an entry
        // of the case before.
        NUndoList::GetGlobal().Clear();
        // Needed on every pass, since the replay of the previous case left the dialogs cancelling.
        answers.ok = true;
        answers.typed = "Zone 2";
        answers.pattern = "^z.*";
        NString out;
        const std::string history = RunAndWriteHistory([&] { return c.run(out); });
        EXPECT_NE(history.find(c.recorded), std::string::npos) << history;
        answers.ok = false;
        answers.offered.clear();
        NString replayed;
        // With a fresh field the replayed pattern can only come from the script. Otherwise the
        // "^z.*" of the interactive run would still be there and the comparison below would prove
        // nothing.
        field = RegexSearchField();
        Replay(history, [&] { return c.run(replayed); });
        EXPECT_TRUE(answers.offered.empty());
        // For the pattern case this is the check that counts: a cancelled pattern dialog leaves
        // the new field without the pattern, so the texts would differ.
        EXPECT_EQ(Std(replayed), Std(out));
    }
    // The pattern case runs last, so the field now holds what its replay read, and the regex flag
    // must have come back along with the text.
    EXPECT_TRUE(field.IsRegex());
}

// The output category offers the categories that take labels, the built-in "Comment" among them.
TEST_F(CategoryRoutines, OrCreateOffersCategoriesThatTakeLabels)
{
    NString out;
    // With no runs at all the routine still has categories to offer, so the offer does not depend
    // on the annotations of a run.
    NDynamicArray<Gel*> noRuns;
    // Not the name of a category the fixture made; it has to come back unchanged.
    answers.typed = "New";
    EXPECT_TRUE(ChooseOrCreateCategory(SetCategoryParam::Get(), out, NStr("T"), NStr("m"), noRuns));
    EXPECT_EQ(Std(out), "New");
    bool comment = false;
    // Looks for the one name only, so further definitions in the offer do not break the test.
    for (const std::string& name : answers.offered)
        comment = comment || name == "Comment";
    EXPECT_TRUE(comment);
}

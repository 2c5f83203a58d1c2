#pragma once

// Real sheets of panes over small MS image files written by the test, with the annotation layer
// and the annotation commands registered under their table names, run as the program runs them.

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationCommands.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/CategoryCommandRoutines.h"
#include "annotation/CategoryCommands.h"
#include "annotation/LabelCommands.h"
#include "annotation/CategoryLabel.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NPopUpDialogManager.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "base/RegexSearchField.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/GelPaneMS.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelObjectsHost.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "prefs/SharedCategoryData.h"
#include "project/SheetCloser.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsCommandHost.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/GlobalColorTable.h"

#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// A command of the table: its name, kind and masks, running one execute; keeps the last result.
class TableCommand : public NCmd
{
public:
    using Function = bool (*)(NCmd&, CommandContext&);
    TableCommand(int number, const char* name, int kind, unsigned enable, Function function)
        : NCmd(NStr(name), kind, enable, 14, number, -1, true), m_number(number),
          m_function(function)
    {
    }
    [[nodiscard]] int GetId() const override { return m_number; }
    bool Execute(CommandContext& context) override
    {
        // Kept as well as returned, because Run and RunScript read it from the command after the
        // manager has come back.
        result = m_function(*this, context);
        return result;
    }
    // Both callers clear it before they start, so it never shows the outcome of an earlier run.
    bool result = false;

private:
    int m_number;
    Function m_function;
};

/// The sheets' host in the sheet mode, with the fixture's sheet as the current one.
class CurrentSheetHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
    Sheet* GetCurrentSheet() override { return sheet; }
    // Not owned. Null until MakeSheet sets it, and null again once the fixture has deleted the
    // sheet.
    Sheet* sheet = nullptr;
};

/// Answers the category choices and the search field; offered names are kept.
class ChoiceAnswers : public CategoryChoicePresenter
{
public:
    // Install hands back the presenter it replaces, which the destructor puts back. Two of these
    // alive at once have to end in the reverse order of their making, or the wrong one stays
    // installed.
    ChoiceAnswers() : m_previous(Install(this)) {}
    ~ChoiceAnswers() override { (void)Install(m_previous); }

    bool SelectOneCategory(const NBaseString&, const NBaseString&,
                           const std::vector<CategoryData*>& definitions, NString& out) override
    {
        // Recorded before the answer is decided, so a test can look at the offered names even when
        // the choice is cancelled.
        offered.clear();
        for (const CategoryData* d : definitions)
            offered.emplace_back(d->GetName().GetText());
        // An empty name plays the cancelled dialog: out is left as it was and the command gets
        // false.
        if (one.empty())
            return false;
        out = NStr(one.c_str());
        return true;
    }
    // Answers from typed only and leaves offered alone, so names recorded by an earlier choice
    // remain there.
    bool SelectOrTypeCategory(const NBaseString&, const NBaseString&,
                              const std::vector<CategoryData*>&, NString& out) override
    {
        if (typed.empty())
            return false;
        out = NStr(typed.c_str());
        return true;
    }
    // Answers with pick as it stands, without comparing it with the offered names; an empty pick
    // counts as cancelling.
    bool SelectCategories(const NBaseString&, const NBaseString&, const NStringArray& names,
                          NStringArray& out) override
    {
        offered.clear();
        for (int i = 0; i < names.GetCount(); ++i)
            offered.emplace_back(names[i]->GetText());
        for (const std::string& name : pick)
            (void)out.Add(NStr(name.c_str()));
        return !pick.empty();
    }
    // Confirms in any case and ignores the checks passed in. Each name comes back in the same
    // order, checked unless uncheck lists it: A and B with B in uncheck give true and false.
    bool RunCheckList(const NBaseString&, const NStringArray& names, const NDynamicArray<bool>&,
                      NStringArray& outNames, NDynamicArray<bool>& outChecks) override
    {
        for (int i = 0; i < names.GetCount(); ++i)
        {
            (void)outNames.Add(*names[i]);
            bool shown = true;
            for (const std::string& hidden : uncheck)
                shown = shown && hidden != names[i]->GetText();
            (void)outChecks.Add(shown);
        }
        return true;
    }
    // The outcome is whatever the field says to the pattern, so a test can also pass on a pattern
    // the field refuses.
    bool SetupSearchField(RegexSearchField& field, const NBaseString&) override
    {
        return field.Set(NStr(pattern.c_str()), regex);
    }

    // The name SelectOneCategory answers; empty means cancel.
    std::string one;
    std::string typed; // the name typed into the choose-or-create dialog
    // The names SelectCategories answers; empty means cancel.
    std::vector<std::string> pick;
    std::vector<std::string> uncheck;
    // The names of the latest single or multiple choice only, since each of the two clears it
    // first.
    std::vector<std::string> offered;
    std::string pattern;
    bool regex = false;

private:
    CategoryChoicePresenter* m_previous;
};

/// Types the queued names into the rename box; cancels when they run out.
class TypedNames : public CategoryNamePresenter
{
public:
    // Works like ChoiceAnswers: installed for the life of the object, with the previous presenter
    // put back at its end.
    TypedNames() : m_previous(Install(this)) {}
    ~TypedNames() override { (void)Install(m_previous); }
    bool AskText(const NBaseString&, const NBaseString&, const NBaseString& initial,
                 NString& out) override
    {
        // Keeps the text the box would have opened with, also for a call that is then cancelled.
        asked.emplace_back(initial.GetText());
        if (typed.empty())
            return false;
        out = NStr(typed.front().c_str());
        // Each box uses up one name, so a command that asks again after a refused name gets the
        // next one.
        typed.erase(typed.begin());
        return true;
    }
    // Names still to be typed, first one next.
    std::vector<std::string> typed;
    std::vector<std::string> asked;

private:
    CategoryNamePresenter* m_previous;
};

// Members are built before the constructor's body and destroyed after the destructor's. The
// recorder and both presenters are therefore already there when the body starts, and still there
// while the sheet and the runs are taken down.
class AnnotationCommandWorld : public ::testing::Test
{
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 120;

    AnnotationCommandWorld()
    {
        m_previousHost = CommandHost::Install(&host);
        // Starts from an empty table, so that no command left by an earlier test answers to one of
        // the numbers registered below.
        NCommandManager::Instance().DeleteAllCommands();
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        GelPane::InstallFactory();
        // The three hosts are noted before SheetPaneHost::Ensure, because the sheets' own hosts
        // take their places from then on.
        m_previousPaneHost = &GelPaneHost::Get();
        m_previousObjectsHost = &GelObjectsHost::Get();
        m_previousCloser = SheetCloser::Get();
        SheetPaneHost::Ensure();
        // Saved before the preferences are made, since they change display colours; a copy taken
        // later would hold the changed ones.
        for (int i = 0; i < kSavedColors; ++i)
            m_savedColors.push_back(GlobalColorTable::Get(i));
        preferences = std::make_unique<NUserPreferences>(application);
        Sheet::SetUserPreferences(preferences.get());
        RegisterCommands();
    }
    ~AnnotationCommandWorld() override
    {
        // The dialog manager is shared by the whole process, so a cancel flag that a test has set
        // is taken back here.
        NPopUpDialogManager::Get().SetQuestionCancelled(false);
        // The panes' frames finished, so that none is left for the next test's panes.
        std::vector<GelPaneMS*> loading;
        for (GelPane* pane : panes)
            loading.push_back(pane);
        // This has to happen while the panes still exist, thus before the sheet is deleted. The
        // second Pump handles what the worker leaves for the idle loop.
        pump.Pump();
        pump.WaitForWorker(loading);
        pump.Pump();
        // The sheet goes before runs is cleared, because its panes show those MS-Runs. Both
        // pointers to it are then cleared, so that neither the host nor the fixture hands out a
        // deleted sheet.
        delete sheet;
        sheet = nullptr;
        host.sheet = nullptr;
        runs.clear();
        NUndoList::GetGlobal().Clear();
        NCommandManager::Instance().DeleteAllCommands();
        // The preferences object itself lives until the members are destroyed, so the sheets'
        // pointer to it is withdrawn first.
        Sheet::SetUserPreferences(nullptr);
        // The preferences set display colours that the drawing tests read as they were.
        for (int i = 0; i < kSavedColors; ++i)
            GlobalColorTable::Set(i, m_savedColors[std::size_t(i)]);
        // A callback still waiting would otherwise run during a later test, when the objects made
        // here are gone.
        QDelayedCallbackManager::Get().DeleteAll();
        (void)PaneAnnotationLayer::InstallFactory(nullptr);
        (void)AnnotationOverlayHost::Install(nullptr);
        // Comes after the runs are gone, as their categories are made from the registry's
        // definitions.
        DestroyCategoryRegistry();
        // The hosts of the sheets would otherwise answer the pane tests that follow.
        (void)GelPaneHost::Install(m_previousPaneHost);
        (void)GelObjectsHost::Install(m_previousObjectsHost);
        (void)SheetCloser::Install(m_previousCloser);
        (void)CommandHost::Install(m_previousHost);
    }

    /// n MS-Runs, each in a pane of its own stack of one new sheet; the files are copies of
    /// those of the folder from when given.
    void MakeSheet(int n, int panesPerRun = 1, const std::string& from = std::string())
    {
        // One call per test is assumed: a second would replace the sheet pointer, of which the
        // destructor deletes just the last, while runs and panes go on growing.
        sheet = NewSheet();
        host.sheet = sheet;
        for (int i = 0; i < n; ++i)
        {
            const std::string name = "run" + std::to_string(i) + ".ims";
            const std::string path = folder / name;
            if (from.empty())
            {
                WriteIms(path, kWidth, kHeight);
                runs.push_back(OpenRun(path));
            }
            else
            {
                // Works on a copy, so the source folder keeps its files as they were. That folder
                // must hold run0.ims, run1.ims and so on, the names used here.
                TempFolder::WriteBytes(path, TempFolder::ReadBytes(from + "/" + name));
                runs.push_back(OpenSavedRun(path));
            }
            Gel& gel = *runs.back();
            // Undo records find their MS-Run through the file registry.
            GetFileIDManager().SetObject(gel.GetId(), &gel);
            // Panes are added run by run, so pane k of run i has the index i * panesPerRun + k.
            // With two panes per run, index 3 is the second pane of run 1, named "s1_1".
            for (int k = 0; k < panesPerRun; ++k)
                panes.push_back(sheet->AddPane(
                    gel, NStr(("s" + std::to_string(i) + "_" + std::to_string(k)).c_str()), 0));
        }
    }

    /// The MS-Run of a saved file under its own identifier, read with its annotations.
    static Ptr<Gel> OpenSavedRun(const std::string& path)
    {
        NFilePath file;
        file.Set(NFilePath::Empty(), NStr(path.c_str()));
        GlobalID identifier;
        std::int32_t kind = 0;
        GelInfo info;
        // The order is fixed by the data: the file gives the identifier, the registry turns that
        // into an id, and OpenGel takes the id. A failed step is reported but does not stop the
        // function, as ASSERT cannot be used where a value is returned, so the result may then be
        // null.
        EXPECT_TRUE(ReadFileIdentifiers(file, identifier, kind, info)) << path;
        GelID id;
        GetFileIDManager().AddEntry(identifier, file, kind, id);
        Ptr<Gel> gel;
        EXPECT_TRUE(OpenGel(id, gel)) << path;
        return gel;
    }

    /// The sheet MakeSheet fills: a raw-data sheet.
    virtual Sheet* NewSheet() { return NewSheetOfKind(nullptr, NStr("Runs"), 0); }

    AnnotationManager& Manager(int run) { return *runs[std::size_t(run)]->GetAnnotationManager(); }

    // The label has to be set before the definition is looked up, because the result of Find is
    // dereferenced at once.
    Annotation* Labelled(int run, int x, int y, const char* category, const char* text)
    {
        Annotation* a = Annotation::CreateAt(Manager(run), QRect(x, y, x, y), nullptr);
        (void)a->SetLabel(NStr(category), NStr(text));
        // As the category dialogs make them: bit 9 follows the persistence flag.
        CategoryData& definition = *SharedCategoryData::Find(NStr(category));
        definition.SetPersistent(definition.IsPersistent());
        return a;
    }

    BaseSpot* AddPeak(int run, const QPoint& point)
    {
        // Never deleted by the fixture: the peak is handed to the run's spots manager, and the
        // returned pointer is for looking only.
        auto* peak = new Isotope();
        // The box reaches two to each side and one up and down: a peak at (50, 60) gets 48 to 52
        // by 59 to 61.
        peak->SetPositionAndBox(point, QRect(point.x - 2, point.y - 1, point.x + 2, point.y + 1));
        NDynamicArray<BaseSpot*> peaks;
        peaks.Add(peak);
        runs[std::size_t(run)]->GetSpotsManager()->AddSpots(peaks, false);
        return peak;
    }

    // Relies on the overlay container using the same index as the annotation container. Nothing is
    // checked for null, so the pane must have its annotation layer and an overlay for this
    // annotation.
    static OverlayAnnotation& Overlay(GelPane& pane, const Annotation& a)
    {
        return *OverlayAnnotationManager::Of(pane)->GetContainer()->GetOverlay(a.GetIndex());
    }
    /// The annotation and its labels selected in the pane.
    static void Select(GelPane& pane, const Annotation& a)
    {
        OverlayAnnotation& overlay = Overlay(pane, a);
        overlay.ChangeState(4);
        // Labels have a selection state of their own, which IsLabelSelected reads, so each one is
        // set besides the annotation.
        for (int l = 0; l < overlay.GetLabelCount(); ++l)
            overlay.GetLabel(l)->ChangeState(4);
    }
    static bool IsSelected(GelPane& pane, const Annotation& a)
    {
        return Overlay(pane, a).IsSelected();
    }
    static bool IsLabelSelected(GelPane& pane, const Annotation& a, const char* category)
    {
        // A missing label also answers false, so a test expecting false should know that the label
        // is there.
        const OverlayAnnotationLabel* label = Overlay(pane, a).FindLabelOfCategory(NStr(category));
        return label != nullptr && label->IsSelected();
    }
    static bool IsShown(GelPane& pane, const char* category)
    {
        // A category the pane has no overlay for counts as not shown.
        const OverlayAnnotationCategory* c =
            OverlayAnnotationManager::Of(pane)->FindOverlayCategory(NStr(category));
        return c != nullptr && c->IsVisible();
    }
    void SelectPanes(const std::vector<int>& which)
    {
        // Clearing all panes first makes the given indices the complete selection, and an empty
        // list selects none. The indices follow the order in which MakeSheet added the panes.
        for (std::size_t i = 0; i < panes.size(); ++i)
            panes[i]->ChangeState(NVisualObject::kClearSelected);
        for (int i : which)
            panes[std::size_t(i)]->ChangeState(NVisualObject::kSetSelected);
    }

    /// Runs the command as a menu does; answers its execute's result (false when it could not
    /// run).
    bool Run(int number)
    {
        // The cast holds because the constructor empties the table and RegisterCommands puts in
        // nothing but TableCommands; a command of another class would break it.
        auto* command = static_cast<TableCommand*>(NCommandManager::Instance().FindCommand(number));
        EXPECT_NE(command, nullptr) << number;
        // Cleared first, so that a result kept from an earlier run cannot pass for this one.
        command->result = false;
        if (!NCommandManager::Instance().RunCommand(number))
            return false;
        return command->result;
    }
    /// Runs a script of the given command elements; answers the last command's result.
    bool RunScript(int number, const std::string& body)
    {
        auto* command = static_cast<TableCommand*>(NCommandManager::Instance().FindCommand(number));
        // The number only selects whose result is read, while the body decides what runs. If the
        // script never gets to that command, the answer stays false.
        command->result = false;
        // Without the commands' confirmations, as a script run can be asked to.
        NCommandManager::Instance().SetWithConfirmation(false);
        NCommandManager::Instance().RunScript(
            NStr("Replay"),
            NStr(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script>" + body + "</Script>")
                     .c_str()));
        // The manager outlives this call, so confirmations are switched on again for the commands
        // a test runs afterwards.
        NCommandManager::Instance().SetWithConfirmation(true);
        return command->result;
    }
    /// The last command run over the sheet's undo lists, as a script body.
    std::string History() const
    {
        NDynamicArray<NUndoList*> lists;
        CollectUndoLists(sheet, lists);
        // Each list ends with its newest action, and the highest batch number among those ends is
        // the latest command. With ends of batch 4, 7 and 7 the first 7 is kept, as only a greater
        // number replaces it.
        const NAction* last = nullptr;
        for (const NUndoList* list : lists)
        {
            const NDynamicArray<NAction*>& stack = list->GetUndoStack();
            if (stack.GetCount() > 0 &&
                (last == nullptr || stack[stack.GetCount() - 1]->GetBatch() > last->GetBatch()))
                last = stack[stack.GetCount() - 1];
        }
        if (last == nullptr)
            return std::string();
        NOutputXML out(NTagName(NStr("Script")));
        last->WriteXML(out);
        NBigString text;
        EXPECT_TRUE(out.WriteToString(text));
        std::string history(text.GetText(), std::size_t(text.GetLength()));
        // Carriage returns are dropped, so that the text compares equal whatever line ends the
        // writer uses.
        std::erase(history, '\r');
        const std::size_t begin = history.find("<Script>");
        const std::size_t end = history.rfind("</Script>");
        if (begin == std::string::npos || end == std::string::npos)
            return std::string();
        // The 8 is the length of "<Script>". For "<Script><A/></Script>" the end tag starts at 12,
        // and 12 - 0 - 8 = 4 characters give "<A/>". The result has no root element and can go
        // straight into RunScript, which adds its own.
        return history.substr(begin + 8, end - begin - 8);
    }
    /// The titles of the boxes shown from the index on.
    std::vector<std::string> TitlesSince(std::size_t index) const
    {
        // A test notes the number of recorded boxes before a step and passes it here to get only
        // the boxes of that step.
        std::vector<std::string> titles;
        for (std::size_t i = index; i < boxes.Messages().size(); ++i)
            titles.push_back(boxes.Messages()[i].title + ": " + boxes.Messages()[i].text);
        for (std::string& title : titles)
            title = title.substr(0, title.find(':'));
        return titles;
    }
    // Undoes by default; false redoes.
    void Undo(bool undo = true) { (void)UndoRedo(sheet, undo, 0xFF); }

    /// Undo records of the pane's own list.
    static int PaneUndoCount(GelPane& pane) { return pane.GetUndoList().GetUndoStack().GetCount(); }

    CurrentSheetHost host;
    CommandHost* m_previousHost = nullptr;
    GelPaneHost* m_previousPaneHost = nullptr;
    GelObjectsHost* m_previousObjectsHost = nullptr;
    SheetCloser* m_previousCloser = nullptr;
    // Constructor and destructor share this bound, so the colour entries 0 to 63 are the ones put
    // back.
    static constexpr int kSavedColors = 64;
    std::vector<QColor> m_savedColors;
    IdlePump pump;
    TempFolder folder;
    // Declared before preferences, which is built on a reference to it and therefore has to be
    // destroyed first.
    ApplicationPreferences application;
    // A pointer because it is made in the constructor's body, after the colours have been saved.
    std::unique_ptr<NUserPreferences> preferences;
    // Holds the MS-Runs alive as long as the sheet may show them.
    std::vector<Ptr<Gel>> runs;
    // Deleted by the destructor; null until MakeSheet has run.
    Sheet* sheet = nullptr;
    // Plain pointers for the tests, not deleted through this list, and not to be used once the
    // sheet is gone.
    std::vector<GelPane*> panes;
    MessageRecorder boxes;
    ChoiceAnswers choices;
    TypedNames names;

private:
    // Runs last in the constructor, when the table has been emptied. A command becomes available
    // to Run and RunScript by a row of its own here.
    static void RegisterCommands()
    {
        struct Row
        {
            int number;
            const char* name;
            int kind;
            unsigned enable;
            TableCommand::Function function;
        };
        // Run looks a command up by the number in the first column. The kind and the enable mask
        // go to NCmd unchanged, so they take part in whether the manager lets the command run in
        // the state a test has set up.
        static const Row rows[] = {
            {40131, "Show All Annotations", 8, 1, ShowAllAnnotationsCommand},
            {40090, "Hide All Annotations", 8, 1, HideAllAnnotationsCommand},
            {7111, "Show Linked Data", 8, 8, ShowLinkedDataCommand},
            {40376, "Set Category Visibility", 2, 1, SetCategoryVisibilityCommand},
            {40121, "Select Labels by Content", 1, 1, SelectLabelsByContentCommand},
            {40122, "Select Labels by Category", 1, 1, SelectLabelsByCategoryCommand},
            {40146, "Select Common Labels", 1, 1, SelectCommonLabelsCommand},
            {40086, "Select All Annotations", 1, 1, SelectAllAnnotationsCommand},
            {5441, "Unselect All", 1, 128, UnselectAllCommand},
            {40993, "Region from Annotations", 2, 8, RegionFromAnnotationsCommand},
            {40166, "Link Annotations with Peaks", 16, 8, LinkAnnotationsCommand},
            {40167, "Unlink Annotations from Peaks", 16, 8, UnlinkAnnotationsCommand},
            {40149, "Rename Category", 16, 1, RenameCategoryCommand},
            {41052, "Delete Category", 16, 1, DeleteCategoryCommand},
            {40084, "Delete Labels", 16, 8, DeleteLabelsCommand},
            {41047, "Delete Annotations", 16, 8, DeleteAnnotationsCommand},
            {41025, "Delete All Landmarks", 16, 32, DeleteAllLandmarksCommand},
            {40082, "Add Annotation", 16, 1, AddAnnotationCommand},
            {41048, "Add Labels", 16, 12, AddLabelsCommand},
            {40083, "Edit Labels", 16, 8, EditLabelsCommand},
            {40992, "Add Annotation from Box", 16, 1, AddAnnotationFromBoxCommand},
            {40120, "Copy Annotations and Labels", 16, 8, CopyLabelsCommand},
            {40148, "Paste Labels", 16, 128, PasteLabelsCommand},
            {40187, "Duplicate Labels", 16, 8, DuplicateLabelsCommand},
        };
        // The manager owns them once made (DeleteAllCommands).
        for (const Row& row : rows)
            (void)new TableCommand(row.number, row.name, row.kind, row.enable, row.function);
    }
};

/*
 * Runs the import window: files arrive by dialog or by call, become rows of m_list, and are shown
 * through calls the list makes back on this object, such as ShowRow and UpdateButtons. AddOneFile
 * sorts them: an MS-Run file is copied, registered and opened at once, while a raw file gets a
 * type, a destination name and a row. Results come back through OpenResult or RegisterResults,
 * which enter them in the ImportFileManager and set m_registered; SaveRegistered turns that flag
 * into one call of the installed save. The open and save functions and the preferences are file
 * globals, so they can be installed before the window exists.
 */
#include "importwin/ParsingListDialogNew.h"

#include "base/MessageBox.h"
#include "base/NFile.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/NPopUpDialogManager.h"
#include "base/QuestionKey.h"
#include "import/ImportFormats.h"
#include "importwin/ImageRangeDialog.h"
#include "msrun/GelImage.h"
#include "platform/SystemServices.h"
#include "prefs/NLCMSPreferences.h"
#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"
#include "resources/ResourceRegistry.h"
#include "ui/QApplication.h"
#include "ui/QLoadFileDialog.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QSaveFileDialog.h"
#include "ui/QTableControl.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

#include <algorithm>

namespace
{
using enum ControlClass;

// Resource() hands this to the registry by address, so it needs static storage. The anchor string
// ties the table to all four edges, as SetAnchors does in the constructor.
const DialogTemplate kResource{ParsingListDialogNew::kResourceId,
                               "Import MS-Datas",
                               8,
                               "MS Sans Serif",
                               343,
                               232,
                               DialogFlag::kSizable | DialogFlag::kSysMenu,
                               {{Static, 0, 0, ParsingListDialogNew::kTableId, ":L:T:R:B", 0, 0,
                                 343, 232}}};

constexpr int kMsRunType = 10;
// These three are filters rather than formats. With 49 and 51 AddOneFile detects the real type
// from the file; with 50 it takes MS-Run images and refuses the rest with a message.
constexpr int kAllMsData = 49;
constexpr int kAllSpexia = 50;
constexpr int kAllFiles = 51;
// Import types form the closed range 37 to 46. AddFromDialog lists them in this order and
// AddOneFile rejects a type outside it. The last one, 46, is also kVoyagerType, which has its own
// naming rules.
constexpr int kFirstImportType = 37;
constexpr int kLastImportType = 46;
constexpr int kVoyagerType = 46;

ParsingListDialogNew* g_instance = nullptr;
ParsingListDialogNew::OpenFunction g_open = nullptr;
ParsingListDialogNew::SaveFunction g_save = nullptr;
const NLCMSPreferences* g_preferences = nullptr;
// Null after the const overload of SetPreferences, which is what keeps AddOneFile from writing the
// output folder into preferences that were given as read-only.
NLCMSPreferences* g_rememberIn = nullptr; // g_preferences when they may be written

// Gives callers a reference in every case: with nothing installed they read one
// default-constructed object that lives until the program ends, so its address may be handed on as
// well.
const NLCMSPreferences& Preferences()
{
    static const NLCMSPreferences defaults;
    return g_preferences != nullptr ? *g_preferences : defaults;
}

struct Column
{
    const char* title;
    int width;
};
// The order here is the cell order that ShowRow fills by number: 0 input file, 1 status, 2
// progress bar, 3 message, 4 destination, 5 creation time. A column moved here must move there
// too, in both the AddItem and the GetCell calls.
constexpr Column kColumns[] = {{"Input file", 190},  {"Status", 65},
                               {"Progress", 100},    {"Message", 165},
                               {"Destination file", 190}, {"Creation time", 70}};

const QWindowResource& Resource()
{
    // The static initialiser makes the registration happen once, and its place above the
    // QWindowResource makes the template known before an object is built from its id.
    static const bool added = []
    {
        ResourceRegistry::AddDialog(&kResource);
        return true;
    }();
    (void)added;
    static const QWindowResource resource(ParsingListDialogNew::kResourceId);
    return resource;
}
} // namespace

ParsingListDialogNew* ParsingListDialogNew::GetInstance()
{
    if (g_instance == nullptr)
        g_instance = new ParsingListDialogNew;
    return g_instance;
}

ParsingListDialogNew* ParsingListDialogNew::FindInstance()
{
    return g_instance;
}

bool ParsingListDialogNew::IsImportRunning()
{
    // Asks the existing window only; going through GetInstance here would create a window just to
    // answer no.
    return g_instance != nullptr && g_instance->m_list.IsImporting();
}

void ParsingListDialogNew::SetOpenInImagePool(OpenFunction open)
{
    g_open = open;
}

void ParsingListDialogNew::SetWorkspaceSave(SaveFunction save)
{
    g_save = save;
}

void ParsingListDialogNew::SetPreferences(const NLCMSPreferences* preferences)
{
    // Only the pointer is kept, so the preferences must stay alive until another call replaces
    // them. Clearing g_rememberIn drops a writable object that an earlier call may have installed.
    g_preferences = preferences;
    g_rememberIn = nullptr;
}

void ParsingListDialogNew::SetPreferences(NLCMSPreferences* preferences)
{
    g_preferences = preferences;
    g_rememberIn = preferences;
}

// A literal nullptr converts equally well to both pointer overloads and would be ambiguous. This
// overload settles it on the const one, which leaves both globals null.
void ParsingListDialogNew::SetPreferences(std::nullptr_t)
{
    SetPreferences(static_cast<const NLCMSPreferences*>(nullptr));
}

ParsingListDialogNew::ParsingListDialogNew()
    : QWindow(Resource(), QApplication::Get(), nullptr, true)
{
    SetTitle(NStr("Import MS-Datas"));
    m_table = new QTableControl(this, kTableId, true);
    // The table follows the window's size.
    m_table->SetAnchors({true, true, true, true});
    // A row's record number doubles as its index in m_list, in ShowRow as well as in RemoveFile,
    // so the rows have to stay in list order.
    m_table->SetColumnSortAllowed(false);
    QTableRowModel& rows = m_table->GetRows();
    for (const Column& column : kColumns)
    {
        QTableColumn& added = rows.AddColumn(NStr(column.title));
        added.width = column.width;
        added.autoSize = false;
        added.sortable = false;
        added.groupable = false;
    }
    if (auto* bar = static_cast<QToolBar*>(GetToolBar()))
    {
        bar->AddButton(ToolBarButton(kAddCommand, NStr("Add MS-Data..."), 307), false);
        bar->AddButton(ToolBarButton(kRemoveCommand, NStr("Remove"), 637), false);
        bar->AddButton(ToolBarButton(kStartCommand, NStr("Start"), 638), true);
        bar->AddButton(ToolBarButton(kStopCommand, NStr("Stop"), 639), false);
    }
    // The callback captures this. m_list is a member, so it does not outlive the window it calls.
    m_list.SetDefaultFinished([this](std::unique_ptr<ParsedFileInformation> information)
                              { OpenResult(std::move(information)); });
    m_table->Populate();
    SetMinSize(QPoint(100, 150));
    SetSize(QPoint(600, 400));
    // Comes after the columns and SetSize, since it compares the table's current width with what
    // the columns need. The column widths add up to 780 against a window width of 600.
    WidenToColumns();
    UpdateButtons(false, false);
}

ParsingListDialogNew::~ParsingListDialogNew()
{
    // The program is ending: what the list still registers is saved by the exit, if at all.
    m_destroying = true;
    // Clear runs with m_destroying already set, so a SaveRegistered reached from the list during
    // the clearing returns without calling the installed save.
    m_list.Clear();
    if (g_instance == this)
        g_instance = nullptr;
}

void ParsingListDialogNew::WidenToColumns()
{
    m_table->FitColumnsToTitles();
    const int missing = m_table->GetWidthForColumns() - m_table->GetSize().x;
    if (missing <= 0)
        return;
    const QPoint size = GetSize();
    // Grows by the missing width but stops at the work area: a 600 wide window missing 200 becomes
    // 800, or 700 on a work area of 700. The test below keeps a window that is already wider than
    // the work area from being shrunk.
    const int width = std::min(size.x + missing, GetWorkAreaSize().x);
    if (width > size.x)
        SetSize(QPoint(width, size.y));
}

// A manager set by SetImportFileManager wins over the workspace's. The result is null when neither
// exists, and callers must check for that.
ImportFileManager* ParsingListDialogNew::GetImports() const
{
    if (m_imports != nullptr)
        return m_imports;
    NWorkspace* workspace = GetWorkspace();
    return workspace != nullptr ? &workspace->GetImportFileManager() : nullptr;
}

bool ParsingListDialogNew::AddFilesAndShow(const NFilePathArray& paths, int fileType)
{
    // The result counts rows, not files. A call that brought only MS-Run files returns false here
    // and leaves the window as it was, because those files were opened directly.
    if (!AddFiles(paths, fileType))
        return false;
    m_table->SelectAll(false);
    Show();
    if (QControlPeer* peer = m_table->GetPeer())
        peer->SetFocus();
    return true;
}

bool ParsingListDialogNew::AddFiles(const NFilePathArray& paths, int fileType)
{
    // AddOneFile stands left of the || so that it runs for each path. With the operands swapped,
    // the first success would short-circuit the call and the remaining files would be skipped.
    bool added = false;
    for (int i = 0; i < paths.GetCount(); ++i)
        added = AddOneFile(*paths[i], fileType) || added;
    // MS-Run files went straight into the pool: one save for all of them.
    SaveRegistered();
    return added;
}

bool ParsingListDialogNew::AddFile(const NFilePath& path, int fileType)
{
    const bool added = AddOneFile(path, fileType);
    SaveRegistered();
    return added;
}

// Returns true only when a row was appended; false covers refusal, cancelling and an MS-Run file
// that was taken in successfully. It may set m_registered without saving, so its callers follow it
// with SaveRegistered.
bool ParsingListDialogNew::AddOneFile(const NFilePath& path, int fileType)
{
    ImportFileManager* imports = GetImports();
    if (imports == nullptr)
        return false;
    NFilePath folder;
    NString baseName;
    NString extension;
    path.Split(folder, baseName, extension);
    const NString shownName(baseName, NStr("."), extension);

    const bool anyType = fileType == kAllMsData || fileType == kAllSpexia || fileType == kAllFiles;
    if (fileType == kMsRunType || (anyType && IsMSImageFile(path)))
    {
        // MS-Run files are not imported: copied into the imported-files folder and opened.
        NFilePath destination;
        // For a file that already lies at its destination, the manager may propose the same path.
        // The comparison below then skips the copy, and the file is just registered and opened.
        imports->MakeDestinationPath(path, true, destination, nullptr);
        if (!destination.IsEqual(path) && !NFile(path).Copy(destination))
            return false;
        imports->AddFile(destination, 8, NString());
        m_registered = true;
        if (g_open != nullptr)
            g_open(destination);
        return false;
    }
    if (fileType == kAllSpexia)
    {
        ShowMessage(this, NMessageKind::Information, NStr("Open files"),
                    NString(NString(NStr("The file '"), shownName), NStr("' is not a valid image.")),
                    NString(), -1);
        return false;
    }
    int type = fileType;
    if (anyType)
    {
        // Only the filters 49 and 51 get here with anyType set. A caller that names a concrete
        // import type is taken at its word and no detection runs.
        type = DetectMSDataFileType(path);
        if (ImportFormats::GetTypeIndex(type) < 0 || type == ImportFormats::kNoFormat)
        {
            // What is wrong, when it is known: the file does not read, or is of a kind that no
            // reader here takes.
            const NString unreadable = DescribeUnreadableInput(path);
            // The two descriptions exclude each other: the format is looked into only when the
            // file could be read. With neither, the general text "is not valid for MS" stays.
            const NString kind =
                unreadable.IsEmpty() ? DescribeUnrecognisedFormat(path) : NString();
            NString text(NStr("The file '"), shownName, NStr("' is not valid for MS."));
            if (!unreadable.IsEmpty())
                text = NString(NStr("The file '"), shownName, NStr("' "), unreadable, NStr("."));
            else if (!kind.IsEmpty())
                text = NString(NStr("The file '"), shownName, NStr("' can not be imported."));
            ShowMessage(this, NMessageKind::Information, NStr("Search file type"), text, kind, -1);
            return false;
        }
    }
    if (type < kFirstImportType || type > kLastImportType)
        return false;

    // The proposed destination: the Bruker kinds take the name of their folder.
    NString name = baseName;
    // For these types the file's own name is replaced by that of the folder holding it. The other
    // types keep the base name, so "run1.raw" of type 40 leads to "run1.ims", while type 46 gets
    // no extension and stays "run1".
    if (type == 42 || type == 43 || type == 44)
        folder.GetNameOf(name);
    if (type != kVoyagerType)
        name = NString(name, NStr(".ims"));
    const NFilePath& destinationFolder = imports->GetFolder();
    name = m_list.MakeUniqueName(name, path, destinationFolder);

    const bool voyager = type == kVoyagerType;
    // MakeUniqueName has already proposed a name, yet it can still be occupied on the disk or in
    // the queue, so it is checked before the row is made.
    if (IsTaken(destinationFolder, name, voyager))
    {
        const NString text(voyager ? NStr("Overwrite subimages files in \n")
                                   : NStr("Overwrite existing file \n"),
                           name, NStr("?"));
        const bool change =
            AskQuestion(this, QuestionKey::NoKey, NStr("New file"), text,
                        NStr("This destination name already exists."), NString(), true,
                        NStr("Change"), NStr("Overwrite"), false, true);
        // Tested before the answer is used, because the returned bool only tells "Change" from
        // "Overwrite". Cancelling leaves the file out of the list.
        if (NPopUpDialogManager::Get().IsQuestionCancelled())
            return false;
        // On "Change" the name is both input, as the basis of the proposal, and output. On
        // "Overwrite" it passes through unchanged and the existing file is dealt with later.
        if (change && !ChooseDestination(*imports, NFilePath(folder, name), voyager, name))
            return false;
    }
    m_list.Append(ImportFormats::GetTypeIndex(type), path, destinationFolder, name,
                  ParsedTmpFileManager::Parameters(Preferences()));
    if (g_rememberIn != nullptr)
        g_rememberIn->msOutputFolder = destinationFolder;
    m_table->Populate();
    return true;
}

bool ParsingListDialogNew::IsTaken(const NFilePath& folder, const NBaseString& name,
                                   bool voyager) const
{
    // Builds a throwaway entry so that the path comes from the same GetImageFilePath rule for both
    // kinds. Image 0 stands for the whole set: a voyager name counts as taken when its first file
    // is, whatever the later ones are.
    ParsedFileInformation probe;
    probe.m_destinationFolder = folder;
    probe.m_destinationName = name;
    NFilePath checked;
    ParsedTmpFileManager::GetImageFilePath(probe, 0, voyager ? 2 : 1, checked);
    return checked.Exists() || m_list.IsQueuedDestination(checked);
}

bool ParsingListDialogNew::ChooseDestination(ImportFileManager& imports, const NFilePath& source,
                                             bool voyager, NString& name)
{
    // Destinations of queued files may not exist on the disk yet, so they are passed along to keep
    // the proposal from landing on one of them.
    NFilePathArray taken;
    for (int i = 0; i < m_list.GetCount(); ++i)
    {
        NFilePath queued;
        m_list.GetFile(i).GetDestinationPath(queued);
        (void)taken.Add(queued);
    }
    NFilePath proposal;
    imports.MakeDestinationPath(source, true, proposal, &taken);
    const NFilePath& folder = imports.GetFolder();
    NDynamicArray<NFileType::Type> types;
    if (!voyager)
        types.Add(NFileType::Type(kMsRunType));
    // Repeats until a path passes both tests or the dialog is cancelled. name is written only on
    // success, so a cancelled dialog leaves the caller's value alone. Each round offers the first
    // proposal again, not the rejected path.
    for (;;)
    {
        QSaveFileDialog dialog(NStr("Save File Name"), proposal, this, types, false);
        if (!dialog.Run())
            return false;
        const NFilePath& chosen = dialog.GetPath();
        NFilePath chosenFolder;
        chosen.GetFolder(chosenFolder);
        NString chosenName;
        chosen.GetNameOf(chosenName);
        NString text;
        // The folder is fixed because only the name is returned; the caller combines it with the
        // manager's folder, and a choice elsewhere would silently be moved there.
        if (!chosenFolder.IsEqual(folder))
            text = NString(NStr("File must be save in folder: '"), folder.GetString(), NStr("'."));
        else if (chosen.Exists() || IsTaken(folder, chosenName, voyager))
            text = NStr("This destination name already exists.");
        else
        {
            name = chosenName;
            return true;
        }
        ShowMessage(this, NMessageKind::Error, NStr("Open files"), text, NString(), -1);
    }
}

bool ParsingListDialogNew::Start(ParsingList::FinishedCallback finished)
{
    // Handed over at each start, so preferences installed since the last run take effect now.
    m_list.SetPreferences(&Preferences());
    m_list.SetEndMessage(Preferences().endImportMessage);
    return m_list.Start(std::move(finished));
}

void ParsingListDialogNew::Stop()
{
    m_list.Stop();
}

void ParsingListDialogNew::RemoveFile()
{
    std::vector<int> selected;
    m_table->GetSelectedRecords(selected, true);
    if (selected.empty())
        return;
    // Only the first selected row is removed, even when several are selected.
    const int index = selected.front();
    if (m_list.IsRunningFile(index) &&
        !AskQuestion(this, QuestionKey::NoKey, NStr("Remove"),
                     NStr("Do you really want to remove this file?"),
                     NStr("Removing this file will stop its processing."), NString(), true,
                     NStr("Yes"), NStr("No"), false, false))
        return;
    // List and table are shortened at the same index, one directly after the other, to keep record
    // numbers and list indices equal.
    m_list.RemoveAt(index);
    m_table->RemoveRecord(index);
    m_table->Populate();
    // The rows behind the removed one show their new places.
    for (int i = index; i < m_list.GetCount(); ++i)
        ShowRow(i, m_list.GetRow(i));
    if (m_list.GetCount() > 0)
        m_table->SelectRecord(std::min(index, m_list.GetCount() - 1));
}

void ParsingListDialogNew::ShowRow(int index, const ParsingListRow& row)
{
    QTableRowModel& rows = m_table->GetRows();
    bool added = false;
    // Appends records until the index exists, so rows need not be reported one by one: index 2 on
    // an empty table creates three. The progress item must be the third, as cell 2 is given a
    // value and a bar colour below.
    while (rows.GetRecordCount() <= index)
    {
        QTableRecord& record = rows.AddRecord();
        record.AddItem(NStr(" "));
        record.AddItem(NStr(" "));
        record.AddProgressItem(0);
        record.AddItem(NStr(" "));
        record.AddItem(NStr(" "));
        record.AddItem(NStr(" "));
        added = true;
    }
    QTableRecord* record = rows.GetRecord(index);
    record->GetCell(0)->SetCaption(row.inputFile);
    record->GetCell(1)->SetCaption(row.status);
    QTableCell* bar = record->GetCell(2);
    bar->SetValue(row.percent);
    bar->barColor = row.barColor;
    record->GetCell(3)->SetCaption(row.message);
    record->GetCell(4)->SetCaption(row.destinationFile);
    record->GetCell(5)->SetCaption(row.creationTime);
    // New records need a full Populate; a changed one only needs a redraw, which keeps frequent
    // progress updates cheap. Without a peer there is nothing to redraw.
    if (added)
        m_table->Populate();
    else if (QTableControlPeer* peer = m_table->GetTablePeer())
        peer->Redraw();
}

void ParsingListDialogNew::UpdateButtons(bool startEnabled, bool stopEnabled)
{
    auto* bar = static_cast<QToolBar*>(GetToolBar());
    if (bar == nullptr)
        return;
    bar->EnableButton(kStartCommand, startEnabled);
    bar->EnableButton(kStopCommand, stopEnabled);
    bar->EnableButton(kAddCommand, true);
    bar->EnableButton(kRemoveCommand, true);
}

void ParsingListDialogNew::ShowEndMessage()
{
    ShowMessage(this, NMessageKind::Information, NStr("Import MS-Datas"),
                NStr("Import MS-Datas process is finished."), NString(), -1);
}

bool ParsingListDialogNew::ConfirmOverwrite(const NFilePath& path)
{
    NString name;
    path.GetNameOf(name);
    // The question's first button is "Keep" and yields true, so the answer is negated to mean
    // "overwrite".
    return !AskQuestion(this, QuestionKey::NoKey, NStr("New file"),
                        NString(NStr("Overwrite existing file \n"), name, NStr("?")),
                        NStr("This destination name already exists."), NString(), true,
                        NStr("Keep"), NStr("Overwrite"), false, false);
}

bool ParsingListDialogNew::AskImageRange(const NFilePath& path, int& first, int& last,
                                         bool& summary)
{
    return ImageRangeDialog::Ask(this, path, first, last, summary);
}

void ParsingListDialogNew::OpenResult(std::unique_ptr<ParsedFileInformation> information)
{
    ImportFileManager* imports = GetImports();
    for (const NFilePath& path : information->m_resultPaths)
    {
        if (imports != nullptr)
        {
            imports->AddFile(path, 8, NString());
            m_registered = true;
        }
        if (g_open != nullptr)
            g_open(path);
    }
    // Listed at once: runs finished before a crash stay in the pool.
    SaveRegistered();
}

void ParsingListDialogNew::RegisterResults(const std::vector<NFilePath>& paths)
{
    // Registers like OpenResult but does not open the files. Without a manager nothing is entered,
    // and the save below acts only on what was registered earlier.
    if (ImportFileManager* imports = GetImports())
        for (const NFilePath& path : paths)
        {
            imports->AddFile(path, 8, NString());
            m_registered = true;
        }
    SaveRegistered();
}

void ParsingListDialogNew::ImportEnded()
{
    SaveRegistered();
}

void ParsingListDialogNew::SaveRegistered()
{
    if (!m_registered || m_destroying)
        return;
    // Cleared before the save runs, so files registered while it is under way set the flag anew
    // and are not lost. It is cleared even when no save function is installed.
    m_registered = false;
    if (g_save != nullptr)
        g_save();
}

void ParsingListDialogNew::AddFromDialog()
{
    NDynamicArray<NFileType::Type> types;
    types.Add(NFileType::Type(kAllMsData));
    for (int type = kFirstImportType; type <= kLastImportType; ++type)
        types.Add(NFileType::Type(type));
    types.Add(NFileType::Type(kAllFiles));
    QLoadFileDialog dialog(NStr("Open Files"), this, types, 1000);
    if (!dialog.Run())
        return;
    const int chosen = dialog.GetChosenTypeIndex();
    // The dialog returns a position in types, which is mapped back to a file type: position 0 is
    // 49, 1 to 10 are 37 to 46, and 11 is 51. A position outside the list falls back to 49.
    const int fileType = chosen >= 0 && chosen < types.GetCount() ? int(types[chosen]) : kAllMsData;
    (void)AddFilesAndShow(dialog.GetPaths(), fileType);
}

bool ParsingListDialogNew::DoCommand(QMessage& message)
{
    switch (message.number)
    {
    case kAddCommand:
        AddFromDialog();
        return true;
    case kRemoveCommand:
        RemoveFile();
        return true;
    case kStartCommand:
        (void)Start();
        return true;
    case kStopCommand:
        Stop();
        return true;
    default:
        return true;
    }
}

bool ParsingListDialogNew::CanClose()
{
    if (!m_list.IsImporting())
        return true;
    // The window may be hidden or out of sight while an import runs, so it is brought up before
    // the question that refers to it.
    Show();
    Center(true, true, nullptr);
    return AskQuestion(this, QuestionKey::NoKey, NStr("Close"), NStr("Are you sure you want to close?"),
                       NStr("Process is running. You will loose current processed file if you close."),
                       NString(), true, NStr("Yes"), NStr("No"), false, false);
}

void ParsingListDialogNew::CloseWindow()
{
    // The list is emptied first, so that whatever is registered on the way is covered by the save
    // that follows. The table is then reset too, since its records must match the now empty list
    // when the window is shown again.
    m_list.Clear();
    SaveRegistered();
    Hide();
    m_table->ResetContent();
    m_table->Populate();
}

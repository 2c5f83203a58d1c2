/*
 * Keeps one edited contrast mapping, m_mapping, and brings controls, curve, colour strip and
 * MS-Run into line with it. Input from the fields, track bar, lists and handles ends in SetRange,
 * SetBending or SetColours, which store the value, redraw and schedule a preview only when
 * something changed. The preview and the apply button meet in Apply, which remaps the current
 * MS-Run or the sheet's selected ones. In the other direction, notifications reach
 * RefreshFromSheet, which picks an MS-Run and loads its mapping and histogram through
 * SetCurrentMSRun. The percent unit and the handle positions both depend on that histogram's
 * range, so it is loaded before they are computed.
 */
#include "sheets/GrayMappingDialog.h"

#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "command/NCommandManager.h"
#include "display/ConstrastMappingParam.h"
#include "display/ContrastMappingRules.h"
#include "display/GelPane.h"
#include "display/RemapMSRuns.h"
#include "msrun/GalvImage.h"
#include "msrun/Gel.h"
#include "msrun/GelImage.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QApplication.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QDockingManager.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"
#include "ui/QToggleText.h"
#include "ui/QTrackBar.h"
#include "view/NGridPane.h"

#include <cmath>
#include <cstdlib>
#include <utility>

using namespace ContrastMappingRules;

namespace
{
// User-interface thread only.
GrayMappingDialog* s_instance = nullptr;

// The position in this array is the colour table number: the list is filled in this order and its
// selection goes unchanged to SetColours, so "Hot Iron" is table 4. Reordering the names would
// attach them to other tables.
constexpr const char* kTableNames[GrayMappingDialog::kListedTables] = {
    "Gray",           "Gray+Saturation",     "Coomassie Blue",   "Silver Stain",
    "Hot Iron",       "Halvern Color",       "White-Green-Blue", "Yellow-Red-Blue",
    "Red Green Blue", "Cyan Mangeta Yellow", "Spectrum",         "Ramps"};

/// The text read as a real; false when it does not read completely.
bool ParseReal(const NBaseString& text, double& value)
{
    // The caller's value may be overwritten even when the result is false, so it counts only after
    // true.
    const char* s = text.GetText();
    if (s == nullptr)
        return false;
    char* end = nullptr;
    value = std::strtod(s, &end);
    // strtod leaves end at the start when it finds no number, as for an empty field or a lone "-".
    if (end == s)
        return false;
    // Blanks after the number are accepted, so "12 " reads as 12, while "12x" stops at the x and
    // is refused.
    while (*end == ' ' || *end == '\t')
        ++end;
    // strtod also accepts "inf" and "nan"; neither can be turned into a gray value, so only finite
    // numbers pass.
    return *end == '\0' && std::isfinite(value);
}

// Ties the chosen edges of a control to the window; an id that the window does not have is passed
// over.
void Anchor(QBaseWindow& window, int id, bool left, bool top, bool right, bool bottom)
{
    if (QControl* control = window.FindControl(id))
        control->SetAnchors(QControl::Anchors{left, top, right, bottom});
}
} // namespace

// True while WriteFields sets the texts. OnFieldsEdited then returns at once, so a text written by
// the program is not read back as if the user had typed it.
bool GrayMappingDialog::s_writingFields = false;

const NRuntimeInfo GrayMappingDialog::s_runtimeInfo("GrayMappingDialog");

int GrayMappingDialog::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GrayMappingDialog::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GrayMappingDialog::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// Serves both the sheet's and the manager's notifier. Going through Refresh rather than
// RefreshFromSheet means a hidden window does no work.
void GrayMappingDialog::Listener::OnNotify()
{
    if (GetObject() != nullptr)
        m_dialog.Refresh();
}

GrayMappingDialog& GrayMappingDialog::GetInstance()
{
    if (s_instance == nullptr)
        s_instance = new GrayMappingDialog();
    return *s_instance;
}

GrayMappingDialog* GrayMappingDialog::Find()
{
    return s_instance;
}

// Harmless when no window was made. The destructor clears s_instance, so a later GetInstance makes
// a new window instead of returning the deleted one.
void GrayMappingDialog::DestroyInstance()
{
    delete s_instance;
}

namespace
{
/// The window as the commands and undo records reach it, made on first opening.
class ContrastWindow : public ContrastWindowHost
{
public:
    // Only Open may create the dialog. The other methods go through Find, so asking about, closing
    // or refreshing a window that was never opened does not build one.
    bool IsShown() override
    {
        const GrayMappingDialog* dialog = GrayMappingDialog::Find();
        return dialog != nullptr && dialog->IsShown();
    }
    bool Open() override
    {
        GrayMappingDialog::GetInstance().Open();
        return true;
    }
    void Close() override
    {
        if (GrayMappingDialog* dialog = GrayMappingDialog::Find())
            dialog->CloseWindow();
    }
    void Refresh() override
    {
        if (GrayMappingDialog* dialog = GrayMappingDialog::Find())
            dialog->Refresh();
    }
};

ContrastWindow s_host;
} // namespace

void GrayMappingDialog::InstallHost(bool install)
{
    (void)ContrastWindowHost::Install(install ? &s_host : nullptr);
}

// Every control is looked up by id and checked for null before use, here and in the methods, so a
// layout lacking a control still gives a working window.
GrayMappingDialog::GrayMappingDialog()
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false),
      m_minField(GetEditField(kMinFieldId)), m_maxField(GetEditField(kMaxFieldId)),
      m_runList(GetPopUpList(kRunListId)), m_colorsList(GetPopUpList(kColorsListId)),
      m_unitList(GetPopUpList(kUnitListId)), m_invertBox(GetToggleText(kInvertId)),
      m_apply(GetPushText(kApplyId)), m_bending(GetTrackBar(kBendingId))
{
    SetTitle(NStr("Adjust Contrast"));
    if (QStaticText* label = GetStaticText(kContrastLabelId))
        label->SetText(NStr("Contrast"));
    if (QStaticText* label = GetStaticText(kUnitLabelId))
        label->SetText(NStr("Unit"));
    if (m_colorsList != nullptr)
    {
        for (const char* name : kTableNames)
            m_colorsList->InsertItem(NStr(name), -1);
        // Set before the data callback is installed, so no callback of this list can reach the
        // dialog while it is being built.
        m_colorsList->SetSelection(0);
        m_colorsList->SetDataCallback(
            [](void* dialog, QControl* control)
            {
                auto* self = static_cast<GrayMappingDialog*>(dialog);
                // The invert flag comes from m_mapping because the list changes only the table;
                // the invert box does the reverse.
                self->SetColours(static_cast<QPopUpList*>(control)->GetSelection(),
                                 self->m_mapping.invert);
            },
            this);
    }
    if (m_invertBox != nullptr)
    {
        m_invertBox->SetChecked(false);
        m_invertBox->SetDataCallback(
            [](void* dialog, QControl* control)
            {
                auto* self = static_cast<GrayMappingDialog*>(dialog);
                // A table outside the list stays while only the invert box changes.
                self->SetColours(self->m_mapping.colorTable,
                                 static_cast<QToggleText*>(control)->IsChecked());
            },
            this);
    }
    if (m_unitList != nullptr)
    {
        m_unitList->InsertItem(NStr("Intensity"), -1);
        m_unitList->InsertItem(NStr("%"), -1);
        // The items were inserted in the order of kIntensity (0) and kPercent (1), so m_unit is
        // also the list index; its initial value selects "%".
        m_unitList->SetSelection(m_unit);
        m_unitList->SetDataCallback(
            [](void* dialog, QControl* control)
            {
                static_cast<GrayMappingDialog*>(dialog)->SetUnit(
                    static_cast<QPopUpList*>(control)->GetSelection());
            },
            this);
    }
    if (m_bending != nullptr)
    {
        m_bending->SetRange(kTrackMin, kTrackMax);
        m_bending->SetPosition(0);
        m_bending->SetDataCallback(
            [](void* dialog, QControl* control)
            { static_cast<GrayMappingDialog*>(dialog)->OnTrackBar(control->GetValue()); },
            this);
    }
    if (m_runList != nullptr)
        m_runList->SetDataCallback(
            [](void* dialog, QControl* control)
            {
                auto* self = static_cast<GrayMappingDialog*>(dialog);
                const int index = static_cast<QPopUpList*>(control)->GetSelection();
                // List entries and m_gels run in parallel, so the index picks the MS-Run directly.
                // No selection gives null, which makes SetCurrentMSRun clear the display.
                self->SetCurrentMSRun(
                    index >= 0 && index < self->m_gels.GetCount() ? self->m_gels[index] : nullptr);
            },
            this);
    if (m_apply != nullptr)
        m_apply->SetDataCallback([](void* dialog, QControl*)
                                 { static_cast<GrayMappingDialog*>(dialog)->Apply(true); },
                                 this);
    // A typed limit applies as it is typed (the preview follows half a second later), and
    // again when the field is left (its action) or confirmed with Enter.
    for (QEditField* field : {m_minField, m_maxField})
        if (field != nullptr)
        {
            field->SetDataCallback([](void* dialog, QControl*)
                                   { static_cast<GrayMappingDialog*>(dialog)->ApplyFields(); },
                                   this);
            field->SetDelayedCallback(
                [](QControlsSupervisor* supervisor, QControl*)
                {
                    // These callbacks receive the supervisor as a typed pointer rather than the
                    // void pointer given at registration, so the cast is checked.
                    if (auto* self = dynamic_cast<GrayMappingDialog*>(supervisor))
                        self->ApplyFields();
                },
                0.0);
            field->SetEndOfEditCallback(
                [](QControlsSupervisor* supervisor, QEditField*)
                {
                    if (auto* self = dynamic_cast<GrayMappingDialog*>(supervisor))
                        self->ApplyFields();
                });
        }
    Anchor(*this, kRunListId, true, true, true, false);
    Anchor(*this, kMinFieldId, false, false, false, true);
    Anchor(*this, kMaxFieldId, false, false, true, true);
    Anchor(*this, kRootViewId, true, true, true, true);
    for (const int id : {kColorsListId, kColorsLabelId, kUnitListId, kUnitLabelId, kStripId})
        Anchor(*this, id, true, false, false, true);
    Anchor(*this, kInvertId, false, false, false, true);
    Anchor(*this, kApplyId, false, false, true, true);
    // The track bar and its label follow the bottom with the fields below them: kept at the
    // top, they would lie under the histogram as it grows.
    Anchor(*this, kBendingId, true, false, true, true);
    Anchor(*this, kContrastLabelId, true, false, false, true);
    // Sized once the controls follow the window: the resource's layout is wider than 210 pixels
    // here, and anchored controls left where the resource put them would lie outside it.
    SetSize(QPoint(210, 300));
    // Both views get the dialog as the editor whose mapping and histogram they show, so they must
    // not outlive it; the destructor deletes them.
    if (FindControl(kStripId) != nullptr)
        m_strip = new ColorListView(*this, QResource(kStripId), *this);
    if (FindControl(kRootViewId) != nullptr)
        m_root = new GrayMappingRootView(*this, QResource(kRootViewId), *this);
    // This listener stays for the dialog's whole life, unlike the sheet listener, which is
    // replaced at every refresh because it belongs to one sheet.
    if (SheetsManager* manager = GetSheetsManager())
        m_managerListener =
            std::make_unique<Listener>(*this, &manager->GetSheetsGrid().GetNotifier());
}

// Scheduled previews hold a bare pointer to this dialog, so they are removed first. The listeners
// go next, so that no notification can start a refresh while the views are being deleted.
GrayMappingDialog::~GrayMappingDialog()
{
    QDelayedCallbackManager::Get().RemoveAll(this);
    m_sheetListener.reset();
    m_managerListener.reset();
    delete std::exchange(m_root, nullptr);
    delete std::exchange(m_strip, nullptr);
    if (s_instance == this)
        s_instance = nullptr;
}

// Rebuilds the MS-Run list from the current sheet and chooses which run to show: the present one
// if still listed, else the first selected one in list order, else the first. With no sheet or no
// runs the choice is null and the display is cleared.
void GrayMappingDialog::RefreshFromSheet()
{
    (void)m_gels.SetCount(0);
    if (m_runList != nullptr)
        m_runList->Clear();
    m_sheetListener.reset();
    Gel* choice = nullptr;
    if (Sheet* sheet = GetCurrentSheet())
    {
        m_sheetListener =
            std::make_unique<Listener>(*this, &sheet->GetNotifier(Sheet::kPanesChannel));
        sheet->GetAllGels(m_gels);
        if (m_gels.GetCount() > 0)
        {
            for (int i = 0; i < m_gels.GetCount(); ++i)
                if (m_runList != nullptr)
                    m_runList->InsertItem(m_gels[i]->GetName(), -1);
            // m_current is not owned and its run may have left the sheet, so it is only compared
            // as a pointer until it is found among the listed runs.
            if (m_gels.IndexOf(m_current) >= 0)
                choice = m_current;
            if (choice == nullptr)
            {
                NDynamicArray<Gel*> selected;
                sheet->GetSelectedGels(selected);
                for (int i = 0; i < m_gels.GetCount() && choice == nullptr; ++i)
                    if (selected.IndexOf(m_gels[i]) >= 0)
                        choice = m_gels[i];
            }
            if (choice == nullptr)
                choice = m_gels[0];
            if (m_runList != nullptr)
                m_runList->SetSelection(m_gels.IndexOf(choice));
        }
    }
    // Nothing was shown and there is nothing to show.
    if (choice == nullptr && m_current == nullptr)
        return;
    // When the same run still has the edited mapping and the histogram covers its range, the work
    // stops here. Going on would read the image again and rewrite the fields, perhaps while the
    // user is typing in them.
    if (choice != nullptr && choice == m_current)
    {
        const MappingImageToPixmap* mapping = choice->GetContrastMapping();
        const GelImageInfo* info = choice->GetImageSize();
        if (mapping != nullptr && mapping->IsEqual(m_mapping) && info != nullptr &&
            m_histogram.GetFirst() == info->minimum && m_histogram.GetLast() == info->maximum)
            return;
    }
    SetCurrentMSRun(choice);
}

// Loads the run's mapping and histogram first and then passes the values through the setters to
// update the controls. Null stands for no run and resets both to empty ranges.
void GrayMappingDialog::SetCurrentMSRun(Gel* gel)
{
    m_current = gel;
    if (m_runList != nullptr && gel != nullptr && m_gels.IndexOf(gel) >= 0)
        m_runList->SetSelection(m_gels.IndexOf(gel));
    if (gel != nullptr)
    {
        // A run without a mapping is shown with the one already being edited.
        if (const MappingImageToPixmap* mapping = gel->GetContrastMapping())
            m_mapping.Assign(*mapping);
        const GelPane* pane = gel->GetPanes().GetCount() > 0 ? gel->GetPanes()[0] : nullptr;
        const GalvImage* image = pane != nullptr ? pane->GetDisplayImage() : nullptr;
        const GelImageInfo* info = gel->GetImageSize();
        if (image != nullptr && info != nullptr)
        {
            m_histogram.SetRange(info->minimum, info->maximum);
            image->AccumulateHistogram(m_histogram, QRect(0, 0, -1, -1));
            // Percent texts and handle positions are computed over the histogram's first and last
            // values, so the ends left here also set their scale.
            if (gel->GetId().GetKind() != 1)
                m_histogram.TrimEmptyEnds();
        }
    }
    else
    {
        m_mapping = MappingImageToPixmap(0, 0);
        m_histogram.SetRange(0, 0);
    }
    // The setters receive values that m_mapping already holds, so they update the controls without
    // scheduling a preview: merely choosing a run does not remap it. Only a bending that
    // ValidBending alters counts as a change.
    const MappingImageToPixmap shown = m_mapping;
    SetBending(shown.bending);
    SetRange(shown.minGray, shown.maxGray, true, true);
    SetColours(shown.colorTable, shown.invert);
    if (m_root != nullptr)
    {
        m_root->GetHistogram().SetRange(m_histogram.GetFirst(), m_histogram.GetLast());
        m_root->InvalidateRect(m_root->GetLocalBounds());
    }
}

// The flags keep a change from being written back to its source: typed limits come with
// writeFields false, so the text under the cursor stays, and dragged ones with moveHandles false.
void GrayMappingDialog::SetRange(std::int32_t minGray, std::int32_t maxGray, bool writeFields,
                                 bool moveHandles)
{
    // Compared before the assignments below, since afterwards the old limits are gone. Equal
    // limits still refresh fields and views but schedule nothing.
    const bool changed = m_mapping.minGray != minGray || m_mapping.maxGray != maxGray;
    m_mapping.minGray = minGray;
    m_mapping.maxGray = maxGray;
    if (writeFields)
        WriteFields();
    UpdateViews(moveHandles);
    if (changed)
        SchedulePreview();
}

// Percent is relative to the histogram's range, and only there does isMax matter. Intensity needs
// the current run to convert the stored value; without a run the stored number itself is shown.
NString GrayMappingDialog::FieldText(std::int32_t value, bool isMax) const
{
    const std::int32_t first = m_histogram.GetFirst();
    const std::int32_t last = m_histogram.GetLast();
    if (m_unit == kPercent)
        return PercentText(value, first, last, isMax);
    if (m_current != nullptr)
        return NString(NNumberStr(double(m_current->GetIntensity(value)), 6, 3));
    return NString(NNumberStr(value, 0));
}

void GrayMappingDialog::WriteFields()
{
    s_writingFields = true;
    if (m_minField != nullptr)
        m_minField->SetText(FieldText(m_mapping.minGray, false));
    if (m_maxField != nullptr)
        m_maxField->SetText(FieldText(m_mapping.maxGray, true));
    s_writingFields = false;
}

void GrayMappingDialog::ApplyFields()
{
    if (m_minField == nullptr || m_maxField == nullptr)
        return;
    NString minText;
    NString maxText;
    m_minField->GetText(minText);
    m_maxField->GetText(maxText);
    OnFieldsEdited(minText, maxText);
}

// Turns both texts into stored gray values and sets them together. If either does not parse, as
// while a number is half typed, the mapping stays as it was.
void GrayMappingDialog::OnFieldsEdited(const NBaseString& minText, const NBaseString& maxText)
{
    if (s_writingFields)
        return;
    double p = 0.0;
    double q = 0.0;
    if (!ParseReal(minText, p) || !ParseReal(maxText, q))
        return;
    std::int32_t minGray = 0;
    std::int32_t maxGray = 0;
    if (m_unit == kIntensity)
    {
        if (m_current == nullptr)
            return;
        // The inverse direction of FieldText: the typed intensity becomes a stored value, rounded
        // to the nearest integer. Without a run there is no conversion, hence the return above.
        minGray = std::int32_t(std::lround(m_current->GetStoredValue(float(p))));
        maxGray = std::int32_t(std::lround(m_current->GetStoredValue(float(q))));
    }
    else
    {
        const std::int32_t first = m_histogram.GetFirst();
        const std::int32_t last = m_histogram.GetLast();
        // An empty or single-valued histogram gives percentages nothing to refer to, so the limits
        // become the full 16-bit range, 0 to 65535, whatever was typed.
        if (last <= first)
        {
            minGray = 0;
            maxGray = 65535;
        }
        else
        {
            minGray = ValueOfPercent(p, first, last);
            maxGray = ValueOfPercent(q, first, last);
        }
    }
    SetRange(minGray, maxGray, false, true);
}

void GrayMappingDialog::SetUnit(int unit)
{
    if (unit != kIntensity && unit != kPercent)
        return;
    m_unit = unit;
    // The limits are unchanged, so this only rewrites the fields in the new unit and schedules no
    // preview.
    SetRange(m_mapping.minGray, m_mapping.maxGray, true, true);
}

void GrayMappingDialog::OnTrackBar(int b)
{
    const double bending = BendingOfTrackBar(b);
    // Differences up to 0.001 are ignored, so a track bar position that merely repeats the stored
    // bending does not count as a move: 0.5005 against a stored 0.5 does nothing.
    if (std::abs(bending - m_mapping.bending) <= 0.001)
        return;
    SetBending(bending);
    if (s_writingFields || m_minField == nullptr || m_maxField == nullptr)
    {
        UpdateViews(true);
        return;
    }
    NString minText;
    NString maxText;
    m_minField->GetText(minText);
    m_maxField->GetText(maxText);
    double p = 0.0;
    double q = 0.0;
    // The limits are taken again from the fields, and SetRange then moves the handles. Texts that
    // do not parse leave the limits alone and only the views are updated. The preview was already
    // scheduled by SetBending.
    if (ParseReal(minText, p) && ParseReal(maxText, q))
        OnFieldsEdited(minText, maxText);
    else
        UpdateViews(true);
}

// Limits the value first, so the track bar and the mapping agree. The bar is moved only when its
// position differs, and an unchanged bending causes neither redraw nor preview.
void GrayMappingDialog::SetBending(double bending)
{
    bending = ConstrastMappingParam::ValidBending(float(bending));
    const int position = TrackBarOfBending(bending);
    if (m_bending != nullptr && m_bending->GetPosition() != position)
        m_bending->SetPosition(position);
    if (float(bending) != m_mapping.bending)
    {
        m_mapping.bending = float(bending);
        UpdateViews(false);
        SchedulePreview();
    }
}

void GrayMappingDialog::SetColours(int table, bool invert)
{
    // The valid list indices are 0 to 11. A number outside them passes only if it is already the
    // current table, which lets the invert flag change alone; any other, such as -1 for no
    // selection, is ignored.
    if (table < 0 || table >= kListedTables)
    {
        // A table the list does not offer (a script's) stays shown as it is.
        if (table != m_mapping.colorTable)
            return;
    }
    else
    {
        if (m_colorsList != nullptr && m_colorsList->GetSelection() != table)
            m_colorsList->SetSelection(table);
        if (m_invertBox != nullptr && m_invertBox->IsChecked() != invert)
            m_invertBox->SetChecked(invert);
    }
    if (table == m_mapping.colorTable && invert == m_mapping.invert)
        return;
    m_mapping.colorTable = table;
    m_mapping.invert = invert;
    UpdateViews(false);
    SchedulePreview();
}

// The handles are already where the user dragged them, so only the fields follow.
void GrayMappingDialog::OnHandlesDragged(std::int32_t minGray, std::int32_t maxGray)
{
    SetRange(minGray, maxGray, true, false);
}

// Recomputes the curve after each change of the mapping and redraws both views. The handles are
// placed only on request, from the limits' position within the histogram's range.
void GrayMappingDialog::UpdateViews(bool moveHandles)
{
    if (m_root != nullptr)
    {
        if (moveHandles)
        {
            double f1 = 0.0;
            double f2 = 0.0;
            HandleFractions(m_mapping.minGray, m_mapping.maxGray, m_histogram.GetFirst(),
                            m_histogram.GetLast(), f1, f2);
            m_root->GetRange().SetFractions(f1, f2);
        }
        m_root->GetHistogram().RecomputeCurve();
    }
    RedrawViews();
}

void GrayMappingDialog::RedrawViews()
{
    if (m_root != nullptr)
        m_root->RedrawNow();
    if (m_strip != nullptr)
        m_strip->RedrawNow();
}

void GrayMappingDialog::SchedulePreview()
{
    // The dialog is passed as the callback's context, and the same pointer lets RemoveAll cancel
    // the preview on closing and destruction.
    QDelayedCallbackManager::Get().Schedule(kPreviewDelay, RunPreview, this);
}

void GrayMappingDialog::RunPreview(void* dialog)
{
    static_cast<GrayMappingDialog*>(dialog)->Apply(false);
}

// With toSelection the mapping goes to every selected MS-Run of the current sheet, which need not
// include the one shown; otherwise to the current run alone. No runs means no command is run.
void GrayMappingDialog::Apply(bool toSelection)
{
    NDynamicArray<Gel*> gels;
    if (toSelection)
    {
        if (Sheet* sheet = GetCurrentSheet())
            sheet->GetSelectedGels(gels);
    }
    else if (m_current != nullptr)
    {
        (void)gels.Add(m_current);
    }
    if (gels.GetCount() == 0)
        return;
    // The levels are built from the final settings just before use, since the setters change the
    // mapping's fields without rebuilding them.
    m_mapping.BuildLevels();
    RemapMSRuns(gels, m_mapping, NCommandManager::Instance().FindCommand(kContrastCommand));
}

void GrayMappingDialog::Show()
{
    // Docks only when no pane holds the window, so showing it twice does not dock it twice.
    if (QDockingManager::PaneOf(*this) == nullptr)
        QDockingManager::GetDockingManager().DockWindow(*this, false, false);
    QWindow::Show();
}

void GrayMappingDialog::Hide()
{
    QWindow::Hide();
    if (QDockingManager::PaneOf(*this) != nullptr)
        QDockingManager::GetDockingManager().UndockWindow(*this);
}

int GrayMappingDialog::GetDockingKind() const
{
    return kDockingKind;
}

// Drops the pointers to MS-Runs, which may be deleted while the window is hidden. With m_current
// null, the next Open chooses a run afresh and loads it.
void GrayMappingDialog::CloseWindow()
{
    (void)m_gels.SetCount(0);
    if (m_runList != nullptr)
        m_runList->Clear();
    m_current = nullptr;
    m_sheetListener.reset();
    QDelayedCallbackManager::Get().RemoveAll(this);
    Hide();
}

bool GrayMappingDialog::IsShown() const
{
    return IsVisible();
}

void GrayMappingDialog::Open()
{
    // Called directly because Refresh does nothing while the window is still hidden; the contents
    // are thus ready before it appears.
    RefreshFromSheet();
    Show();
}

void GrayMappingDialog::Refresh()
{
    if (IsVisible())
        RefreshFromSheet();
}

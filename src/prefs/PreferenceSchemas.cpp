/*
 * Declares the layout of the preference groups: item names, defaults and ranges, plus how lists
 * nest. Each constructor adds its items in a fixed order, and code that fills or reads a list
 * addresses them by that position. Groups used on their own are reached through a shared Instance,
 * while parts nested in other schemas are handed over as Create functions. The category schemas
 * also build the matching data object from an entry through CreateData. Reordering items therefore
 * changes the meaning of indexes elsewhere, even though the names stay the same.
 */
#include "prefs/PreferenceSchemas.h"

#include "base/QColor.h"
#include "command/BaseWindowParam.h"
#include "prefs/CategoryData.h"
#include "prefs/GelCategoryData.h"

#include <algorithm>
#include <new>

namespace
{
// Label, Type and Is Persistent of the base schema take positions 0 to 2, so the "Value" item
// added by CategoryValueParam stands at 3.
constexpr int kValueItem = 3;

/// Marks the item optional and answers it.
template <class T> T* Optional(T* item)
{
    item->SetOptional(true);
    return item;
}

std::uint8_t ColorByte(const NParameter& p)
{
    // Clamping before the narrowing matters: 300 becomes 255 and -5 becomes 0, whereas a bare cast
    // would turn 300 into 44.
    return std::uint8_t(std::clamp(p.GetInt(), 0, 255));
}
} // namespace

// The numbers after a name are the default, the minimum and the maximum. The order must match the
// item constants in NUserPreferences.cpp. These defaults are also what a reset puts into the
// members, so changing one here changes the reset state. Switches are integers from 0 to 1.
NUserParam::NUserParam()
{
    SetName(NStr("User Preferences"));
    AddInt(NStr("Default Spot Shape"), 3, -1, kSchemaIntMax);
    Optional(AddString(NStr("Default Spot Value Type"), NStr("Intensity"), true));
    Optional(AddInt(NStr("DisplayedUnit"), 0, 0, kSchemaIntMax));
    Optional(AddInt(NStr("Dual Color"), 1, 1, kSchemaIntMax));
    Optional(AddInt(NStr("Selection Outliner"), 1, 0, 1));
    Optional(AddInt(NStr("CheckUpdateAtStartup"), 1, 0, 1));
    Optional(AddInt(NStr("Default Spot Visibility"), 1, 0, 1));
}

// The definition is built at the first call and shared from then on; it is const, and callers take
// their own lists from it with NewList. The same pattern serves the other Instance methods.
const NUserParam& NUserParam::Instance()
{
    static const NUserParam instance;
    return instance;
}

LastOpenWorkspaceParam::LastOpenWorkspaceParam()
{
    SetName(NStr("Last workspace"));
    AddString(NStr("Workspace"), NString::Empty(), true);
}

const LastOpenWorkspaceParam& LastOpenWorkspaceParam::Instance()
{
    static const LastOpenWorkspaceParam instance;
    return instance;
}

// Folder is item 0 and FileType item 1. The default of 49 equals kAbsentFolderFileType and differs
// from the 51 that a reset sets, so a list left at its defaults can be told from a reset.
LastOpenFolderParam::LastOpenFolderParam()
{
    SetName(NStr("Last open folder"));
    SetOptional(true);
    AddString(NStr("Folder"), NString::Empty(), true);
    Optional(AddInt(NStr("FileType"), 49, 0, 53));
}

const LastOpenFolderParam& LastOpenFolderParam::Instance()
{
    static const LastOpenFolderParam instance;
    return instance;
}

NAnnotationPreferenceParam::NAnnotationPreferenceParam()
{
    SetName(NStr("Annotation"));
    AddString(NStr("LinkFolder"), NString::Empty(), true);
}

const NAnnotationPreferenceParam& NAnnotationPreferenceParam::Instance()
{
    static const NAnnotationPreferenceParam instance;
    return instance;
}

// The default of 1 agrees with what NUserPreferences::Read assumes when the group is absent;
// change both together.
NQuantificationAreaParam::NQuantificationAreaParam()
{
    SetName(NStr("Quantification"));
    AddInt(NStr("AreaInMm"), 1, 0, 1);
}

const NQuantificationAreaParam& NQuantificationAreaParam::Instance()
{
    static const NQuantificationAreaParam instance;
    return instance;
}

// A three-string group, addressed in the order server, user, password.
NDatabasePreferenceParam::NDatabasePreferenceParam()
{
    SetName(NStr("Database"));
    AddString(NStr("Server Name"), NString::Empty(), true);
    AddString(NStr("User Name"), NString::Empty(), true);
    AddString(NStr("Password"), NString::Empty(), true);
}

const NDatabasePreferenceParam& NDatabasePreferenceParam::Instance()
{
    static const NDatabasePreferenceParam instance;
    return instance;
}

// Sets no name of its own, because the owner supplies one through AddNamedDef: "Color" in a
// category, "Activated Spot" and the like among the display colours. GetColorFromParameters and
// SetColorParameters rely on the order red, green, blue.
ColorParam::ColorParam()
{
    AddInt(NStr("Red"), 0, 0, 255);
    AddInt(NStr("Green"), 0, 0, 255);
    AddInt(NStr("Blue"), 0, 0, 255);
}

// Passed as a function to the schemas that contain a colour, so each place gets a definition of
// its own, owned through the returned pointer.
std::unique_ptr<NParameter::Def> ColorParam::Create()
{
    return std::make_unique<ColorParam>();
}

// The result is true in every case; a channel outside 0 to 255 is clamped rather than refused.
bool GetColorFromParameters(NParameter& list, QColor& out)
{
    out = QColor(ColorByte(*list.GetAt(0)), ColorByte(*list.GetAt(1)), ColorByte(*list.GetAt(2)));
    return true;
}

void SetColorParameters(const QColor& color, NParameter& list)
{
    list.GetAt(0)->SetInt(color.red);
    list.GetAt(1)->SetInt(color.green);
    list.GetAt(2)->SetInt(color.blue);
}

// The names stand in the order of NUserPreferences::kDisplayColorEntries, so "Activated Spot"
// belongs to entry 2 and "PlotReport Background" to entry 64. Swapping two names would swap the
// colours of files already written.
DisplayColorsParam::DisplayColorsParam()
{
    SetName(NStr("Display Colors"));
    SetOptional(true);
    for (const char* name : {"Activated Spot", "Disabled Spot", "Selected Spot", "Overlapped Spot",
                             "Pairs Vector", "PlotReport Background"})
        AddNamedDef(NStr(name), ColorParam::Create);
}

const DisplayColorsParam& DisplayColorsParam::Instance()
{
    static const DisplayColorsParam instance;
    return instance;
}

// The items common to the category schemas. The derived ones append theirs after these three, so
// an item added here would shift every later position, including kValueItem.
CategoryBaseParam::CategoryBaseParam()
{
    SetName(NStr("Category"));
    AddString(NStr("Label"), NString::Empty(), false);
    AddInt(NStr("Type"), 0, 0, 4);
    Optional(AddInt(NStr("Is Persistent"), 0, 0, 1));
}

const CategoryBaseParam& CategoryBaseParam::Instance()
{
    static const CategoryBaseParam instance;
    return instance;
}

std::unique_ptr<NParameter::Def> CategoryBaseParam::Create()
{
    return std::make_unique<CategoryBaseParam>();
}

// Fills only the base fields. Schemas with more items override this to create their own type of
// data, which lets the code reading a list work without knowing the type.
std::unique_ptr<CategoryDataBase> CategoryBaseParam::CreateData(NParameter& entry) const
{
    auto data = std::make_unique<CategoryDataBase>();
    data->ReadBase(entry);
    return data;
}

// Follows the three base items, which puts Color at 3, the two switches at 4 and 5, and the engine
// at 6.
CategoryParam::CategoryParam()
{
    AddNamedDef(NStr("Color"), ColorParam::Create);
    AddInt(NStr("Is Hidden by Default"), 0, 0, 1);
    AddInt(NStr("Is Unique"), 0, 0, 1);
    AddString(NStr("External Engine"), NString::Empty(), true);
}

const CategoryParam& CategoryParam::Instance()
{
    static const CategoryParam instance;
    return instance;
}

std::unique_ptr<NParameter::Def> CategoryParam::Create()
{
    return std::make_unique<CategoryParam>();
}

// Calls Read rather than ReadBase, so that the items beyond the common three are taken as well.
std::unique_ptr<CategoryDataBase> CategoryParam::CreateData(NParameter& entry) const
{
    auto data = std::make_unique<CategoryData>();
    data->Read(entry);
    return data;
}

CategoryValueParam::CategoryValueParam()
{
    AddString(NStr("Value"), NString::Empty(), true);
}

const CategoryValueParam& CategoryValueParam::Instance()
{
    static const CategoryValueParam instance;
    return instance;
}

// Gives an empty pointer when memory for the object itself cannot be had, where the other
// factories let make_unique throw.
std::unique_ptr<NParameter::Def> CategoryValueParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) CategoryValueParam());
}

// The base fields come from ReadBase and the text from the item behind them, so the entry must
// have been made by this schema.
std::unique_ptr<CategoryDataBase> CategoryValueParam::CreateData(NParameter& entry) const
{
    auto data = std::make_unique<CategoryDataValue>();
    data->ReadBase(entry);
    data->SetValue(entry.GetAt(kValueItem)->GetString());
    return data;
}

// The name becomes the element of the whole list, and the factory decides what one entry looks
// like. The entries hang under item 0 of the list, which is why WriteCategories adds them through
// GetAt(0).
CategoriesBaseParam::CategoriesBaseParam(const char* name, Factory category)
{
    SetName(NStr(name));
    AddValuesDef(category);
}

CategoriesParam::CategoriesParam() : CategoriesBaseParam("Categories", CategoryParam::Create) {}

const CategoriesParam& CategoriesParam::Instance()
{
    static const CategoriesParam instance;
    return instance;
}

// Entries have the base items alone, so a gel category stores no colour, visibility, uniqueness or
// engine, unlike an entry of CategoriesParam.
GelCategoriesParam::GelCategoriesParam()
    : CategoriesBaseParam("Gel Categories", CategoryBaseParam::Create)
{
}

const GelCategoriesParam& GelCategoriesParam::Instance()
{
    static const GelCategoriesParam instance;
    return instance;
}

// The items up to EndImportMessage are required, while the menu and display items after them are
// optional. New items belong at the end, so that the positions of the existing ones hold.
LCMSPreferencesParam::LCMSPreferencesParam()
{
    SetName(NStr("LCMS Preferences"));
    AddString(NStr("MSParserInputFilePath"), NString::Empty(), true);
    AddString(NStr("MSParserOutputFilePath"), NString::Empty(), true);
    AddInt(NStr("MSParserFileType"), 0, 0, kSchemaIntMax);
    AddInt(NStr("MSParserPrecision"), 0, 0, 1);
    AddFloat(NStr("MSParserRelativePrecision"), 0.05, 0.0f, kSchemaFloatMax);
    AddFloat(NStr("MSParserAbsolutPrecision"), 0.05, 0.0f, kSchemaFloatMax);
    AddString(NStr("MSMSParserInputFilePath"), NString::Empty(), true);
    AddString(NStr("MSMSParserOutputFilePath"), NString::Empty(), true);
    AddInt(NStr("MSMSParserFileType"), 0, 0, kSchemaIntMax);
    AddFloat(NStr("MSMSParserMassStep"), 0.05, 0.0f, kSchemaFloatMax);
    AddInt(NStr("AxisInverted"), 0, 0, 1);
    AddInt(NStr("EndImportMessage"), 1, 0, 1);
    Optional(AddInt(NStr("MenusAlwaysShow"), 0, 0, 1));
    Optional(AddInt(NStr("MenusShowAfterDelay"), 1, 0, 1));
    Optional(AddInt(NStr("MenusLargeIcons"), 0, 0, 1));
    Optional(AddFloat(NStr("MSDisplayMassStep"), 0.05, 0.0f, kSchemaFloatMax));
    Optional(AddInt(NStr("MSUseDisplayMassStep"), 1, 0, 1));
}

const LCMSPreferencesParam& LCMSPreferencesParam::Instance()
{
    static const LCMSPreferencesParam instance;
    return instance;
}

// Four levels nest here: the group holds reports, a report holds column sets, and a set holds
// single columns. The group and its list are both optional, so a user without saved reports needs
// neither.
ReportsParam::ReportsParam()
{
    SetName(NStr("Reports"));
    SetOptional(true);
    Optional(AddValuesDef(ReportParam::Create));
}

const ReportsParam& ReportsParam::Instance()
{
    static const ReportsParam instance;
    return instance;
}

// Name is item 0 and the list of column sets item 1.
ReportsParam::ReportParam::ReportParam()
{
    SetName(NStr("Report"));
    AddString(NStr("Name"), NString::Empty(), true);
    AddValuesDef(ColumnsParam::Create);
}

std::unique_ptr<NParameter::Def> ReportsParam::ReportParam::Create()
{
    return std::make_unique<ReportParam>();
}

// Repeats the pattern of a report one level down: a name first, then any number of columns.
ReportsParam::ColumnsParam::ColumnsParam()
{
    SetName(NStr("Columns"));
    AddString(NStr("Name"), NString::Empty(), true);
    AddValuesDef(ColumnParam::Create);
}

std::unique_ptr<NParameter::Def> ReportsParam::ColumnsParam::Create()
{
    return std::make_unique<ColumnsParam>();
}

// Also used by ReportScriptParam, so a change here alters both the stored reports and the script
// form. Id is the one optional item; Tag, Label and Visible are expected.
ReportsParam::ColumnParam::ColumnParam()
{
    SetName(NStr("Column"));
    AddString(NStr("Tag"), NString::Empty(), true);
    AddString(NStr("Label"), NString::Empty(), true);
    AddInt(NStr("Visible"), 0, 0, 1);
    Optional(AddString(NStr("Id"), NString::Empty(), true));
}

std::unique_ptr<NParameter::Def> ReportsParam::ColumnParam::Create()
{
    return std::make_unique<ColumnParam>();
}

// Three levels nest: the group holds one entry per type, and that entry holds its statistics. As
// with the reports, both the group and its list may be missing.
StatisticsManagerParam::StatisticsManagerParam()
{
    SetName(NStr("Statistics"));
    SetOptional(true);
    Optional(AddValuesDef(StatisticsForTypeParam::Create));
}

const StatisticsManagerParam& StatisticsManagerParam::Instance()
{
    static const StatisticsManagerParam instance;
    return instance;
}

// The name in item 0 tells the entries apart, and the statistics follow in item 1.
StatisticsForTypeParam::StatisticsForTypeParam()
{
    SetName(NStr("Statistics For Type"));
    AddString(NStr("Name"), NString::Empty(), true);
    AddValuesDef(StatisticParam::Create);
}

std::unique_ptr<NParameter::Def> StatisticsForTypeParam::Create()
{
    return std::make_unique<StatisticsForTypeParam>();
}

// Percentages run from 0 to 100 and start at 100, and Location and Dispersion are choices from 0
// to 2. The ratio and the two class names are optional. StatisticsPreferencesScriptParam embeds
// the same definition, so these ranges hold for scripts too.
StatisticParam::StatisticParam()
{
    SetName(NStr("Statistic"));
    AddString(NStr("Name"), NString::Empty(), true);
    AddInt(NStr("Location"), 0, 0, 2);
    AddInt(NStr("Location Percentage"), 100, 0, 100);
    AddInt(NStr("Dispersion"), 0, 0, 2);
    AddInt(NStr("Dispersion Percentage"), 100, 0, 100);
    Optional(AddInt(NStr("Ratio Percentage"), 100, 0, 100));
    Optional(AddString(NStr("Class 1"), NString::Empty(), true));
    Optional(AddString(NStr("Class 2"), NString::Empty(), true));
}

std::unique_ptr<NParameter::Def> StatisticParam::Create()
{
    return std::make_unique<StatisticParam>();
}

// The subdivisions start at 10 with a lower bound of 1, so zero lies outside the allowed range in
// either direction.
GridParam::GridParam()
{
    SetName(NStr("Grid"));
    AddInt(NStr("Grid Type"), 0, 0, 1);
    AddInt(NStr("Grid Units"), 0, 0, kSchemaIntMax);
    AddInt(NStr("Horizontal Subdivisions"), 10, 1, kSchemaIntMax);
    AddInt(NStr("Vertical Subdivisions"), 10, 1, kSchemaIntMax);
}

const GridParam& GridParam::Instance()
{
    static const GridParam instance;
    return instance;
}

// The last default ends in a question mark, so text appended to it becomes the query part of the
// address. A replacement value has to keep that form.
NURLParam::NURLParam()
{
    SetName(NStr("URL"));
    AddString(NStr("VarnetURL"), NStr("https://world-2dpage.expasy.org/"), false);
    AddString(NStr("GalvoraHomeURL"), NStr("https://www.spexia.org/"), false);
    AddString(NStr("DefaultAcEngineURL"), NStr("https://www.spexia.org/compound?"), false);
}

const NURLParam& NURLParam::Instance()
{
    static const NURLParam instance;
    return instance;
}

NQuantificationParam::NQuantificationParam()
{
    SetName(NStr("Quantification"));
    Optional(AddFloat(NStr("Percent Height For Peaks Quantification"), 0.75, 0.0f, 1.0f));
}

const NQuantificationParam& NQuantificationParam::Instance()
{
    static const NQuantificationParam instance;
    return instance;
}

// The address is one string whose lines are separated by newline characters, so whatever shows it
// must handle several lines.
NSupportInformationParam::NSupportInformationParam()
{
    SetName(NStr("Support Information"));
    Optional(AddString(NStr("Email"), NStr("support@spexia.org"), false));
    AddString(NStr("Address"), NStr("Spexia Support\nProteomics Software Group\nGeneva"), false);
}

const NSupportInformationParam& NSupportInformationParam::Instance()
{
    static const NSupportInformationParam instance;
    return instance;
}

// Item 0 is the script's window part, and the columns follow as a list of any length.
ReportScriptParam::ReportScriptParam()
{
    AddDef(BaseWindowParam::CreateScript);
    AddValuesDef(ReportsParam::ColumnParam::Create);
}

const ReportScriptParam& ReportScriptParam::Instance()
{
    static const ReportScriptParam instance;
    return instance;
}

// Uses AddDef for the statistic where ReportScriptParam uses AddValuesDef, so a script carries
// exactly one statistic, at item 1 behind the window part.
StatisticsPreferencesScriptParam::StatisticsPreferencesScriptParam()
{
    AddDef(BaseWindowParam::CreateScript);
    AddDef(StatisticParam::Create);
}

const StatisticsPreferencesScriptParam& StatisticsPreferencesScriptParam::Instance()
{
    static const StatisticsPreferencesScriptParam instance;
    return instance;
}

#pragma once

#include "command/NParameterList.h"

#include <memory>

class CategoryDataBase;
struct QColor;

// The schemas of the preference files: one shared definition per list, built on first use.
// Element names are the keys with blanks and ':' written as '_'.

/// Integer maximum of the schemas.
constexpr int kSchemaIntMax = 2147483647;
/// Real maximum of the schemas: the largest single-precision value.
constexpr float kSchemaFloatMax = 3.40282347e+38f;

/// "User Preferences": the display choices of the user.
class NUserParam : public NParameterList::Def
{
public:
    NUserParam();
    [[nodiscard]] static const NUserParam& Instance();
};

/// "Last workspace": "Workspace".
class LastOpenWorkspaceParam : public NParameterList::Def
{
public:
    LastOpenWorkspaceParam();
    [[nodiscard]] static const LastOpenWorkspaceParam& Instance();
};

/// "Last open folder" (optional): "Folder", "FileType" (49 when absent).
class LastOpenFolderParam : public NParameterList::Def
{
public:
    LastOpenFolderParam();
    [[nodiscard]] static const LastOpenFolderParam& Instance();
};

/// "Annotation": "LinkFolder".
class NAnnotationPreferenceParam : public NParameterList::Def
{
public:
    NAnnotationPreferenceParam();
    [[nodiscard]] static const NAnnotationPreferenceParam& Instance();
};

/// "Quantification" of the user file: "AreaInMm".
class NQuantificationAreaParam : public NParameterList::Def
{
public:
    NQuantificationAreaParam();
    [[nodiscard]] static const NQuantificationAreaParam& Instance();
};

/// "Database": "Server Name", "User Name", "Password", all may be empty. The password's default
/// is empty: no password is built into the file's schema.
class NDatabasePreferenceParam : public NParameterList::Def
{
public:
    NDatabasePreferenceParam();
    [[nodiscard]] static const NDatabasePreferenceParam& Instance();
};

/// A colour without a name of its own: "Red", "Green", "Blue" (0 to 255).
class ColorParam : public NParameterList::Def
{
public:
    ColorParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// Red, green and blue from items 0, 1 and 2 of a colour list; the flag byte 0. Always true.
bool GetColorFromParameters(NParameter& list, QColor& out);
/// Items 0, 1 and 2 of a colour list := red, green and blue.
void SetColorParameters(const QColor& color, NParameter& list);

/// "Display Colors" (optional): six colours.
class DisplayColorsParam : public NParameterList::Def
{
public:
    DisplayColorsParam();
    [[nodiscard]] static const DisplayColorsParam& Instance();
};

/// "Category" of an MS-Run description category: "Label" (not empty), "Type" (0 to 4),
/// "Is Persistent" (optional).
class CategoryBaseParam : public NParameterList::Def
{
public:
    CategoryBaseParam();
    [[nodiscard]] static const CategoryBaseParam& Instance();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
    /// The definition an entry of this schema describes.
    [[nodiscard]] virtual std::unique_ptr<CategoryDataBase> CreateData(NParameter& entry) const;
};

/// "Category" of an annotation category: the three base items, then "Color",
/// "Is Hidden by Default", "Is Unique", "External Engine".
class CategoryParam : public CategoryBaseParam
{
public:
    CategoryParam();
    [[nodiscard]] static const CategoryParam& Instance();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
    [[nodiscard]] std::unique_ptr<CategoryDataBase> CreateData(NParameter& entry) const override;
};

/// "Category" of an MS-Run's description value: the three base items, then "Value" (may be
/// empty).
class CategoryValueParam : public CategoryBaseParam
{
public:
    CategoryValueParam();
    [[nodiscard]] static const CategoryValueParam& Instance();
    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
    [[nodiscard]] std::unique_ptr<CategoryDataBase> CreateData(NParameter& entry) const override;
};

/// A named list of repeated "Category" elements.
class CategoriesBaseParam : public NParameterList::Def
{
protected:
    CategoriesBaseParam(const char* name, Factory category);
};

/// "Categories": annotation categories.
class CategoriesParam : public CategoriesBaseParam
{
public:
    CategoriesParam();
    [[nodiscard]] static const CategoriesParam& Instance();
};

/// "Gel Categories": MS-Run description categories.
class GelCategoriesParam : public CategoriesBaseParam
{
public:
    GelCategoriesParam();
    [[nodiscard]] static const GelCategoriesParam& Instance();
};

/// "LCMS Preferences": seventeen items.
class LCMSPreferencesParam : public NParameterList::Def
{
public:
    LCMSPreferencesParam();
    [[nodiscard]] static const LCMSPreferencesParam& Instance();
};

/// "Reports" (optional): repeated "Report".
class ReportsParam : public NParameterList::Def
{
public:
    class ReportParam;
    class ColumnsParam;
    class ColumnParam;

    ReportsParam();
    [[nodiscard]] static const ReportsParam& Instance();
};

/// "Report": "Name", repeated "Columns".
class ReportsParam::ReportParam : public NParameterList::Def
{
public:
    ReportParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// "Columns": "Name", repeated "Column".
class ReportsParam::ColumnsParam : public NParameterList::Def
{
public:
    ColumnsParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// "Column": "Tag", "Label", "Visible", "Id" (optional).
class ReportsParam::ColumnParam : public NParameterList::Def
{
public:
    ColumnParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// "Statistics" (optional): repeated "Statistics For Type".
class StatisticsManagerParam : public NParameterList::Def
{
public:
    StatisticsManagerParam();
    [[nodiscard]] static const StatisticsManagerParam& Instance();
};

/// "Statistics For Type": "Name", repeated "Statistic".
class StatisticsForTypeParam : public NParameterList::Def
{
public:
    StatisticsForTypeParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// "Statistic": one statistics template.
class StatisticParam : public NParameterList::Def
{
public:
    StatisticParam();
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// "Grid": "Grid Type", "Grid Units", "Horizontal Subdivisions", "Vertical Subdivisions".
class GridParam : public NParameterList::Def
{
public:
    GridParam();
    [[nodiscard]] static const GridParam& Instance();
};

/// "URL" of the application file: three addresses, none empty.
class NURLParam : public NParameterList::Def
{
public:
    NURLParam();
    [[nodiscard]] static const NURLParam& Instance();
};

/// "Quantification" of the application file: "Percent Height For Peaks Quantification".
class NQuantificationParam : public NParameterList::Def
{
public:
    NQuantificationParam();
    [[nodiscard]] static const NQuantificationParam& Instance();
};

/// "Support Information": "Email" (optional), "Address".
class NSupportInformationParam : public NParameterList::Def
{
public:
    NSupportInformationParam();
    [[nodiscard]] static const NSupportInformationParam& Instance();
};

/// A recorded column choice: the report window, then any number of "Column" elements.
class ReportScriptParam : public NParameterList::Def
{
public:
    ReportScriptParam();
    [[nodiscard]] static const ReportScriptParam& Instance();
};

/// A recorded statistics choice: the report window, then one "Statistic" element.
class StatisticsPreferencesScriptParam : public NParameterList::Def
{
public:
    StatisticsPreferencesScriptParam();
    [[nodiscard]] static const StatisticsPreferencesScriptParam& Instance();
};

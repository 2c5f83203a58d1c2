#pragma once

class NInputXML;
class NOutputXML;
class NParameterList;

/// The grid lines of the image panes as the user preferences keep them: grid type (0 or 1) and
/// the horizontal and vertical subdivisions (both above 0). The image panes own its use.
class GridLineSettings
{
public:
    GridLineSettings() { SetDefaults(); }

    /// Type 0, 10 and 10: the defaults of the "Grid" list.
    void SetDefaults();
    /// Takes the type only when 0 or 1 and each count only when above 0.
    void Set(int type, int horizontal, int vertical);
    /// A "Grid" list under the cursor; "Grid Units" keeps its default.
    void Write(NOutputXML& writer) const;
    /// On success applies the type (when 0 or 1) and the subdivisions (when above 0); on failure
    /// resets the record and answers false.
    bool Read(NInputXML& reader);

    bool operator==(const GridLineSettings&) const = default;

    int gridType = 0;
    int horizontalSubdivisions = 10;
    int verticalSubdivisions = 10;
};

/// Set with the three values of a "Grid" list.
void ReadGridLinesParam(NParameterList& list, GridLineSettings& settings);
/// "Grid Type" and both subdivisions of a "Grid" list from settings; "Grid Units" is untouched.
void FillGridLinesParam(const GridLineSettings& settings, NParameterList& list);

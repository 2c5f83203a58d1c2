#pragma once

class GelObjects;

/// What a plot report asks of the contents of its cells: show the sheet's selection or its
/// current objects among their plotted items, or add the objects of their own selected items.
/// The objects are not owned; they outlive the request.
class NSelectionRequest
{
public:
    enum class Mode
    {
        Select,  // select the plotted items of the objects
        Current, // make the first plotted item of the objects the current one
        Fill,    // add the objects of the selected items
    };

    NSelectionRequest(GelObjects& objects, Mode mode) : m_objects(objects), m_mode(mode) {}

    [[nodiscard]] GelObjects& GetObjects() const { return m_objects; }
    [[nodiscard]] Mode GetMode() const { return m_mode; }

private:
    GelObjects& m_objects;
    Mode m_mode;
};

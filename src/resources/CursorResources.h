#pragma once

/// The look of a cursor resource: the program's cursors are the window system's stock cursors
/// of the same role.
enum class CursorShape
{
    None,      // no such cursor resource
    Arrow,
    Cross,     // drawing and picking tools
    Hand,      // moving the image
    Magnifier, // zooming
    Wait,
};

/// The program's cursor resources by identifier. The table is compiled in.
class CursorResources
{
public:
    /// The shape of the cursor resource with that identifier; CursorShape::None when there is
    /// none.
    [[nodiscard]] static CursorShape Find(int identifier);
};

#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

class NMouseEvent;
class NUndoList;
class QDrawContext;

/// Objects attached to a pane that draw into it, may take its presses and may hold undo lists;
/// the pane keeps them in a list that does not own them.
namespace NDelegateDrawing
{
class Object
{
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    /// The pane combines the answers of its objects with its own state.
    [[nodiscard]] virtual bool Agrees() = 0;
    virtual void Draw(QDrawContext& context, const QRect& rect) = 0;
    /// Whether the object took the press.
    virtual bool OnMouseDown(const NMouseEvent& event) = 0;
    /// Null when the object keeps none; not owned by the caller.
    [[nodiscard]] virtual NUndoList* GetUndoList() = 0;
};

using List = NDynamicArray<Object*>;

/// True when every object (the last first) agrees; false at the first that does not.
bool AllAgree(const List& objects);
/// Every object draws, the last first.
void DrawAll(const List& objects, QDrawContext& context, const QRect& rect);
/// The objects from the first until one takes the press; whether one did.
bool DispatchMouseDown(const List& objects, const NMouseEvent& event);
/// Appends each object's undo list, the last object first; objects without one are skipped.
void CollectUndoLists(const List& objects, NDynamicArray<NUndoList*>& out);
} // namespace NDelegateDrawing

/*
 * Carries one request at a time to the objects attached to a pane. Drawing runs from the last
 * object to the first and presses from the first to the last, so the object painted on top is the
 * first one asked about a press.
 */
#include "view/NDelegateDrawing.h"

bool NDelegateDrawing::AllAgree(const List& objects)
{
    for (int i = objects.GetCount() - 1; i >= 0; --i)
    {
        if (!objects[i]->Agrees())
            return false;
    }
    return true;
}

void NDelegateDrawing::DrawAll(const List& objects, QDrawContext& context, const QRect& rect)
{
    for (int i = objects.GetCount() - 1; i >= 0; --i)
        objects[i]->Draw(context, rect);
}

bool NDelegateDrawing::DispatchMouseDown(const List& objects, const NMouseEvent& event)
{
    for (int i = 0; i < objects.GetCount(); ++i)
    {
        if (objects[i]->OnMouseDown(event))
            return true;
    }
    return false;
}

void NDelegateDrawing::CollectUndoLists(const List& objects, NDynamicArray<NUndoList*>& out)
{
    for (int i = objects.GetCount() - 1; i >= 0; --i)
    {
        if (NUndoList* list = objects[i]->GetUndoList())
            (void)out.Add(list);
    }
}

/*
 * Carries an image point and a view point through a list of four integers, so that a move can be
 * recorded and replayed from a script. Record and GetFromScript both build their list from the
 * shared Instance. GetValues and SetValues reach the items by position, not by name, so the order
 * of the AddInt calls in the constructor must match their indices 0 to 3.
 */
#include "display/MoveGelParam.h"

#include "base/QPoint.h"
#include "command/NCommandManager.h"

#include <new>

MoveGelParam::MoveGelParam()
{
    SetName(NStr("Move"));
    AddInt(NStr("Image X"), 0, -2147483647, 2147483647);
    AddInt(NStr("Image Y"), 0, -2147483647, 2147483647);
    AddInt(NStr("Screen X"), 0, 0, 2147483647);
    AddInt(NStr("Screen Y"), 0, 0, 2147483647);
}

const MoveGelParam& MoveGelParam::Instance()
{
    static const MoveGelParam instance;
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // usable.
    return instance;
}

std::unique_ptr<NParameter::Def> MoveGelParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) MoveGelParam());
}

bool MoveGelParam::GetFromScript(QPoint& image, QPoint& screen)
{
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    if (!NCommandManager::Instance().GetScriptParameters(*list))
        return false;
    GetValues(*list, image, screen);
    return true;
}

void MoveGelParam::Record(const QPoint& image, const QPoint& screen)
{
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    SetValues(image, screen, *list);
    NCommandManager::Instance().RecordParameters(*list);
}

void MoveGelParam::GetValues(NParameter& list, QPoint& image, QPoint& screen)
{
    image = QPoint(list.GetAt(0)->GetInt(), list.GetAt(1)->GetInt());
    screen = QPoint(list.GetAt(2)->GetInt(), list.GetAt(3)->GetInt());
}

void MoveGelParam::SetValues(const QPoint& image, const QPoint& screen, NParameter& list)
{
    list.GetAt(0)->SetInt(image.x);
    list.GetAt(1)->SetInt(image.y);
    list.GetAt(2)->SetInt(screen.x);
    list.GetAt(3)->SetInt(screen.y);
}

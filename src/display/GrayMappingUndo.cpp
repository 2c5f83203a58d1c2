/*
 * Undoes and redoes a contrast change by swapping the saved mapping with the current one.
 */
#include "display/GrayMappingUndo.h"

#include "display/ContrastWindowHost.h"
#include "msrun/Gel.h"

GrayMappingUndo::GrayMappingUndo(NCmd* command) : NUndo(command) {}

std::unique_ptr<NUndo> GrayMappingUndo::Create(NCmd* command)
{
    return std::make_unique<GrayMappingUndo>(command);
}

void GrayMappingUndo::SaveState()
{
    if (Gel* gel = GetFileData())
        if (const MappingImageToPixmap* mapping = gel->GetContrastMapping())
            m_mapping.Assign(*mapping);
}

void GrayMappingUndo::Apply()
{
    Gel* gel = GetFileData();
    if (gel == nullptr)
        return;
    // Copied before SetContrastMapping replaces it: with A saved and B shown, one Apply shows A
    // and saves B, and the next reverses that.
    MappingImageToPixmap present;
    if (const MappingImageToPixmap* mapping = gel->GetContrastMapping())
        present.Assign(*mapping);
    (void)gel->SetContrastMapping(m_mapping, true);
    m_mapping.Assign(present);
    ContrastWindowHost::Get().Refresh();
}

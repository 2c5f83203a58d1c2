#pragma once

#include "command/NCmd.h"

/// The owner of the command of a mouse action: a named command without number, to which the
/// undo records and history entries of the action are attributed. It does not delete its
/// command: the command manager deletes it with all others.
class ClickCmd
{
public:
    /// The command of a click command: number -1, enable mask 128, menu mask 15, no icon; its
    /// execute does nothing and succeeds.
    class StaticClickCmd : public NCmd
    {
    public:
        StaticClickCmd(const NBaseString& name, int kind, bool scriptable);

        [[nodiscard]] int GetId() const override { return -1; }
        bool Execute(CommandContext& context) override;
    };

    /// Makes and registers the command.
    ClickCmd(const NBaseString& name, int kind, bool scriptable);
    ClickCmd(const ClickCmd&) = delete;
    ClickCmd& operator=(const ClickCmd&) = delete;
    virtual ~ClickCmd();

    /// Not owned; registered until the command manager deletes it.
    [[nodiscard]] StaticClickCmd* GetCommand() const { return m_command; }

private:
    StaticClickCmd* m_command;
};

/// The mouse actions that record under a click command. ("Run Script", the command of script
/// runs, is the command manager's own.)
enum class ClickAction
{
    SelectObjects,
    ShowObjects,
    SelectAndShowObjects,
    MoveLandmark,
    CreateLandmark,
    DeletePeak,
    AddPeak,
    CreateAnnotationByClick,
    EditLabelByClick,
    EditLabel,
    MoveAnnotation,
    MoveLabels,
    MoveZoomMSRun,
    NewUserSelection,
    ModifyUserSelection,
    MoveSelectionBox,
    NewSelectionBox,
    NewSelectionBoxAnchor,
    DeleteSelectionBoxAnchor,
    DeleteSelectionBox,
    ResizeSelectionBox,
    EditSpotsSet,
    // Made when the isotope tools are first used, after the command table.
    AddIsotopes,
    RemoveIsotopes,
    // Made when a label is first added to an annotation by a click.
    AddLabelByClick,
    // Made when a peak table cell first creates an annotation.
    CreateAnnotation,
};

/// Registers the click commands that exist from the start, in the order of ClickAction; the
/// application calls it before it builds the command table.
void RegisterGlobalClickCommands();
/// The command of the action. One made at start that is no longer registered is made again; the
/// isotope tools' commands are made on first use.
[[nodiscard]] NCmd& GetClickCommand(ClickAction action);

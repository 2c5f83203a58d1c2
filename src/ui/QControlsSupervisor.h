#pragma once

#include "base/NRuntimeInfo.h"
#include "ui/QList.h"

class QColorPicker;
class QControl;
class QEditField;
class QPopUpList;
class QProgressCtrl;
class QPushControl;
class QPushText;
class QRadioControl;
class QRadioText;
class QScrollList;
class QTreeCtrl;
class QSlider;
class QStaticText;
class QTextControl;
class QTextEdit;
class QToggleControl;
class QToggleText;
class QTrackBar;

/// The owner of a window's controls: controls register with it in order of construction, and it
/// finds them by resource identifier, lays out the anchored ones and deletes them together. Every
/// window is one. User-interface thread only.
class QControlsSupervisor
{
public:
    using RuntimeClass = TRuntimeClass<QControlsSupervisor>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    /// Inactive, no controls; becomes the current supervisor.
    QControlsSupervisor();
    QControlsSupervisor(const QControlsSupervisor&) = delete;
    QControlsSupervisor& operator=(const QControlsSupervisor&) = delete;
    /// Deletes every control; stops being the current supervisor.
    virtual ~QControlsSupervisor();

    /// Called before the callbacks of a user action on one of its controls; nothing in the base.
    virtual void OnControlAction(QControl* control);
    /// A control's notification with a code (0 from a table: the user's copy key, Ctrl+C);
    /// nothing in the base.
    virtual void OnControlNotify(QControl* control, int code);

    /// The supervisor the native layer binds new controls to; null when none.
    [[nodiscard]] static QControlsSupervisor* GetCurrent();
    static void SetCurrent(QControlsSupervisor* supervisor);
    /// The native layer calls it after the last control of a resource is bound: OnControlsBound
    /// for every control of the current supervisor, then there is no current supervisor.
    static void EndControlBinding();

    /// Called by the control's constructor and destructor.
    void AddControl(QControl* control);
    void RemoveControl(QControl* control);

    /// The first control in registration order with that identifier; null when none.
    [[nodiscard]] QControl* FindControl(int identifier) const;
    /// Null when none has the identifier; the conversion assertion for another class.
    [[nodiscard]] QPushControl* GetPushControl(int identifier) const;
    [[nodiscard]] QToggleControl* GetToggleControl(int identifier) const;
    [[nodiscard]] QRadioControl* GetRadioControl(int identifier) const;
    [[nodiscard]] QStaticText* GetStaticText(int identifier) const;
    [[nodiscard]] QPushText* GetPushText(int identifier) const;
    [[nodiscard]] QToggleText* GetToggleText(int identifier) const;
    [[nodiscard]] QRadioText* GetRadioText(int identifier) const;
    [[nodiscard]] QColorPicker* GetColorPicker(int identifier) const;
    [[nodiscard]] QTextControl* GetTextControl(int identifier) const;
    [[nodiscard]] QEditField* GetEditField(int identifier) const;
    [[nodiscard]] QPopUpList* GetPopUpList(int identifier) const;
    [[nodiscard]] QScrollList* GetScrollList(int identifier) const;
    [[nodiscard]] QTreeCtrl* GetTreeCtrl(int identifier) const;
    [[nodiscard]] QTextEdit* GetTextEdit(int identifier) const;
    [[nodiscard]] QSlider* GetSlider(int identifier) const;
    [[nodiscard]] QTrackBar* GetTrackBar(int identifier) const;
    [[nodiscard]] QProgressCtrl* GetProgressCtrl(int identifier) const;
    [[nodiscard]] QControl* GetControlAt(int index) const;
    [[nodiscard]] int GetControlCount() const { return m_controls.GetCount(); }
    /// The value of the control's kind (radio group's radio, list index, integer, position);
    /// 0 for other kinds and for an identifier no control has.
    [[nodiscard]] int GetControlValue(int identifier) const;

    /// The window shows (true) or hides (false): when the value changes, stores it and repaints
    /// every visible control. While inactive, user actions run no callback.
    void SetActive(bool active);
    [[nodiscard]] bool IsActive() const { return m_active; }
    /// Same as SetActive; the windows call it when they show and hide.
    void EnableControls(bool enable) { SetActive(enable); }
    [[nodiscard]] bool AreControlsEnabled() const { return m_active; }

    /// The client area changed by (dx, dy): a control anchored right moves by dx, or stretches
    /// when it is also anchored left; likewise bottom and top with dy.
    void ResizeAnchoredControls(int dx, int dy);
    /// Room was made for a toolbar: every control moves by (dx, dy) against the layout that
    /// ResizeAnchoredControls did for the same change, so that each keeps its size.
    void ShiftControlsForToolBar(int dx, int dy);
    void DeleteAllControls();

private:
    QList m_controls; // of QControl*, owned, in order of registration
    bool m_active = false;
};

#pragma once

#include "base/NRuntimeInfo.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "ui/Ptr.h"

#include <string>

class QColorPicker;
class QControlPeer;
class QControlsSupervisor;
class QEditField;
class QPopUpList;
class QProgressCtrl;
class QPushControl;
class QPushText;
class QRadioControl;
class QRadioText;
class QScrollList;
class QSlider;
class QStaticText;
class QTextControl;
class QTextEdit;
class QToggleControl;
class QToggleText;
class QTrackBar;
class QTreeCtrl;

/// A control of a window or dialog: a native peer bound to a resource identifier and registered
/// with its window's supervisor, with the callbacks run when the user acts on it. Control and
/// peer own each other (Ptr). User-interface thread only.
class QControl
{
public:
    using RuntimeClass = TRuntimeClass<QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    /// The kind codes.
    enum Kind
    {
        kCaption = 0,
        kPushText = 1,
        kToggleText = 2,
        kRadioText = 3,
        kPopUpList = 4,
        kScrollList = 5,
        kEditField = 6,
        kSlider = 7,
        kTrackBar = 8,
        kTextEdit = 9,
        kRichEdit = 10,
        kTree = 12,
        kTabCtrl = 13,
        kProgressCtrl = 15,
        kTable = 16,
        kColorPicker = 17,
    };

    using ActionCallback = void (*)(QControlsSupervisor* supervisor, QControl* control);
    using DataCallback = void (*)(void* data, QControl* control);

    /// Links with peer (may be null) and registers with supervisor (not null).
    QControl(QControlsSupervisor* supervisor, int kind, int identifier, QControlPeer* peer);
    QControl(const QControl&) = delete;
    QControl& operator=(const QControl&) = delete;
    /// Unregisters, drops a pending edit of its own, and deletes the peer unless the peer is
    /// the one being destroyed.
    virtual ~QControl();

    /// 0 shows without activating, 1 hides, 2 enables, 3 disables, 4 enables and shows.
    virtual void SetState(int state);
    /// Resizes the peer keeping its position; nothing when the size is the current one.
    virtual void SetSize(const QPoint& size);
    /// Called for every control once the controls of a resource are bound; nothing in the base.
    virtual void OnControlsBound(QControlsSupervisor* supervisor);
    /// What GetControlValue answers for the control; 0 in the base.
    [[nodiscard]] virtual int GetValue();

    /// Checked: a control of another class raises the conversion assertion.
    [[nodiscard]] QPushControl* AsPushControl();
    [[nodiscard]] QToggleControl* AsToggleControl();
    [[nodiscard]] QRadioControl* AsRadioControl();
    [[nodiscard]] QStaticText* AsStaticText();
    [[nodiscard]] QPushText* AsPushText();
    [[nodiscard]] QToggleText* AsToggleText();
    [[nodiscard]] QRadioText* AsRadioText();
    [[nodiscard]] QColorPicker* AsColorPicker();
    [[nodiscard]] QTextControl* AsTextControl();
    [[nodiscard]] QEditField* AsEditField();
    [[nodiscard]] QPopUpList* AsPopUpList();
    [[nodiscard]] QScrollList* AsScrollList();
    [[nodiscard]] QTreeCtrl* AsTreeCtrl();
    [[nodiscard]] QTextEdit* AsTextEdit();
    [[nodiscard]] QSlider* AsSlider();
    [[nodiscard]] QTrackBar* AsTrackBar();
    [[nodiscard]] QProgressCtrl* AsProgressCtrl();

    [[nodiscard]] QControlsSupervisor* GetSupervisor() const { return m_supervisor; }
    /// Null once the native window went away.
    [[nodiscard]] QControlPeer* GetPeer() const { return m_peer.Get(); }
    [[nodiscard]] int GetKind() const { return m_kind; }
    [[nodiscard]] int GetIdentifier() const { return m_identifier; }

    /// The peer's rectangle, right and bottom inclusive; empty at (0, 0) without a peer.
    [[nodiscard]] QRect GetRect() const;
    [[nodiscard]] QPoint GetPosition() const;
    [[nodiscard]] QPoint GetSize() const;
    /// Moves the peer keeping its size, repainting.
    void MoveTo(const QPoint& position);
    /// Moves to the top-left corner, then SetSize with the rectangle's size (0 when negative).
    void SetRect(const QRect& rect);
    [[nodiscard]] bool IsVisible() const;
    /// Visible, enabled and the supervisor active.
    [[nodiscard]] bool IsActive() const;
    /// Repaints the peer when it is visible.
    void Invalidate();

    struct Anchors
    {
        bool left = false;
        bool top = false;
        bool right = false;
        bool bottom = false;
    };
    [[nodiscard]] const Anchors& GetAnchors() const { return m_anchors; }
    /// A side followed from now on first makes up the client-area changes the control missed
    /// while it did not follow it: the control keeps the distance to that side that the
    /// window's layout gave it, however often the window was resized before.
    void SetAnchors(const Anchors& anchors);
    /// The window's client area changed by (dx, dy): the control notes the change of each side
    /// it does not follow (the layout of anchored controls calls it).
    void NoteClientChange(int dx, int dy);
    /// The codes ":L", ":T", ":R", ":B" in the peer's text (case-sensitive, anywhere) set the
    /// anchors; ":H" hides the control. The text stays as it is. Captions, push buttons, check
    /// boxes and radio buttons call it right after they are bound.
    void ReadAnchors();
    /// What a control shows of a resource text: the text without the codes ReadAnchors reads,
    /// and without the blanks around what is left when codes were removed.
    [[nodiscard]] static std::string WithoutAnchorCodes(const char* text);

    /// Clears the data callback and its data.
    void SetActionCallback(ActionCallback callback);
    /// Clears the action callback.
    void SetDataCallback(DataCallback callback, void* data);
    /// The callback run seconds after the last edit (NotifyEdit).
    void SetDelayedCallback(ActionCallback callback, double seconds);
    [[nodiscard]] double GetCallbackDelay() const { return m_delay; }

    /// Delayed: the delayed callback when set. Else the action callback, or else the data
    /// callback, when set.
    void RunCallback(bool delayed);
    /// The user acted on the control: nothing while control notifications are off
    /// (DisableControlCallback); else a new undo batch, then, while the supervisor is active,
    /// OnControlAction and RunCallback. An action that is not delayed first delivers the pending
    /// edit of another control.
    void NotifyAction(bool delayed);

    /// The user changed the text of an edit field or of a pop-up list's edit box (nothing while
    /// control notifications are off): the pending
    /// edit of another control is delivered at once, then this control's delayed action runs
    /// when its delay has passed without a further edit.
    void NotifyEdit();
    /// Runs the pending delayed action now, if any; windows call it before running a command,
    /// accepting, closing or being destroyed, so that the last edit is never lost.
    static void DeliverPendingEdit();
    /// The control whose delayed action is pending; null when none.
    [[nodiscard]] static QControl* GetPendingEdit();

private:
    friend Ptr<QControlPeer>& PtrBackLink(QControl& control) { return control.m_peer; }
    static void OnEditDelayPassed(void* data);

    QControlsSupervisor* m_supervisor; // not null, not owned
    Ptr<QControlPeer> m_peer;          // owned both ways
    int m_kind;
    int m_identifier;
    Anchors m_anchors;
    QPoint m_missedChange; // client-area change since the right (x) or bottom (y) side was followed
    ActionCallback m_actionCallback = nullptr;
    DataCallback m_dataCallback = nullptr;
    ActionCallback m_delayedCallback = nullptr;
    double m_delay = 1.0;
    void* m_callbackData = nullptr; // not owned
};

/// A control the user presses.
class QPushControl : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QPushControl, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    using QControl::QControl;

    /// Presses the control as the user would.
    virtual void Click() = 0;
};

/// Identifiers for controls made at run time: 55000 to 55999, then 55000 again.
[[nodiscard]] int NextDynamicControlId();

#pragma once

#include "ui/QWindow.h"

#include <memory>

/// A window that shows two other windows in one, side by side or one above the other, with a
/// divider between them (the native layer's splitter). It owns the two windows: deleting it
/// deletes them. It is docked as its first window would be. User-interface thread only.
class SplitterWindow : public QWindow
{
public:
    using RuntimeClass = TRuntimeClass<SplitterWindow, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    class Splitter;
    class Factory;

    /// The dialog resource of the window: captioned, sizable, empty.
    static constexpr int kResourceId = 10187;

    /// Takes first and second (made with new): both are undocked, lose their own sizes and
    /// are shown in the splitter, 200 x 350 each at first; the window is docked as first's
    /// kind, then placed where its kind was last (400 x 400 the first time).
    SplitterWindow(const NBaseString& title, QWindow* first, QWindow* second, bool sideBySide,
                   QCommander* superCommander, QWindowContainer* container);
    /// Deletes the splitter, which deletes the two windows.
    ~SplitterWindow() override;

    /// The base, then the splitter fits the new size.
    void SetSize(const QPoint& size) override;
    /// The base, then the keyboard goes to the pane that had it last.
    void Show() override;
    /// The first window's.
    [[nodiscard]] int GetDockingKind() const override;

    /// Null when the native layer could not make one.
    [[nodiscard]] Splitter* GetSplitter() const { return m_splitter.get(); }
    [[nodiscard]] QWindow* GetFirst() const { return m_first; }
    [[nodiscard]] QWindow* GetSecond() const { return m_second; }

    /// The installed factory (null: none, no splitter is made).
    static Factory* Install(Factory* factory);

private:
    std::unique_ptr<Splitter> m_splitter;
    QWindow* m_first;  // owned through the splitter (here until it exists)
    QWindow* m_second; // the same
};

/// The native splitter of a split window, as the window uses it.
class SplitterWindow::Splitter
{
public:
    /// Deletes the two windows.
    virtual ~Splitter() = default;
    /// Only for a stacked splitter: the row's pane is hidden, keeping its size.
    virtual void HideRow(int row) = 0;
    virtual void ShowRow() = 0;
    /// Only for a side-by-side splitter.
    virtual void HideColumn(int column) = 0;
    virtual void ShowColumn() = 0;
    virtual void FitToOwner(const QPoint& size) = 0;
    virtual void SplitEvenly() = 0;
    /// The keyboard to the pane that had it last.
    virtual void TakeFocus() = 0;
};

/// Makes the native splitters; the native layer installs one.
class SplitterWindow::Factory
{
public:
    virtual ~Factory() = default;
    /// A splitter in owner's native window holding the two windows' native windows (each
    /// sized size), owning the windows; null when it cannot be made.
    [[nodiscard]] virtual std::unique_ptr<Splitter> Create(SplitterWindow& owner, QWindow& first,
                                                           QWindow& second, bool sideBySide,
                                                           const QPoint& size) = 0;
};

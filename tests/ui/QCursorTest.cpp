/*
 * Checks cursors against a recording device that notes what is loaded, shown and destroyed.
 * Applying a cursor returns the state it replaced, and restoring that state brings the earlier
 * cursor back; busy sections build on the same exchange to show the wait cursor and then undo it.
 * The current cursor is shared by the whole process, so the fixture resets it before each test.
 * The last test covers a cursor that cannot be loaded.
 */
#include "ui/QCursor.h"

#include "base/NException.h"
#include "base/QBusyState.h"
#include "base/ReportAssertion.h"
#include "ui/QApplication.h"
#include "ui/QAssertion.h"

#include "MessageRecorder.h"
#include "RecordingCursorDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// Cursors over a recording device, starting with no current cursor.
class QCursorTest : public ::testing::Test
{
protected:
    QCursorTest()
    {
        (void)QCursor::Restore(QCursor::State());
        // Resetting the current cursor may itself be recorded, so the list is emptied for the
        // tests to start from nothing.
        m_device.shown.clear();
    }

    // Constructing the device is enough to put it in use; the cursors are not told about it.
    RecordingCursorDevice m_device;
};

TEST_F(QCursorTest, LoadsTheCursorOfItsIdentifier)
{
    struct Case
    {
        const char* name;
        int identifier;
        int loaded;
    };
    // The number 0 stands for no particular cursor and falls back to the arrow, so the arrow's
    // number is what gets loaded.
    for (const Case& c : {Case{"ZeroIsTheArrow", 0, QCursor::kArrow},
                          Case{"Arrow", QCursor::kArrow, QCursor::kArrow},
                          Case{"Wait", QCursor::kWait, QCursor::kWait}, Case{"Resource", 6, 6}})
    {
        SCOPED_TRACE(c.name);
        // The same device serves every row, so the records of the previous one must go first.
        m_device.loaded.clear();
        m_device.destroyed.clear();
        {
            // The inner block ends the cursor's life before the checks, so that its destruction is
            // on record. One load and one destruction are expected for each cursor.
            QCursor cursor{QCursorResource(c.identifier)};
            (void)cursor.Apply();
            EXPECT_EQ(m_device.Showing(), c.loaded);
        }
        EXPECT_THAT(m_device.loaded, ElementsAre(c.loaded));
        EXPECT_THAT(m_device.destroyed, ElementsAre(c.loaded));
    }
}

TEST_F(QCursorTest, ApplyAndRestoreHandTheCurrentCursorBack)
{
    QCursor first{QCursorResource(6)};
    QCursor second{QCursorResource(7)};
    // There was no current cursor, so the returned state holds null.
    const QCursor::State none = first.Apply();
    EXPECT_EQ(none.cursor, nullptr);

    const QCursor::State saved = second.Apply();
    EXPECT_EQ(saved.cursor, &first);
    EXPECT_EQ(QCursor::GetCurrent(), &second);

    // Restore works like Apply and returns what it replaced. The device was told to show 6, then
    // 7, then 6 again.
    const QCursor::State replaced = QCursor::Restore(saved);
    EXPECT_EQ(replaced.cursor, &second);
    EXPECT_EQ(QCursor::GetCurrent(), &first);
    EXPECT_THAT(m_device.shown, ElementsAre(6, 7, 6));
}

TEST_F(QCursorTest, NestedBusySectionsShowTheWaitCursorOnce)
{
    ShowArrowCursorUnlessBusy();
    {
        const QBusyState outer;
        {
            const QBusyState inner;
            ShowArrowCursorUnlessBusy(); // busy: stays the wait cursor
        }
        // The inner section has ended but the outer one still runs, so the wait cursor must
        // remain.
        EXPECT_EQ(m_device.Showing(), QCursor::kWait);
    }
    EXPECT_EQ(QCursor::GetCurrent(), &QCursor::GetArrowCursor());
    // Three entries, not more: the inner section and the arrow request made while busy add nothing
    // to the record.
    EXPECT_THAT(m_device.shown, ElementsAre(QCursor::kArrow, QCursor::kWait, QCursor::kArrow));
}

// A cursor deleted while it is shown (its window's table went) is not shown again when a busy
// section ends: the default cursor comes back instead of a destroyed handle.
TEST_F(QCursorTest, ABusySectionAfterTheShownCursorWentRestoresTheDefault)
{
    {
        QCursor shown{QCursorResource(6)};
        (void)shown.Apply();
    }
    // Drops the record of showing 6, so what follows comes from the busy section alone.
    m_device.shown.clear();
    {
        const QBusyState busy;
    }
    // The wait cursor is followed by 0 and not by 6, because the saved cursor no longer exists.
    EXPECT_THAT(m_device.shown, ElementsAre(QCursor::kWait, 0));
}

TEST_F(QCursorTest, CursorsFollowTheInstalledDevice)
{
    auto cursor = std::make_unique<QCursor>(QCursorResource(6));
    {
        // The cursor was made before this device, yet applying it now loads and shows 6 through
        // the new one.
        RecordingCursorDevice replacement;
        (void)cursor->Apply();
        EXPECT_THAT(replacement.loaded, ElementsAre(6));
        EXPECT_THAT(replacement.shown, ElementsAre(6));
    }
    // Loaded by the replacement, which is gone: nothing to destroy through this device.
    cursor.reset();
    EXPECT_TRUE(m_device.destroyed.empty());
}

TEST_F(QCursorTest, CursorThatCannotLoadIsAnAssertion)
{
    // This reporter asks the user through a message box. The recorder answers with the second
    // button, and the assertion then comes out as a QAssertException.
    const NAssertionReporter previous = InstallAssertionReporter(&QAssertion::Report);
    {
        QApplication application;
        MessageRecorder boxes;
        boxes.Answer(NTaskDialogPresenter::kFirstButton + 1); // "Continue"
        // Makes the device fail to load number 9.
        m_device.missing.insert(9);
        EXPECT_THROW(QCursor{QCursorResource(9)}, QAssertException);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_THAT(boxes.Messages()[0].detail,
                    HasSubstr("Assert : fPCCursor!=NULL\nin : ui/QCursor.cpp ("));
    }
    InstallAssertionReporter(previous);
}
} // namespace

#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

/// GTK and GDK critical messages (a widget used after it went or before it was realised, a
/// window updated before it shows) fail the test that printed them; between tests they fail
/// the run. Every message is still printed as the toolkit prints it.
class ToolkitCriticals
{
public:
    /// Installs the log writer; once, before the toolkit starts.
    static void Install() { g_log_set_writer_func(&ToolkitCriticals::Write, nullptr, nullptr); }

    /// Criticals printed outside any test.
    [[nodiscard]] static int OutsideTests() { return s_outside.load(); }

    /// A file chooser closed while it still fills its lists later reaches its tree view gone,
    /// in the toolkit's own code (criticals of the tree view and its selection, whatever the
    /// program does). A test process that closes choosers at once takes them as printed from
    /// then on.
    static void TolerateChooserLeftovers() { s_chooserLeftovers = true; }

private:
    static GLogWriterOutput Write(GLogLevelFlags level, const GLogField* fields, gsize count,
                                  gpointer data)
    {
        if ((level & G_LOG_LEVEL_CRITICAL) != 0)
        {
            std::string domain;
            std::string message;
            for (gsize i = 0; i < count; ++i)
            {
                const char* text = static_cast<const char*>(fields[i].value);
                if (text == nullptr || fields[i].length > 0)
                    continue; // binary fields
                if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
                    domain = text;
                else if (std::strcmp(fields[i].key, "MESSAGE") == 0)
                    message = text;
            }
            // A report's scroll bar is given less than its minimum for one layout pass while
            // its window is first sized; seen only on a loaded machine (scatter plots page),
            // never alone, and nothing is drawn from that pass.
            const bool knownScrollBarPass =
                message.find("gtk_box_gadget_distribute") != std::string::npos &&
                message.find("GtkScrollbar") != std::string::npos;
            const bool chooserLeftover =
                s_chooserLeftovers && message.rfind("gtk_tree_", 0) == 0 &&
                (message.find("assertion 'GTK_IS_TREE_VIEW (tree_view)' failed") !=
                     std::string::npos ||
                 message.find("assertion 'GTK_IS_TREE_SELECTION (selection)' failed") !=
                     std::string::npos);
            if ((domain == "Gtk" || domain == "Gdk") && !knownScrollBarPass && !chooserLeftover)
            {
                if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
                    ADD_FAILURE() << domain << "-CRITICAL: " << message;
                else
                    ++s_outside;
            }
        }
        return g_log_writer_default(level, fields, count, data);
    }

    static inline std::atomic<int> s_outside = 0;
    static inline std::atomic<bool> s_chooserLeftovers = false;
};

// The results imports as the command table runs them.
#include "app/ResultsCommands.h"

#include "app/CommandTable.h"
#include "base/Vocabulary.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"

#include "MessageRecorder.h"

#include <gtest/gtest.h>

// Calls the handler directly with a context left as constructed, so no run is selected; the
// handler returns true although it reports an error.
TEST(ResultsCommands, IdentificationImportNeedsOneSelectedMSRun)
{
    // The manager is one instance for the whole process: clearing first drops what an earlier test
    // left, and clearing at the end keeps this table from later ones.
    NCommandManager::Instance().DeleteAllCommands();
    BuildCommandTable();
    NCmd* command = NCommandManager::Instance().FindCommand(40861);
    ASSERT_NE(command, nullptr);
    MessageRecorder messages;
    CommandContext context;
    EXPECT_TRUE(ImportQuorinIdentificationsCommand(*command, context));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, NMessageKind::Error);
    EXPECT_EQ(messages.Messages()[0].title, "Import Quorin MS/MS identifications");
    EXPECT_EQ(messages.Messages()[0].text,
              "You need to have only one selected " + MessageRecorder::Std(GetRunTerm()) + ".");
    NCommandManager::Instance().DeleteAllCommands();
}

#pragma once

#include "base/NString.h"
#include "ui/QDialog.h"

class CommandContext;
class QControl;
class NCmd;

/// "Version 3.02 (23 May 2012)": the first three numbers of the program version ("3.0.2.0")
/// and the build date as the compiler writes it ("May 23 2012", or "May  3 2012" with a
/// padded day), split at runs of blanks.
void MakeVersionLine(const char* buildDate, const NBaseString& programVersion, NString& out);
/// The notice line with the year.
void MakeNoticeLine(int year, NString& out);

/// The about box: version, notice, links to the web page and the support address (hidden
/// while empty), and the update check with messages. User-interface thread; modal.
class AboutBox : public QDialog
{
public:
    static constexpr int kResourceId = 434;
    static constexpr int kVersionId = 1003;
    static constexpr int kNoticeId = 1002;
    static constexpr int kWebLinkId = 1000;
    static constexpr int kSupportLinkId = 1001;
    static constexpr int kSystemInfoId = 4;
    static constexpr int kCheckUpdateId = 1121;
    static constexpr int kPictureId = 1124;
    static constexpr int kPictureResource = 1000;

    AboutBox();

    void OnControlAction(QControl* control) override;
};

/// "About" (7201): runs the about box.
bool ShowAboutBox(NCmd& command, CommandContext& context);

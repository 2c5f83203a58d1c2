#pragma once

#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFont.h"

#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

/// 7 pixels a character, lines 10 pixels high.
class FixedMetrics : public QTextMetrics
{
public:
    int GetTextExtent(const QFontRecord&, const char*, int length) override { return 7 * length; }
    int GetLineHeight(const QFontRecord&) override { return 10; }
};

/// Real sheets of panes of one small MS image file, with fixed font metrics.
class SheetPanesWorld : public ::testing::Test
{
protected:
    SheetPanesWorld()
    {
        GelPane::InstallFactory();
        SheetPaneHost::Ensure();
        m_previousMetrics = QFont::GetTextMetrics();
        QFont::SetTextMetrics(&m_metrics);
        RunDelayedCallbacks();
        WriteIms(m_folder / "run.ims", 16, 12);
        m_gel = OpenRun(m_folder / "run.ims");
    }
    ~SheetPanesWorld() override
    {
        for (Sheet* sheet : m_sheets)
            delete sheet;
        QFont::SetTextMetrics(m_previousMetrics);
        QDelayedCallbackManager::Get().DeleteAll();
    }

    /// A new sheet of kind holding panes given as "stack:name", each kept under its name.
    Sheet* AddSheet(int kind, const std::vector<std::string>& panes)
    {
        Sheet* sheet = NewSheetOfKind(nullptr, NStr("Runs"), kind);
        m_sheets.push_back(sheet);
        for (const std::string& entry : panes)
        {
            const std::string stack = entry.substr(0, entry.find(':'));
            GelPane* pane = sheet->AddPane(*m_gel, NStr(stack.c_str()), 0);
            pane->SetName(NStr(entry.substr(entry.find(':') + 1).c_str()));
            m_panes[entry.substr(entry.find(':') + 1)] = pane;
        }
        return sheet;
    }

    /// Layouts done and the panes' frames made, so that no " [loading]" follows their names.
    void Settle()
    {
        RunDelayedCallbacks();
        std::vector<GelPaneMS*> loading;
        for (const auto& [name, pane] : m_panes)
            if (auto* ms = dynamic_cast<GelPaneMS*>(pane))
                loading.push_back(ms);
        m_pump.WaitForWorker(loading);
        m_pump.Pump();
    }

    IdlePump m_pump;
    TempFolder m_folder;
    FixedMetrics m_metrics;
    QTextMetrics* m_previousMetrics = nullptr;
    Ptr<Gel> m_gel;
    std::vector<Sheet*> m_sheets;
    std::map<std::string, GelPane*> m_panes;
};

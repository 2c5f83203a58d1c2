#pragma once

#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"
#include "sheets/SpotsVisibilityUndo.h"

#include <memory>
#include <vector>

class BaseSpot;
class Gel;
class GelPane;

/// The detection preview of a "Detect Peaks" window: one record per previewed MS-Run, which
/// sets the MS-Run's own peaks aside while the preview shows temporary peaks in their place,
/// and gives them back (with their visibility) when it is deleted. Nothing of a preview is
/// recorded for undo, and the MS-Run's modified flag stays as it was. User-interface thread
/// only.
class DelegateDrawingManager
{
public:
    class Data
    {
    public:
        /// Watches one pane's selection box; holds the MS-Run's own peaks meanwhile.
        class Listener : public NModificationNotifier::Listener
        {
        public:
            /// Registers with pane's selection box, takes the visibility snapshot and installs
            /// the preview's starting peaks: none in detection mode, else copies of the peaks.
            Listener(GelPane& pane, Data& record, bool detectionMode);
            /// Gives the MS-Run its own peaks back (see Release).
            ~Listener() override;

            /// The pane, or null once it is gone.
            [[nodiscard]] GelPane* GetPane() const;
            [[nodiscard]] const NDynamicArray<BaseSpot*>& GetSavedPeaks() const
            {
                return m_savedPeaks;
            }

        protected:
            /// The selection box changed: a preview at the next idle pass with "Auto Preview",
            /// else the window's "Preview" button becomes usable.
            void OnNotify() override;

        private:
            /// With the pane: the MS-Run takes back its peaks and the pane their visibility.
            /// Without: the MS-Run, when it is still open elsewhere, takes them back; else they
            /// are deleted.
            void Release();

            GelPane* m_pane;
            Data& m_record;
            NDynamicArray<BaseSpot*> m_savedPeaks; // owned while set aside
            SpotsVisibilitySnapShot m_visibilitySnapshot;
        };

        /// The record of pane's MS-Run and its listener.
        Data(GelPane& pane, bool detectionMode);
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        /// Deletes the listener, which restores the MS-Run.
        virtual ~Data();

        /// The registry entry of the previewed MS-Run's file.
        [[nodiscard]] int GetGelEntry() const { return m_gelEntry; }
        [[nodiscard]] Listener* GetListener() const { return m_listener.get(); }
        /// The MS-Run open for the record's identity; null when none is.
        [[nodiscard]] Gel* FindOpenGel() const;

    private:
        friend class Listener;
        int m_gelEntry;
        std::unique_ptr<Listener> m_listener;
    };

    /// A window's preview records, in the order they were made.
    using DataSet = std::vector<std::unique_ptr<Data>>;
};

/// Drops the records whose pane is gone, has no proper selection box or is hidden, makes
/// records for the selected panes of the current sheet that have a selection box and no record
/// yet, previews the new ones (with "Auto Preview", else enables the window's "Preview"
/// button); repeats every second until ClearPreview. Nothing without an open window.
void RefreshPreviewSet(DelegateDrawingManager::DataSet& set);
/// Deletes every record, the last first (each restores its MS-Run), and cancels the refresh.
void ClearPreview(DelegateDrawingManager::DataSet& set);
/// Previews the records that have a listener; an NException is shown and goes no further.
void RunPreview(const DelegateDrawingManager::DataSet& records);
void RunPreview(const std::vector<DelegateDrawingManager::Data*>& records);
/// Runs the open window's preview on the panes of the listeners that still have a pane with a
/// proper selection box; an NException re-enables the "Preview" button and goes on.
void RunPreviewForListeners(const std::vector<DelegateDrawingManager::Data::Listener*>& listeners);
/// The listeners waiting for the next idle pass's preview.
[[nodiscard]] const std::vector<DelegateDrawingManager::Data::Listener*>& GetPendingPreviewListeners();

#pragma once
// What the indexing dialog watches: the index scans of a folder, prepared
// before the dialog opens and run on a worker once the dialog starts them.
//
// Threads: StartScan and AbortScan on the UI thread; Progress and
// IsScanFinished from any thread.

#include "player/core/IndexingWorker.h"

namespace dvr::player {

class IndexingSource {
public:
    virtual ~IndexingSource() = default;
    // Starts the prepared scans; false when none is waiting (none was
    // prepared, they run already, or they were aborted before the start).
    virtual bool StartScan() = 0;
    // The file being indexed, files done of the total, bytes of that file.
    virtual IndexingProgress::Snapshot Progress() const = 0;
    // The scans have ended: all done, stopped by a failure, or aborted (also
    // when the abort came before the start).
    virtual bool IsScanFinished() const = 0;
    // CLOSE: the scans stop at the next frame; a scan not yet started never starts.
    virtual void AbortScan() = 0;
};

} // namespace dvr::player

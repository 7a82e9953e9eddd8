#pragma once

class QThreadPool;

namespace korvik::documents {

// The one thread every PDF of the program is written on: one document at a time, off the UI
// thread, so a burst of previews or exports queues instead of competing for the font engine.
// The thread stays for the life of the process: Qt keeps font engines and glyph caches per
// thread, and a thread made again after a pause would build them anew.
QThreadPool &pdfEngineThread();

} // namespace korvik::documents

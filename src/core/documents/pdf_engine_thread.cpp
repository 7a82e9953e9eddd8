/*
 * Creates a single-thread pool on first use and hands the same one to every caller.
 */
#include "core/documents/pdf_engine_thread.h"

#include <QThreadPool>

namespace korvik::documents {

QThreadPool &pdfEngineThread()
{
    // A static pointer has no destructor, so process exit does not wait here for queued work.
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(1);
        created->setExpiryTimeout(-1);
        return created;
    }();
    return *pool;
}

} // namespace korvik::documents

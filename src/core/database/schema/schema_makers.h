#pragma once

#include <QString>

namespace korvik::database {
class Session;
}

namespace korvik::database::schema {

// The custom indexes and triggers of a workspace. Every statement uses IF NOT EXISTS, so a
// maker that runs again changes nothing.
void createIndexes(Session &session);
void createInvoiceNumberIndexes(Session &session);
void createBankAccountIndexes(Session &session);
void createInvoiceAuditIndexes(Session &session);
void createSefImportIndexes(Session &session);

// A new workspace: the seventeen tables in creation order, then the four makers.
void createWorkspaceSchema(Session &session);

// The statement of the turnover-book number index, keyed on the local calendar year.
QString kpoYearNumberIndexSql();
// The trigger that guards imported documents, built from its 43 columns.
QString sefImportImmutableTriggerSql();

enum class KpoIndexMend { AlreadyCurrent, Mended, KeptOld };
// Replaces a turnover-book index of the older UTC-year form, in one transaction. When the
// rows collide under the corrected key, the old index stays and KeptOld is returned (with
// SQLite's message in failure).
KpoIndexMend mendKpoYearNumberIndex(Session &session, QString *failure = nullptr);

} // namespace korvik::database::schema

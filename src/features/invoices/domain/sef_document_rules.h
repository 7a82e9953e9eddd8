#pragma once

#include <QString>

#include <optional>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// What a document's relation to SEF allows, decided from its row alone. Every caller (the
// invoicing core before a change, the editor's content lock, the actions, the badges, the
// SEF services) asks here, so the rules cannot drift apart. None of them touches the
// database.

// The document was written in this application ("local_created").
bool mayCreateSefDocument(const database::Invoice &invoice);
// The document was imported from SEF ("sef_import").
bool isSefImport(const database::Invoice &invoice);

// SEF has seen, or may have seen, the document: any SEF id (even 0), a send that may have
// arrived, or any storno state. A send that ended "failed" or "authenticationFailed" never
// reached SEF and is no exposure.
bool hasSefExposure(const database::Invoice &invoice);

// The content may no longer change: exposed, imported, or carrying a status SEF reported.
bool isSefContentLocked(const database::Invoice &invoice);
// Throws StateError with the user text when the content is locked.
void requireSefContentEditable(const database::Invoice &invoice);

// The row carries SEF evidence (an exposure, a request id, an attempt time or a remote status)
// and must stay: a failed send is still the record of what was tried.
bool mustPreserveSefRecord(const database::Invoice &invoice);
// Throws StateError with the user text when the record must be preserved.
void requireSefRecordDeletable(const database::Invoice &invoice);

// SEF holds a confirmed document: a positive SEF id, and not an uncertain send that no
// synchronisation or status read has confirmed since.
bool hasConfirmedSefDocument(const database::Invoice &invoice);

// SEF reported "Storno" at a stored status read and the storno itself was confirmed.
bool isSefStornoConfirmed(const database::Invoice &invoice);

// A storno request may go to SEF now: an issued invoice (never an advance), sent with a sales
// id, of a known environment, whose last read status is one SEF allows a storno from, with no
// storno under way or done. A storno refused for the API key may be tried again.
bool canStornoOnSef(const database::Invoice &invoice);

// SEF confirmed a storno that the local books do not show yet. A locally created advance is
// not reconciled this way: its storno goes through its final invoices.
bool needsLocalStornoReconciliation(const database::Invoice &invoice);

// The Serbian label of a status text SEF reported ("Approved" is "Prihvaćeno"); an unknown text
// is shown as it is, and no status at all as "Nepoznat status". Case-sensitive, as SEF writes
// them.
QString sefStornoStatusLabel(const std::optional<QString> &remoteStatus);

} // namespace korvik::invoices

#pragma once

// Enumerations of the invoicing core that are never stored: their values are results and
// choices passed between the services and the screens.

namespace korvik::invoices {

// How a generated PDF reaches the user: saved to a chosen file, handed to the printing
// dialog, or to the share sheet.
enum class PdfExportAction { download, print, share };

// What became of an e-mail hand-off.
enum class InvoiceEmailOutcome {
    composerOpenedWithAttachment,
    composerOpenedWithoutAttachment,
    shareSheetOpened,
    shareUnconfirmed,
    cancelled,
    unavailable
};

// The result of a local storno.
enum class LocalStornoResult { cancelled, alreadyCancelled };

// The way a storno has to go: locally only, through SEF first, as a local reconciliation of
// a storno that SEF already confirmed, or nowhere because the document is already cancelled.
enum class InvoiceStornoRoute { local, sef, reconcile, alreadyCancelled };

// What the recovery of an uncertain SEF send proved: the document is on SEF and the invoice
// now carries its ids; SEF explicitly refused the request and the send is marked failed;
// nothing could be proven and sending stays blocked; or the user has to name the SEF sales
// invoice id of the document to check.
enum class SefRecoveryResult { confirmed, rejected, unresolved, needsSalesId };

} // namespace korvik::invoices

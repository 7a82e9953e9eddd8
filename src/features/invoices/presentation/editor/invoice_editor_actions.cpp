// What the editor's controls hand on: the client, the item type, a catalog item, the
// dates and one discount for every row. Each waits for its dialog or screen and changes the
// state only while the page is still there.

#include "app/hooks/task_runner.h"
#include "core/forms/ui/action_feedback.h"
#include "features/invoices/presentation/editor/invoice_editor_form.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"

namespace korvik::invoices {

namespace {

// The pickers' range, widened to take in the date they are opened with: the picker refuses
// a selected date outside its range.
forms::DatePickerRequest pickerRequest(QDate initial, std::optional<QDate> selected)
{
    forms::DatePickerRequest request;
    request.firstDate = QDate(2000, 1, 1);
    request.lastDate = QDate(2100, 1, 1);
    for (const std::optional<QDate> &day : {std::optional<QDate>(initial), selected}) {
        if (!day)
            continue;
        request.firstDate = std::min(request.firstDate, *day);
        request.lastDate = std::max(request.lastDate, *day);
    }
    request.initialDate = initial;
    request.selectedDate = selected;
    return request;
}

} // namespace

void InvoiceEditorPage::selectClient(const database::Client &client)
{
    m_state->set(&InvoiceEditorFields::client, std::optional<database::Client>(client));
    m_state->set(&InvoiceEditorFields::clientId, std::optional<qint64>(client.id));
}

QCoro::Task<> InvoiceEditorPage::addClient()
{
    QPointer<InvoiceEditorPage> self(this);
    const std::optional<database::Client> client = co_await m_dialogs.addClient(this, m_state->fields().market);
    if (!self || !client)
        co_return;
    selectClient(*client);
    m_state->set(&InvoiceEditorFields::clientFieldRevision, m_state->fields().clientFieldRevision + 1);
}

void InvoiceEditorPage::changeType(InvoiceType type)
{
    // Every row keeps its texts; the new type only reads them by its own rules.
    if (m_state->asksTypeSwitch(type)) {
        app::startTask(confirmTypeSwitch(type));
        return;
    }
    m_state->set(&InvoiceEditorFields::invoiceType, type);
}

QCoro::Task<> InvoiceEditorPage::chooseCatalogItem(QPointer<InvoiceItemFields> row)
{
    QPointer<InvoiceEditorPage> self(this);
    if (!row)
        row = m_state->activeItem();
    const std::optional<database::CatalogItem> item =
        co_await m_dialogs.pickCatalogItem(this, m_state->fields().currency);
    if (!self || !item || !row)
        co_return;
    row->applyCatalog(*item);
    m_state->setActiveItem(row);
}

QCoro::Task<> InvoiceEditorPage::pickDate(InvoiceEditorDateKind kind)
{
    QPointer<InvoiceEditorPage> self(this);
    const InvoiceEditorFields &f = m_state->fields();
    const std::optional<QDate> current = kind == InvoiceEditorDateKind::supply ? f.supplyDate : f.issueDate;
    const std::optional<QDate> other = kind == InvoiceEditorDateKind::supply ? f.issueDate : f.supplyDate;
    const QDate initial = current.value_or(other.value_or(f.dateFallback));
    const std::optional<QDate> picked = co_await m_dialogs.pickDate(this, pickerRequest(initial, current));
    if (!self || !picked)
        co_return;
    if (kind == InvoiceEditorDateKind::supply)
        m_state->set(&InvoiceEditorFields::supplyDate, picked);
    else
        m_state->set(&InvoiceEditorFields::issueDate, picked);
    // A foreign document's rate belongs to its issue day: dropped, then loaded for the new one.
    if (kind == InvoiceEditorDateKind::issue && m_state->isForeign()) {
        m_state->invalidateExchangeRate();
        co_await loadExchangeRate(false);
    }
}

QCoro::Task<> InvoiceEditorPage::pickProformaValidity()
{
    QPointer<InvoiceEditorPage> self(this);
    const QDate current = m_state->fields().validUntil;
    const std::optional<QDate> picked = co_await m_dialogs.pickDate(this, pickerRequest(current, current));
    if (!self || !picked)
        co_return;
    m_state->set(&InvoiceEditorFields::validUntil, *picked);
}

QCoro::Task<> InvoiceEditorPage::applyGlobalDiscount()
{
    QPointer<InvoiceEditorPage> self(this);
    const std::optional<qint64> basisPoints = co_await m_dialogs.globalDiscount(this);
    if (!self || !basisPoints)
        co_return;
    m_state->applyGlobalDiscount(*basisPoints);
}

} // namespace korvik::invoices

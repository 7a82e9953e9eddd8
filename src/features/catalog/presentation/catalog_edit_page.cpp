/*
 * Builds the form that creates, edits or deletes one catalog item; whether an item was passed in
 * decides the title, the starting values and whether there is a delete button. Field validators
 * run first on save, then the texts are gathered into a draft for the repository, which checks
 * them again. Save and delete are coroutines that can outlive the page, so they hold a guarded
 * pointer to it and test it after waiting. A successful save closes the page with the stored item
 * as its result; a delete closes it without one.
 */
#include "features/catalog/presentation/catalog_edit_page.h"

#include "app/design/design_grid.h"
#include "app/design/design_section.h"
#include "app/design/field_wheel.h"
#include "app/design/lumeno_action_row.h"
#include "app/design/lumeno_page_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_scrolling_body.h"
#include "app/design/lumeno_surface.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "core/errors/user_text.h"
#include "core/formatters/currency_formatter.h"
#include "core/forms/form_validators.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirm_dialog.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/data/catalog_repository.h"
#include "features/catalog/domain/catalog_rules.h"
#include "features/invoices/domain/service_suggestions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::catalog {

using app::navigation::Navigator;
using database::CatalogItem;
using forms::FormField;

// The stored kind goes through `fromDatabase` and back to a code, so `m_kind` is always one of the
// two offered codes; with no item, the empty text gives "service". The initialiser reads `m_item`,
// not the parameter, which has been moved from by then.
CatalogEditPage::CatalogEditPage(std::optional<CatalogItem> item, std::optional<QString> currency, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)),
      m_kind(CatalogItemKind::fromDatabase(m_item ? m_item->kind : QString()).code())
{
    setObjectName(QStringLiteral("catalogEditPage"));
    auto *body = new design::LumenoScrollingBody;
    // Every field below is created against this form, which is what `save` validates as a whole.
    m_form = new forms::Form(body->content());
    body->addBlock(new design::LumenoPageHeader(title(), {},
                                                m_item ? design::DesignIcon::StorageBox : design::DesignIcon::BoxAdd));

    QList<design::TrevaloSegment<QString>> kinds;
    for (CatalogItemKind kind : CatalogItemKind::values())
        kinds.append({kind.code(), kind.label()});
    // The callback reaches the control through the member because the control does not exist yet
    // when the lambda is written. It updates both `m_kind`, which `save` reads, and the shown
    // selection.
    m_kindControl = design::makeTrevaloSegmentedControl<QString>(kinds, m_kind, [this](const QString &kind) {
        m_kind = kind;
        m_kindControl->setSelected(kind);
    });
    m_kindControl->setObjectName(QStringLiteral("catalogKind"));
    body->addBlock(new design::DesignSection(QStringLiteral("Vrsta stavke"), m_kindControl));

    auto *name = new QLineEdit(m_item ? m_item->name : QString());
    m_name = FormField::labelled(*m_form, name, QStringLiteral("catalogName"), QStringLiteral("Naziv"), true);
    m_name->setValidator([](const std::optional<QString> &text) {
        return forms::requiredFieldValidator(text, QStringLiteral("Unesite naziv stavke"));
    });

    auto *unit = new QComboBox;
    design::takeWheelOnlyWhenFocused(unit);
    // The list only suggests units; the user may type another one, and the validator asks just
    // that it is filled in.
    unit->setEditable(true);
    const QString currentUnit = m_item ? m_item->unit.value_or(QString()) : QString();
    unit->addItems(invoices::invoiceUnits({}, currentUnit));
    // This must follow `addItems`, since a blank unit falls back to the first suggestion. A stored
    // " kom " is shown as "kom".
    unit->setCurrentText(currentUnit.trimmed().isEmpty() ? unit->itemText(0) : currentUnit.trimmed());
    m_unit = FormField::labelled(*m_form, unit, QStringLiteral("catalogUnit"), QStringLiteral("Jedinica mere"), true);
    m_unit->setValidator([](const std::optional<QString> &text) {
        return forms::requiredFieldValidator(text, QStringLiteral("Unesite jedinicu mere"));
    });

    // An item without a price gives an empty field, while a price of 0 shows as "0,00", so the two
    // stay distinct when saved again.
    auto *price = new QLineEdit(m_item && m_item->priceMinor ? priceText(*m_item->priceMinor) : QString());
    price->setPlaceholderText(QStringLiteral("Bez podrazumevane cene"));
    m_price = FormField::labelled(*m_form, price, QStringLiteral("catalogPrice"), QStringLiteral("Cena"), false);
    m_price->setValidator([](const std::optional<QString> &text) { return priceError(text.value_or(QString())); });

    m_currency = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_currency);
    m_currency->addItems(catalogCurrencies());
    // A currency given by the caller wins over the item's own, and a new item without either
    // starts in RSD.
    const QString shownCurrency = currency ? *currency : (m_item ? m_item->currency : QStringLiteral("RSD"));
    // `setCurrentText` on a list that is not editable ignores a text it cannot find. Without the
    // added entry the box would stay on RSD, the first one, and a save would silently change the
    // item's currency. Showing the code does not make it valid: the repository still refuses
    // currencies outside `catalogCurrencies`.
    if (m_currency->findText(shownCurrency) < 0)
        m_currency->addItem(shownCurrency); // a stored code of an older program stays visible
    m_currency->setCurrentText(shownCurrency);
    // The picker asks for an item of its document's currency; it cannot become another one.
    m_currency->setEnabled(!currency);
    FormField *currencyField =
        FormField::labelled(*m_form, m_currency, QStringLiteral("catalogCurrency"), QStringLiteral("Valuta"), false);

    body->addBlock(new design::DesignSection(
        QStringLiteral("Podaci o stavci"),
        new design::LumenoSurface({new design::DesignGrid({m_name, m_unit, m_price, currencyField}, 260, 2)})));

    auto *description = new QPlainTextEdit(m_item ? m_item->description.value_or(QString()) : QString());
    // Tab moves on to the next control instead of inserting a tab character into the description.
    description->setTabChangesFocus(true);
    description->setFixedHeight(96);
    m_description =
        FormField::labelled(*m_form, description, QStringLiteral("catalogDescription"), QStringLiteral("Opis"), false);
    body->addBlock(new design::DesignSection(QStringLiteral("Opis"), new design::LumenoSurface({m_description})));

    m_saveButton = new QPushButton(QStringLiteral("Sačuvaj"));
    m_saveButton->setObjectName(QStringLiteral("catalogSave"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { app::startTask(save()); });
    QList<QWidget *> actions{m_saveButton};
    // Only a stored item can be deleted, so a new one gets no such button.
    if (m_item) {
        auto *remove = new QPushButton(QStringLiteral("Obriši stavku"));
        remove->setObjectName(QStringLiteral("catalogDelete"));
        remove->setProperty("variant", QStringLiteral("outlined"));
        connect(remove, &QPushButton::clicked, this, [this] { app::startTask(deleteItem()); });
        actions.append(remove);
    }
    auto *cancel = new QPushButton(QStringLiteral("Otkaži"));
    cancel->setObjectName(QStringLiteral("catalogCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    actions.append(cancel);
    body->addBlock(new design::LumenoActionRow(actions));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the scaffold to the page's layout makes the page its parent, so it is destroyed
    // together with the page.
    layout->addWidget(new design::LumenoPageScaffold(body));
}

QString CatalogEditPage::title() const
{
    return m_item ? QStringLiteral("Izmena stavke") : QStringLiteral("Nova stavka");
}

// Turns hundredths into text with a decimal comma and always two decimals: 125000 becomes
// "1250,00", 5 becomes "0,05" and -1250 becomes "-12,50".
QString CatalogEditPage::priceText(qint64 priceMinor)
{
    // The amount's own digits, as the field reads them back; no thousands separators to trip
    // over when the user edits the text.
    const QString sign = priceMinor < 0 ? QStringLiteral("-") : QString();
    // The sign is removed in unsigned arithmetic because the lowest qint64 has no positive
    // counterpart and negating it directly would overflow.
    const quint64 magnitude = priceMinor < 0 ? quint64(0) - quint64(priceMinor) : quint64(priceMinor);
    return sign + QString::number(magnitude / 100) + QLatin1Char(',') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// An empty result means the text is acceptable. Blank text passes because the price is optional,
// and 0 passes because only amounts below it are refused.
std::optional<QString> CatalogEditPage::priceError(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<qint64> minor = formatters::parseDecimalToMinor(text.trimmed(), 2);
    if (!minor)
        return QStringLiteral("Unesite cenu kao broj sa najviše dve decimale");
    if (*minor < 0)
        return QStringLiteral("Cena ne može biti negativna");
    return std::nullopt;
}

QCoro::Task<> CatalogEditPage::save()
{
    // The busy test comes first, so a second click during a running save neither validates again
    // nor starts another write.
    if (m_busy || !forms::CentralFormValidation::validateWithFeedback(*m_form))
        co_return;
    // Becomes null if the page is destroyed while the coroutine waits; after each wait it has to
    // be tested before any member is used.
    QPointer<CatalogEditPage> self(this);
    CatalogItemDraft draft;
    draft.id = m_item ? std::optional<qint64>(m_item->id) : std::nullopt;
    draft.kind = m_kind;
    draft.name = m_name->text();
    draft.unit = m_unit->text();
    draft.currency = m_currency->currentText();
    draft.description = m_description->text();
    const QString price = m_price->text().trimmed();
    // A blank field leaves the draft without a price. Other text has already passed `priceError`,
    // which uses the same parser and the same two decimals.
    if (!price.isEmpty())
        draft.priceMinor = formatters::parseDecimalToMinor(price, 2);
    // Set before the first wait, so that a save or delete started meanwhile returns at once.
    m_busy = true;
    m_saveButton->setEnabled(false);
    try {
        // The local shared pointer keeps the repository alive across both waits, even if the page
        // goes away.
        const auto repository = app::providers::ProviderScope::require(this).read(catalogRepositoryProvider);
        const qint64 id = co_await repository->save(draft);
        // The item is read back so that the page returns what was stored, with its id and trimmed
        // texts, rather than what was typed.
        const std::optional<CatalogItem> saved = co_await repository->findById(id);
        // One test after both waits is enough, since nothing between them touches the page. The
        // write itself is finished even if the user has left.
        if (!self)
            co_return;
        // The row can be gone between the two calls. The throw lands in the handler below, so this
        // is reported like any failed save.
        if (!saved)
            throw StateError(QStringLiteral("Stavka nije pronađena."));
        forms::showActionFeedback(this, QStringLiteral("Stavka je sačuvana."), forms::FeedbackKind::Success);
        if (auto *navigator = Navigator::of(this))
            navigator->pop(QVariant::fromValue(*saved));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The typed texts are kept and the button works again, so the user can correct the input
        // and retry.
        m_busy = false;
        m_saveButton->setEnabled(true);
        forms::showActionFeedback(this,
                                  userFacingText(error, QStringLiteral("Stavka nije sačuvana. Pokušajte ponovo.")),
                                  forms::FeedbackKind::Error);
    }
}

QCoro::Task<> CatalogEditPage::deleteItem()
{
    if (!m_item || m_busy)
        co_return;
    QPointer<CatalogEditPage> self(this);
    // Copied before the dialog opens, so the later removal does not need to read the page's item.
    const qint64 id = m_item->id;
    const bool confirmed = co_await forms::confirmAction(
        this, QStringLiteral("Obriši stavku"),
        QStringLiteral("Stavka „%1“ biće uklonjena iz kataloga. Izdate fakture je zadržavaju.").arg(m_item->name),
        QStringLiteral("Obriši"));
    // The page may have been closed while the dialog was open, so a confirmation alone is not
    // enough to continue.
    if (!confirmed || !self)
        co_return;
    try {
        const auto repository = app::providers::ProviderScope::require(this).read(catalogRepositoryProvider);
        co_await repository->remove(id);
        if (!self)
            co_return;
        forms::showActionFeedback(this, QStringLiteral("Stavka je obrisana."), forms::FeedbackKind::Success);
        // Closes without a value, whereas a save hands back the item.
        if (auto *navigator = Navigator::of(this))
            navigator->pop();
    } catch (const std::exception &error) {
        // With the page gone there is nowhere to show the message, so the failure ends here.
        if (self)
            forms::showActionFeedback(this,
                                      userFacingText(error, QStringLiteral("Stavka nije obrisana. Pokušajte ponovo.")),
                                      forms::FeedbackKind::Error);
    }
}

} // namespace korvik::catalog

/*
 * Shows catalog items as a table that can be searched and narrowed, and answers a click on a row.
 * The constructor builds the fixed controls once; after that only the contents of m_listHolder are
 * replaced. The first show subscribes through follow(), each provider state passes through take(),
 * and rebuild() redraws the list from m_items, the search text and m_currencyFilter. A clicked row
 * goes to choose() and the add button to createItem(); both work through the enclosing Navigator,
 * and m_pickerCurrency decides whether an item is popped as a result or opened in the form.
 */
#include "features/catalog/presentation/catalog_page.h"

#include "app/design/design_colors.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_section.h"
#include "app/design/design_table_heading.h"
#include "app/design/design_table_row.h"
#include "app/design/design_typography.h"
#include "app/design/layout_support.h"
#include "app/design/lumeno_page_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_scrolling_body.h"
#include "app/design/lumeno_surface.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "core/formatters/currency_formatter.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/domain/catalog_rules.h"
#include "features/catalog/presentation/catalog_edit_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::catalog {

using app::navigation::Navigator;
using database::CatalogItem;

namespace {

// Stretch factors of the four columns, used by the heading and by every row so that they line up.
// They add up to 12, so the name gets 5/12 of the width left after the spacing.
const QList<int> kShares{5, 2, 2, 3};

design::DesignLabel *cell(const QString &text)
{
    auto *label = new design::DesignLabel(text, 1);
    // Ignoring the text's own width leaves the column width to the stretch factors. Otherwise a
    // long text would push the columns of its row out of line with the heading.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QWidget *nameCell(const CatalogItem &item)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(cell(item.name));
    // A description of blanks alone counts as absent, so the row gets no empty second line.
    // simplified() also turns line breaks into single spaces, which keeps a multi-line description
    // in one paragraph.
    if (item.description && !item.description->trimmed().isEmpty()) {
        auto *description = cell(item.description->simplified());
        description->setFont(design::designFont(design::TextStyle::BodySmall, description->font()));
        description->setInk([](const design::DesignColors &colors) { return colors.onSurfaceVariant; });
        column->addWidget(description);
    }
    // The row lays out this box, not the labels inside it, so the box needs the same width policy
    // as the plain cells.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return box;
}

QWidget *rowContent(const CatalogItem &item)
{
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(nameCell(item), kShares[0]);
    line->addWidget(cell(CatalogItemKind::fromDatabase(item.kind).label()), kShares[1]);
    line->addWidget(cell(item.unit.value_or(QString())), kShares[2]);
    // The test is for a price being present, not for its amount: a price of 0 is still formatted
    // as a price, and only a missing one shows the "Bez cene" text with the currency.
    line->addWidget(cell(item.priceMinor ? formatters::formatCurrency(*item.priceMinor, item.currency)
                                         : QStringLiteral("Bez cene · ") + item.currency),
                    kShares[3]);
    return content;
}

QWidget *messageCard(const QString &text)
{
    auto *label = new design::DesignLabel(text);
    label->setObjectName(QStringLiteral("catalogListMessage"));
    return new design::LumenoSurface({label});
}

} // namespace

CatalogPage::CatalogPage(std::optional<QString> currency, QWidget *parent)
    : QWidget(parent), m_pickerCurrency(std::move(currency)), m_search(new QLineEdit)
{
    setObjectName(QStringLiteral("catalogPage"));
    auto *body = new design::LumenoScrollingBody;

    auto *create = new QPushButton(QStringLiteral("Nova stavka"));
    create->setObjectName(QStringLiteral("catalogNew"));
    create->setProperty("variant", QStringLiteral("add"));
    create->setIcon(design::designIcon(design::DesignIcon::BoxAdd));
    connect(create, &QPushButton::clicked, this, [this] { app::startTask(createItem()); });
    body->addBlock(new design::LumenoPageHeader(QStringLiteral("Katalog"), {create}));

    auto *tools = new QWidget;
    auto *toolColumn = new QVBoxLayout(tools);
    toolColumn->setContentsMargins(0, 0, 0, 0);
    toolColumn->setSpacing(12);
    // The picker has no currency control, so m_currencyFilter stays empty there and rebuild() lets
    // every received item through.
    if (m_pickerCurrency) {
        auto *note = new design::DesignLabel(
            QStringLiteral("Izaberite stavku u valuti %1 ili dodajte novu.").arg(*m_pickerCurrency));
        note->setObjectName(QStringLiteral("catalogPickerNote"));
        toolColumn->addWidget(note);
    } else {
        // The empty code stands for all currencies and equals the initial m_currencyFilter, so the
        // control and the list start in agreement.
        QList<design::TrevaloSegment<QString>> filters{{QString(), QStringLiteral("Sve valute")}};
        for (const QString &code : catalogCurrencies())
            filters.append({code, code});
        // The callback stores the code before rebuild(), which reads it, and marks the chosen
        // segment on the control itself.
        m_filter = design::makeTrevaloSegmentedControl<QString>(filters, QString(), [this](const QString &code) {
            m_currencyFilter = code;
            m_filter->setSelected(code);
            rebuild();
        });
        m_filter->setObjectName(QStringLiteral("catalogCurrencyFilter"));
        toolColumn->addWidget(m_filter);
    }
    m_search->setObjectName(QStringLiteral("catalogSearch"));
    m_search->setPlaceholderText(QStringLiteral("Pretraga po nazivu, opisu ili jedinici"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &CatalogPage::rebuild);
    toolColumn->addWidget(m_search);
    // rebuild() writes into this layout, so it must exist before anything changes the search text
    // or calls rebuild().
    m_listHolder = new QVBoxLayout;
    m_listHolder->setContentsMargins(0, 0, 0, 0);
    toolColumn->addLayout(m_listHolder);
    body->addBlock(new design::DesignSection(m_pickerCurrency ? QStringLiteral("Stavke u valuti ") + *m_pickerCurrency
                                                              : QStringLiteral("Stavke kataloga"),
                                             tools));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(body));

    // Set before the first rebuild(), which shows this text as a card until a value or an error
    // arrives.
    m_message = QStringLiteral("Učitavanje kataloga…");
    rebuild();
}

// Qt sends a show event each time the page becomes visible again; follow() makes sure that only
// the first one subscribes.
void CatalogPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

void CatalogPage::follow()
{
    if (m_following)
        return;
    // Set before the scope check, so a page shown without a provider scope keeps its message on
    // later shows too and does not look again.
    m_following = true;
    if (!app::providers::ProviderScope::containerOf(this)) {
        m_message = QStringLiteral("Katalog trenutno nije dostupan.");
        rebuild();
        return;
    }
    // The listener holds a guarded pointer, so a state delivered after the page is destroyed is
    // dropped.
    QPointer<CatalogPage> self(this);
    auto listener = [self](const app::providers::AsyncValue<QList<CatalogItem>> &state) {
        if (self)
            self->take(state);
    };
    if (m_pickerCurrency)
        app::providers::listenWhileAlive(this, catalogItemsInCurrencyProvider(*m_pickerCurrency), listener);
    else
        app::providers::listenWhileAlive(this, catalogItemsProvider, listener);
}

// A value wins over an error. Once a list has loaded, m_loaded stays true, so a later error
// changes only m_message and the last items remain on screen. A state with neither leaves the
// current message in place.
void CatalogPage::take(const app::providers::AsyncValue<QList<CatalogItem>> &state)
{
    if (state.hasValue()) {
        m_items = state.value();
        m_loaded = true;
    } else if (state.hasError()) {
        m_message = QStringLiteral("Katalog trenutno nije dostupan.");
    }
    rebuild();
}

void CatalogPage::rebuild()
{
    design::clearLayoutLater(m_listHolder);
    // Cleared before the early returns below, so shownItemIds() is empty whenever a message card
    // replaces the table.
    m_shownIds.clear();
    if (!m_loaded) {
        m_listHolder->addWidget(messageCard(m_message));
        return;
    }
    QList<CatalogItem> matches;
    // The text search runs first, then the currency filter on its result. With "EUR" chosen and
    // hits in RSD, EUR and EUR, two rows remain, in the order the search returned them.
    for (const CatalogItem &item : filterCatalogItems(m_items, m_search->text())) {
        if (m_currencyFilter.isEmpty() || item.currency == m_currencyFilter)
            matches.append(item);
    }
    if (matches.isEmpty()) {
        // Tells an empty catalog from a search or currency filter without hits; only the first
        // case invites the user to add an item.
        const bool empty = m_items.isEmpty();
        m_listHolder->addWidget(
            messageCard(empty ? QStringLiteral("Katalog je prazan. Dodajte uslugu ili proizvod dugmetom „Nova stavka“.")
                              : QStringLiteral("Nijedna stavka ne odgovara pretrazi.")));
        return;
    }
    QList<QWidget *> rows{design::DesignTableHeading::fromTitles(
        {QStringLiteral("Naziv"), QStringLiteral("Vrsta"), QStringLiteral("Jedinica"), QStringLiteral("Cena")},
        kShares)};
    QPointer<CatalogPage> self(this);
    for (const CatalogItem &item : matches) {
        // Each row keeps its own copy of the item, so a click acts on what the row shows even
        // after take() has replaced m_items.
        auto *row = new design::DesignTableRow(rowContent(item), [self, item] {
            if (self)
                app::startTask(self->choose(item));
        });
        row->setObjectName(QStringLiteral("catalog-row-") + QString::number(item.id));
        rows.append(row);
        m_shownIds.append(item.id);
    }
    auto *surface = new design::LumenoSurface(rows);
    surface->setObjectName(QStringLiteral("catalogList"));
    m_listHolder->addWidget(surface);
}

// The item is taken by value because a coroutine keeps its parameters in its frame, where a
// reference could dangle once the push suspends.
QCoro::Task<> CatalogPage::choose(CatalogItem item)
{
    QPointer<Navigator> stack = Navigator::of(this);
    if (!stack)
        co_return;
    if (m_pickerCurrency) {
        stack->pop(QVariant::fromValue(item));
        co_return;
    }
    // The form's result is not used here: a saved or deleted item reaches the list through the
    // provider listener.
    auto build = [item] { return new CatalogEditPage(item); };
    co_await stack->push(std::move(build));
}

QCoro::Task<> CatalogPage::createItem()
{
    QPointer<CatalogPage> self(this);
    QPointer<Navigator> stack = Navigator::of(this);
    if (!stack)
        co_return;
    // Copied to a local because the page may be gone when the push resumes; after that point
    // members may be read only once self has been checked.
    const std::optional<QString> currency = m_pickerCurrency;
    auto build = [currency] { return new CatalogEditPage(std::nullopt, currency); };
    // Going back from the form gives a value that does not convert to CatalogItem, so the picker
    // then stays open. When browsing, currency is absent and the result is dropped.
    const QVariant created = co_await stack->push(std::move(build));
    // The picker hands the new item straight to its caller.
    if (self && currency && created.canConvert<CatalogItem>() && stack)
        stack->pop(created);
}

} // namespace korvik::catalog

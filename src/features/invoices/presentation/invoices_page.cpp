/*
 * Runs the invoice list page as a stack of three phases: a progress bar, a failure text and the
 * scrolled content. The constructor builds all of them, and showing the page subscribes it to the
 * document stream, whose values and errors pick the phase. Filter controls write into m_filters
 * and call refresh(), which derives the rows from m_filters and m_documents. Window width is
 * handled apart from that and only changes field widths and the row form. buildHeader() has to
 * come before the first applyWindowWidth() and refresh(), since both use widgets it creates.
 */
#include "features/invoices/presentation/invoices_page.h"

#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_table_heading.h"
#include "app/design/design_typography.h"
#include "app/design/field_wheel.h"
#include "app/design/flow_layout.h"
#include "app/design/lumeno_design.h"
#include "app/design/lumeno_page_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/window_width_watcher.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "features/invoices/presentation/invoice_rows_view.h"
#include "features/invoices/presentation/new_invoice_menu.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvik::invoices {

using app::navigation::Navigator;

namespace {

const QStringList kColumns{QStringLiteral("Broj / Klijent"), QStringLiteral("Datum / Opis"), QStringLiteral("Iznos"),
                           QStringLiteral("Status"),         QStringLiteral("SEF"),          QStringLiteral("Akcije")};

// The columns of the table rows: three flexible ones, then status, SEF and actions at
// fixed widths.
design::DesignTableHeading *tableHeading()
{
    QList<QWidget *> cells;
    // Read by the same index as kColumns, so a new column needs an entry here and in the list of
    // factors below. Zero marks a flexible column; the fixed ones take 150 + 155 + 48 = 353
    // together.
    const QList<int> fixed{0, 0, 0, 150, 155, 48};
    for (int i = 0; i < kColumns.size(); ++i) {
        auto *cell = new design::DesignLabel(kColumns.at(i), 1);
        cell->setObjectName(QStringLiteral("table-heading-") + kColumns.at(i));
        // An ignored horizontal size hint lets a flexible cell become narrower than its text, so a
        // long heading does not push the columns apart.
        if (fixed.at(i) > 0)
            cell->setFixedWidth(fixed.at(i));
        else
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cells.append(cell);
    }
    return new design::DesignTableHeading(cells, {3, 2, 2, 0, 0, 0});
}

// Adding the children to the layout makes the box their parent. The box itself has no parent yet,
// so the caller must place it in a layout or stack.
QWidget *centred(QList<QWidget *> children)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 48, 16, 48);
    layout->setSpacing(12);
    for (QWidget *child : children)
        layout->addWidget(child, 0, Qt::AlignHCenter);
    return box;
}

// Parameters are taken by value because the coroutine can still be suspended after its caller has
// returned. The page and the navigator are held through QPointer, so a page that is already gone,
// or one without a navigator, ends the task without pushing anything.
QCoro::Task<> pushPage(QPointer<QWidget> from, app::navigation::PageBuilder build)
{
    QPointer<Navigator> stack = from ? Navigator::of(from) : nullptr;
    if (!stack)
        co_return;
    co_await stack->push(std::move(build));
}

} // namespace

// Compares each filter with its default. The currency test asks whether a choice exists, not what
// it is: "RSD" is stored as false and still counts as an active filter.
bool InvoiceListFilters::isActive() const
{
    return !search.trimmed().isEmpty() || status != InvoiceStatusFilter::all || kind != QLatin1StringView("all") ||
           foreign.has_value() || year != 0;
}

// Translates the page's own "no filter" values into empty optionals: kind "all" and year 0 both
// become nullopt, while "advance" and 2024 are passed on as they are. The search text goes on
// untrimmed.
QList<InvoiceWorkspaceEntry> InvoiceListFilters::apply(const QList<InvoiceListItem> &items) const
{
    const std::optional<QString> kindCode =
        kind == QLatin1StringView("all") ? std::nullopt : std::optional<QString>(kind);
    return filterInvoiceWorkspace(kindCode, foreign, items, search, status,
                                  year == 0 ? std::nullopt : std::optional<int>(year));
}

// m_pages is declared first and so initialized first; later initializers must use the member,
// because the parameter has been moved from. The widgets are created without a parent and get one
// when they enter a layout, stack or scroll area.
InvoicesPage::InvoicesPage(InvoiceStatusFilter initialStatus, InvoicePages pages, QWidget *parent)
    : QWidget(parent), m_pages(std::move(pages)), m_width(new design::WindowWidthWatcher(this)),
      m_phases(new QStackedWidget), m_failure(new QLabel), m_scroll(new QScrollArea), m_emptyState(nullptr),
      m_noMatch(nullptr), m_list(new QWidget), m_heading(tableHeading()), m_rows(new InvoiceRowsView(m_pages)),
      m_count(new design::DesignLabel(QString(), 1))
{
    setObjectName(QStringLiteral("invoicesPage"));
    // Must be set before buildHeader(), which selects the status entry from m_filters.
    m_filters.status = initialStatus;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("invoicesLoading"));
    // An equal minimum and maximum make the bar a busy indicator, as there is no progress to
    // measure.
    progress->setRange(0, 0);
    progress->setMaximumWidth(240);
    progress->setTextVisible(false);
    m_phases->addWidget(centred({progress}));
    m_failure->setObjectName(QStringLiteral("invoicesFailure"));
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    m_phases->addWidget(centred({m_failure}));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto *bodyBox = new QWidget;
    auto *body = new QVBoxLayout(bodyBox);
    body->setSpacing(8);
    design::LumenoDesign::bindPagePadding(this, body);

    auto *emptyIcon = new QLabel;
    emptyIcon->setPixmap(design::tintedIcon(design::designIcon(design::DesignIcon::Receipt), 64,
                                            design::DesignColors::of(this).onSurfaceVariant)
                             .pixmap(64, 64));
    auto *emptyText = new design::DesignLabel(QStringLiteral("Još nema faktura"), 1);
    emptyText->setObjectName(QStringLiteral("invoicesEmpty"));
    QFont large = design::designFont(design::TextStyle::HeadlineSmall, emptyText->font());
    large.setBold(true);
    emptyText->setFont(large);
    m_emptyState = centred({emptyIcon, emptyText});
    auto *noMatch = new design::DesignLabel(QStringLiteral("Nema faktura koje odgovaraju izabranim filterima."));
    noMatch->setObjectName(QStringLiteral("invoicesNoMatch"));
    m_noMatch = centred({noMatch});

    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    m_heading->setObjectName(QStringLiteral("invoiceTableHeading"));
    list->addWidget(m_heading);
    list->addWidget(m_rows);
    list->addSpacing(12);
    m_count->setObjectName(QStringLiteral("invoiceCount"));
    m_count->setFont(design::designFont(design::TextStyle::BodySmall, m_count->font()));
    m_count->setInk([](const design::DesignColors &colors) { return colors.onSurfaceVariant; });
    list->addWidget(m_count);

    body->addWidget(m_emptyState);
    body->addWidget(m_noMatch);
    body->addWidget(m_list);
    column->addWidget(bodyBox);
    column->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("invoicesScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    m_phases->addWidget(m_scroll);
    // The loading phase stays up until a value or an error arrives.
    m_phases->setCurrentIndex(0);

    outer->addWidget(new design::LumenoPageScaffold(m_phases));
    connect(m_width, &design::WindowWidthWatcher::windowWidthChanged, this, &InvoicesPage::applyWindowWidth);
    // The current width is applied by hand, so the field widths and row form are right without
    // waiting for the window to change size.
    applyWindowWidth(m_width->windowWidth());
    // With no documents yet this only clears the rows and sets whether the clear and reset buttons
    // show, for instance when the page opens with a status already chosen.
    refresh();
}

InvoicesPage::~InvoicesPage() = default;

QWidget *InvoicesPage::buildHeader()
{
    m_domestic = new NewInvoiceMenu(InvoiceMarket::domestic);
    m_foreign = new NewInvoiceMenu(InvoiceMarket::foreign);
    for (NewInvoiceMenu *menu : {m_domestic, m_foreign}) {
        // Copied for each menu, so the callback knows its market without holding on to the loop's
        // pointer.
        const InvoiceMarket market = menu->market();
        connect(menu, &NewInvoiceMenu::kindChosen, this,
                [this, market](InvoiceDocumentKind kind) { openNew(market, kind); });
    }
    auto *existing = new QPushButton(QStringLiteral("Unesi postojeću"));
    existing->setObjectName(QStringLiteral("historicalInvoiceButton"));
    existing->setProperty("variant", QStringLiteral("outlined"));
    design::setTintedButtonIcon(existing, design::designIcon(design::DesignIcon::Add),
                                [](const design::DesignColors &colors) { return colors.primary; });
    connect(existing, &QPushButton::clicked, this, &InvoicesPage::openHistorical);

    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(0);
    design::LumenoDesign::bindPageHeaderPadding(this, layout);
    layout->addWidget(new design::LumenoPageHeader(QStringLiteral("Fakture"), {m_domestic, m_foreign, existing}));
    layout->addSpacing(8);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("invoiceSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Pretraži fakture..."));
    m_search->setAccessibleName(QStringLiteral("Pretraži fakture..."));
    m_search->addAction(design::designIcon(design::DesignIcon::Search), QLineEdit::LeadingPosition);
    m_clearSearch = m_search->addAction(design::designIcon(design::DesignIcon::Close), QLineEdit::TrailingPosition);
    m_clearSearch->setObjectName(QStringLiteral("clearInvoiceSearch"));
    m_clearSearch->setToolTip(QStringLiteral("Obriši pretragu"));
    m_clearSearch->setVisible(false);
    // Clearing the field emits textChanged, so the handler below updates the filter and the list;
    // no separate code is needed here.
    connect(m_clearSearch, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filters.search = text;
        refresh();
    });
    layout->addWidget(m_search);
    layout->addSpacing(8);

    m_currency = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_currency);
    m_currency->setObjectName(QStringLiteral("invoiceCurrencyFilter"));
    m_currency->addItem(QStringLiteral("Sve"), -1);
    m_currency->addItem(QStringLiteral("RSD"), 0);
    m_currency->addItem(QStringLiteral("Devizne"), 1);
    // Connected after the entries are added. The first addItem moves the index from -1 to 0, and a
    // handler running then would call refresh() while m_reset is still null. The other combo boxes
    // keep the same order.
    connect(m_currency, &QComboBox::currentIndexChanged, this, [this] {
        // The entry data -1, 0 and 1 become no value, false and true.
        const int value = m_currency->currentData().toInt();
        m_filters.foreign = value < 0 ? std::nullopt : std::optional<bool>(value == 1);
        refresh();
    });

    m_kind = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_kind);
    m_kind->setObjectName(QStringLiteral("invoiceKindFilter"));
    m_kind->addItem(QStringLiteral("Sve vrste"), QStringLiteral("all"));
    m_kind->addItem(QStringLiteral("Fakture"), QStringLiteral("invoice"));
    m_kind->addItem(QStringLiteral("Predračuni"), QStringLiteral("proforma"));
    m_kind->addItem(QStringLiteral("Avansni računi"), QStringLiteral("advance"));
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        m_filters.kind = m_kind->currentData().toString();
        refresh();
    });

    m_status = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_status);
    m_status->setObjectName(QStringLiteral("invoiceStatusFilter"));
    for (InvoiceStatusFilter status : InvoiceStatusFilter::values())
        m_status->addItem(status.label(), static_cast<int>(status));
    // Selected before the connection is made, so showing the initial status does not trigger a
    // refresh of a half-built page.
    m_status->setCurrentIndex(m_status->findData(static_cast<int>(m_filters.status)));
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] {
        m_filters.status = static_cast<InvoiceStatusFilter::Value>(m_status->currentData().toInt());
        refresh();
    });

    m_year = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_year);
    m_year->setObjectName(QStringLiteral("invoiceYearFilter"));
    // The only entry until documents arrive; refreshYears() adds the years and relies on this one
    // staying at index 0.
    m_year->addItem(QStringLiteral("Sve"), 0);
    connect(m_year, &QComboBox::currentIndexChanged, this, [this] {
        m_filters.year = m_year->currentData().toInt();
        refresh();
    });

    auto *filters = new QWidget;
    auto *flow = new design::FlowLayout(8, 8, filters);
    flow->setContentsMargins(0, 0, 0, 0);
    for (auto [label, combo] :
         {std::pair{QStringLiteral("Valuta"), m_currency}, std::pair{QStringLiteral("Vrsta dokumenta"), m_kind},
          std::pair{QStringLiteral("Status"), m_status}, std::pair{QStringLiteral("Godina"), m_year}}) {
        // Keeps a long entry from widening its box; the width comes from applyWindowWidth(), which
        // sets it on the fields gathered here.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(4);
        QWidget *field = filterField(label, combo);
        m_filterFields.append(field);
        flow->addWidget(field);
    }
    layout->addWidget(filters);

    m_reset = new QPushButton(QStringLiteral("Resetuj filtere"));
    m_reset->setObjectName(QStringLiteral("resetInvoiceFilters"));
    m_reset->setProperty("variant", QStringLiteral("text"));
    design::setTintedButtonIcon(m_reset, design::designIcon(design::DesignIcon::FilterOff),
                                [](const design::DesignColors &colors) { return colors.primary; });
    connect(m_reset, &QPushButton::clicked, this, &InvoicesPage::resetFilters);
    layout->addSpacing(4);
    layout->addWidget(m_reset, 0, Qt::AlignLeft);
    return box;
}

// Puts a caption above the combo box and makes the new field its parent. The combo box must
// already have its object name, as the field's name is derived from it: "invoiceYearFilter" gives
// "invoiceYearFilterField".
QWidget *InvoicesPage::filterField(const QString &label, QComboBox *combo)
{
    auto *field = new QWidget;
    field->setObjectName(combo->objectName() + QStringLiteral("Field"));
    auto *layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new design::DesignLabel(label, 1);
    caption->setFont(design::designFont(design::TextStyle::LabelSmall, caption->font()));
    caption->setInk([](const design::DesignColors &colors) { return colors.onSurfaceVariant; });
    layout->addWidget(caption);
    layout->addWidget(combo);
    // The caption is a separate label with no link to the box, so the name is also given to
    // assistive tools directly.
    combo->setAccessibleName(label);
    return field;
}

const QList<InvoiceWorkspaceEntry> &InvoicesPage::shownEntries() const
{
    return m_rows->entries();
}

bool InvoicesPage::usesTableRows() const
{
    return m_rows->tableRows();
}

NewInvoiceMenu *InvoicesPage::newMenu(InvoiceMarket market) const
{
    return market == InvoiceMarket::domestic ? m_domestic : m_foreign;
}

void InvoicesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

// Runs on every show but subscribes once. Without a provider container it returns before
// m_following is set, so a later show tries again.
void InvoicesPage::follow()
{
    if (m_following || !app::providers::ProviderScope::containerOf(this))
        return;
    m_following = true;
    QPointer<InvoicesPage> self(this);
    app::providers::listenWhileAlive(this, app::invoicesProvider,
                                     [self](const app::providers::AsyncValue<QList<InvoiceListItem>> &state) {
                                         if (!self)
                                             return;
                                         // The error is tested first, so a state that carries both
                                         // an error and a value shows the failure. A state with
                                         // neither leaves the current phase as it is.
                                         if (state.hasError())
                                             self->showFailure(state.error());
                                         else if (state.hasValue())
                                             self->showDocuments(state.value());
                                     });
}

// The list is stored first because refreshYears() and refresh() both read m_documents. Switching
// to the scroll area also brings the page back from an earlier failure.
void InvoicesPage::showDocuments(QList<InvoiceListItem> items)
{
    m_documents = std::move(items);
    refreshYears();
    m_phases->setCurrentWidget(m_scroll);
    refresh();
}

// m_documents and the filters are left alone, so only the visible phase changes and the next value
// can replace the message.
void InvoicesPage::showFailure(std::exception_ptr failure)
{
    m_failure->setText(QStringLiteral("Fakture nisu dostupne: ") +
                       userFacingText(failure, QStringLiteral("Pokušajte ponovo.")));
    // The stack holds the centred box around the label, not the label, so the phase is reached
    // through the parent.
    m_phases->setCurrentWidget(m_failure->parentWidget());
}

void InvoicesPage::refreshYears()
{
    QList<int> years = availableInvoiceYears(m_documents.value_or(QList<InvoiceListItem>()), QDate::currentDate());
    // A chosen year stays a choice while it is chosen, even when its last document went.
    if (m_filters.year != 0 && !years.contains(m_filters.year)) {
        // The appended year lands at the end and is then sorted into place, newest first: 2025,
        // 2023 with 2024 chosen becomes 2025, 2024, 2023.
        years.append(m_filters.year);
        std::sort(years.begin(), years.end(), std::greater<>());
    }
    QList<int> shown;
    // Starts at 1 to skip the "Sve" entry, which is not a year. When the remaining entries equal
    // the new list, order included, the combo box is not rebuilt.
    for (int i = 1; i < m_year->count(); ++i)
        shown.append(m_year->itemData(i).toInt());
    if (shown == years)
        return;
    // Without the blocker, clear() would report an index of -1, the handler would read its missing
    // data as 0, and the chosen year would be lost from m_filters before it could be selected
    // again below.
    const QSignalBlocker blocker(m_year);
    m_year->clear();
    m_year->addItem(QStringLiteral("Sve"), 0);
    for (int year : years)
        m_year->addItem(QString::number(year), year);
    // A year that is not found gives -1, which is raised to 0 and so selects "Sve".
    m_year->setCurrentIndex(std::max(0, m_year->findData(m_filters.year)));
}

void InvoicesPage::refresh()
{
    // This looks at the raw text while isActive() trims it: a search of two blanks shows the clear
    // button but does not by itself show the reset button.
    m_clearSearch->setVisible(!m_filters.search.isEmpty());
    m_reset->setVisible(m_filters.isActive());
    // No list has arrived yet, which is different from an empty list, so neither of the two
    // messages is chosen.
    if (!m_documents) {
        m_rows->setEntries({});
        return;
    }
    const bool empty = m_documents->isEmpty();
    QList<InvoiceWorkspaceEntry> entries = empty ? QList<InvoiceWorkspaceEntry>() : m_filters.apply(*m_documents);
    // Exactly one of the three is visible: no documents gives the empty state, 12 documents with
    // no match give the no-match text, and 12 with 5 matches give the list and a count of 5.
    m_emptyState->setVisible(empty);
    m_noMatch->setVisible(!empty && entries.isEmpty());
    m_list->setVisible(!entries.isEmpty());
    m_count->setText(QStringLiteral("Prikazano: ") + QString::number(entries.size()) + QStringLiteral(" dokumenata"));
    // The entries are moved away here, so the count and the visibility above have to be worked out
    // first.
    m_rows->setEntries(std::move(entries));
}

void InvoicesPage::resetFilters()
{
    {
        // The controls are reset silently; otherwise each one that changed would filter the whole
        // list again. The blockers end with this scope, and the single refresh() at the end does
        // the work.
        const QSignalBlocker search(m_search);
        const QSignalBlocker currency(m_currency);
        const QSignalBlocker kind(m_kind);
        const QSignalBlocker status(m_status);
        const QSignalBlocker year(m_year);
        m_search->clear();
        m_currency->setCurrentIndex(0);
        m_kind->setCurrentIndex(0);
        // Reset goes to every status, not back to the status the page was opened with.
        m_status->setCurrentIndex(m_status->findData(static_cast<int>(InvoiceStatusFilter::all)));
        m_year->setCurrentIndex(0);
    }
    // The silenced handlers did not touch m_filters, so it is set to its defaults here.
    m_filters = InvoiceListFilters();
    // Comes after the filters are cleared: a year kept in the choices only because it was chosen
    // can now be dropped.
    refreshYears();
    refresh();
}

void InvoicesPage::applyWindowWidth(int width)
{
    // Below 600 a field gets half of the width left after 42, but at least 80: a window of 400
    // gives 179, one of 180 would give 69 and gets 80. From 600 on the width is 190.
    const int fieldWidth = width >= wideFilterWindowWidth ? filterWidth : std::max(80, (width - 42) / 2);
    for (QWidget *field : std::as_const(m_filterFields))
        field->setFixedWidth(fieldWidth);
    // One test drives both the heading and the rows, so the heading never stands over cards: 999
    // still gives cards, 1000 gives the table.
    const bool table = width >= tableWindowWidth;
    m_heading->setVisible(table);
    m_rows->setTableRows(table);
}

void InvoicesPage::openNew(InvoiceMarket market, InvoiceDocumentKind kind)
{
    InvoiceEditorRequest request;
    request.market = market;
    request.documentKind = kind;
    // The builder captures copies of the pages and the request and nothing of this page, so it can
    // still run if the page is gone by then.
    const InvoicePages pages = m_pages;
    app::startTask(pushPage(this, [pages, request] { return pages.makeEditor(request); }));
}

void InvoicesPage::openHistorical()
{
    const InvoicePages pages = m_pages;
    // The task is started and not awaited; as in openNew(), the builder holds its own copy of the
    // pages.
    app::startTask(pushPage(this, [pages] { return pages.makeHistoricalEntry(); }));
}

} // namespace korvik::invoices

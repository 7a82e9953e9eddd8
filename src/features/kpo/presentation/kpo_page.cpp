/*
 * Shows one year's book and hands it to the PDF export. The constructor builds the widgets without
 * data; the first show that finds a provider container subscribes to the list of years and to the
 * book of m_year. An arriving book is kept whole in m_book, and showBook derives the lines, the
 * total and the company card from it through m_filter. A new year replaces the book subscription,
 * while a new filter just redraws. The PDF buttons depend on m_book and m_busy, so code that
 * changes either calls refreshButtons afterwards, directly or through showBook.
 */
#include "features/kpo/presentation/kpo_page.h"

#include "app/design/design_icons.h"
#include "app/design/design_typography.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_surface.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/formatters/currency_formatter.h"
#include "core/forms/ui/action_feedback.h"
#include "core/platform/clock.h"
#include "features/invoices/application/pdf_export_service.h"
#include "features/invoices/domain/calendar_days.h"
#include "features/kpo/domain/kpo_company_lines.h"
#include "features/kpo/presentation/kpo_row_widget.h"
#include "features/kpo/presentation/kpo_rows_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvik::kpo {

using app::providers::AsyncValue;
using invoices::InvoiceTurnoverKind;
using invoices::PdfExportAction;

namespace {

// From this width of the page on, the lines form a table.
constexpr int kTableWidth = 700;

QLabel *textLabel(const QString &text, design::TextStyle style, QWidget *parent, bool wrap = true)
{
    auto *label = new QLabel(text, parent);
    label->setFont(design::designFont(style, label->font()));
    label->setWordWrap(wrap);
    return label;
}

QProgressBar *busyIndicator(QWidget *parent, int width)
{
    auto *bar = new QProgressBar(parent);
    // Equal minimum and maximum make Qt draw a moving bar without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(width, 6);
    return bar;
}

// The heading is a separate widget above the lines, so its columns meet theirs only because both
// take the widths from KpoRowWidget and use the same label margins.
QWidget *tableHeading(QWidget *parent)
{
    auto *heading = new QWidget(parent);
    heading->setObjectName(QStringLiteral("kpoTableHeading"));
    auto *layout = new QHBoxLayout(heading);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    auto add = [&](const QString &text, int width, Qt::Alignment alignment) {
        QLabel *label = textLabel(text, design::TextStyle::LabelMedium, heading, false);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(alignment | Qt::AlignTop);
        // A width of 0 marks the one column that takes the space left over, as the date and
        // description column does in a line.
        if (width > 0) {
            label->setFixedWidth(width);
            // Amount columns use 8 left and 12 right, the ordinal 10 left, the same numbers as in
            // KpoRowWidget's table form. Changing them in one place shifts the headings against
            // the figures.
            label->setContentsMargins(alignment == Qt::AlignRight ? 8 : 10, 0, alignment == Qt::AlignRight ? 12 : 0, 0);
            layout->addWidget(label);
        } else {
            layout->addWidget(label, 1);
        }
    };
    add(QStringLiteral("RED. BR."), KpoRowWidget::ordinalWidth, Qt::AlignLeft);
    add(QStringLiteral("DATUM I OPIS KNJIŽENJA"), 0, Qt::AlignLeft);
    add(QStringLiteral("PROIZVODI"), KpoRowWidget::amountWidth, Qt::AlignRight);
    add(QStringLiteral("USLUGE"), KpoRowWidget::amountWidth, Qt::AlignRight);
    add(QStringLiteral("SVEGA"), KpoRowWidget::amountWidth, Qt::AlignRight);
    return heading;
}

} // namespace

// The PDF buttons are made first and without a parent, because their place differs: a heading
// receives them here, otherwise buildBookView puts them below the total. Both uses need the
// buttons to exist already.
KpoPage::KpoPage(Heading heading, QWidget *parent) : QWidget(parent), m_heading(std::move(heading))
{
    setObjectName(QStringLiteral("kpoPage"));
    m_download = new QPushButton(QStringLiteral("Preuzmi"));
    m_download->setObjectName(QStringLiteral("kpoDownloadButton"));
    design::setTintedButtonIcon(m_download, design::designIcon(design::DesignIcon::Download),
                                [](const design::DesignColors &c) { return c.onPrimary; });
    m_print = new QPushButton(QStringLiteral("Štampaj"));
    m_print->setObjectName(QStringLiteral("kpoPrintButton"));
    design::setTintedButtonIcon(m_print, design::designIcon(design::DesignIcon::Print),
                                [](const design::DesignColors &c) { return c.onPrimary; });
    connect(m_download, &QPushButton::clicked, this, [this] { startPdf(PdfExportAction::download); });
    connect(m_print, &QPushButton::clicked, this, [this] { startPdf(PdfExportAction::print); });

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 0);
    column->setSpacing(12);
    if (m_heading)
        column->addWidget(m_heading(m_download, m_print));

    auto *titleRow = new QHBoxLayout;
    m_title = textLabel(QString(), design::TextStyle::HeadlineSmall, body, false);
    m_title->setObjectName(QStringLiteral("kpoTitle"));
    m_yearField = new QComboBox(body);
    m_yearField->setObjectName(QStringLiteral("kpoYearField"));
    m_yearField->setMinimumWidth(110);
    m_yearField->hide();
    m_yearsLoading = busyIndicator(body, 48);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_yearsLoading, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_yearField);
    column->addLayout(titleRow);
    // QComboBox::activated reports choices of the user, not index changes made by code, so filling
    // the field in showYears does not start another load.
    connect(m_yearField, &QComboBox::activated, this,
            [this](int index) { chooseYear(m_yearField->itemData(index).toInt()); });

    auto *filterRow = new QHBoxLayout;
    auto *filterLabel = textLabel(QStringLiteral("Vrsta prometa"), design::TextStyle::LabelMedium, body, false);
    m_kindField = new QComboBox(body);
    m_kindField->setObjectName(QStringLiteral("kpoTurnoverKindField"));
    // The item data -1 stands for no filter; the other items carry the enum's value. The handler
    // below turns a negative number back into an empty optional.
    m_kindField->addItem(QStringLiteral("Sve vrste prometa"), -1);
    for (InvoiceTurnoverKind kind : {InvoiceTurnoverKind::service, InvoiceTurnoverKind::goods})
        m_kindField->addItem(kind.label(), int(InvoiceTurnoverKind::Value(kind)));
    filterLabel->setBuddy(m_kindField);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_kindField);
    filterRow->addStretch(1);
    column->addLayout(filterRow);
    connect(m_kindField, &QComboBox::activated, this, [this](int index) {
        const int value = m_kindField->itemData(index).toInt();
        chooseFilter(value < 0 ? std::nullopt : std::optional<InvoiceTurnoverKind>(InvoiceTurnoverKind::Value(value)));
    });

    m_bookArea = new QStackedWidget(body);
    m_bookLoading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_bookLoading);
    loadingLayout->addWidget(busyIndicator(m_bookLoading, 120), 0, Qt::AlignCenter);
    m_bookError = textLabel(QString(), design::TextStyle::BodyMedium, nullptr);
    m_bookError->setObjectName(QStringLiteral("kpoBookError"));
    m_bookError->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_bookArea->addWidget(m_bookLoading);
    m_bookArea->addWidget(m_bookError);
    // Without a heading the page needs its own action row, hence the negation.
    m_bookArea->addWidget(buildBookView(!m_heading));
    column->addWidget(m_bookArea, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(body));
    // No book is there yet, so this disables both PDF buttons until one arrives.
    refreshButtons();
}

KpoPage::~KpoPage() = default;

// Builds the scrolled part once, with empty value labels that showBook fills again for each book
// or filter. With ownActions it also takes m_download and m_print into its layout.
QWidget *KpoPage::buildBookView(bool ownActions)
{
    m_bookScroll = new QScrollArea;
    m_bookScroll->setObjectName(QStringLiteral("kpoBookScroll"));
    m_bookScroll->setFrameShape(QFrame::NoFrame);
    m_bookScroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(12);

    QList<QWidget *> companyLines{
        textLabel(QStringLiteral("Knjiga o ostvarenom prometu korvikno oporezovanih obveznika"),
                  design::TextStyle::TitleMedium, content)};
    // Called without a company, kpoCompanyLines serves here for its labels. The value labels are
    // kept in the same order, and showBook pairs them with the lines of the real company by index,
    // so the order must not depend on the company.
    for (const KpoCompanyLine &line : kpoCompanyLines(std::nullopt)) {
        auto *row = new QWidget(content);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 0);
        QLabel *label = textLabel(line.label, design::TextStyle::BodyMedium, row, false);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        QLabel *value = textLabel(QString(), design::TextStyle::BodyMedium, row);
        rowLayout->addWidget(label);
        rowLayout->addWidget(value, 1);
        m_companyValues.append(value);
        companyLines.append(row);
    }
    auto *company = new design::LumenoSurface(companyLines, content);
    company->setObjectName(QStringLiteral("kpoCompanyCard"));
    column->addWidget(company);

    m_total = textLabel(QString(), design::TextStyle::HeadlineSmall, content, false);
    m_total->setObjectName(QStringLiteral("kpoTotal"));
    auto *total = new design::LumenoSurface(
        {textLabel(QStringLiteral("Ukupan promet"), design::TextStyle::TitleSmall, content), m_total}, content);
    total->setObjectName(QStringLiteral("kpoTotalCard"));
    column->addWidget(total);

    if (ownActions) {
        auto *actions = new QHBoxLayout;
        actions->addWidget(m_download);
        actions->addWidget(m_print);
        actions->addStretch(1);
        column->addLayout(actions);
    }

    m_empty = textLabel(QStringLiteral("Nema KPO stavki za izabranu godinu."), design::TextStyle::BodyMedium, content);
    m_empty->setObjectName(QStringLiteral("kpoEmptyText"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);
    m_tableHeading = tableHeading(content);
    column->addWidget(m_tableHeading);
    m_rows = new KpoRowsView(content);
    column->setSpacing(12);
    column->addWidget(m_rows);
    column->addStretch(1);
    // The content gets its layout before it is handed to the scroll area; QScrollArea does not
    // size a widget properly whose layout comes later.
    m_bookScroll->setWidget(content);
    return m_bookScroll;
}

// Following starts on show and not in the constructor, where the page may not yet sit under a
// provider scope. A show without a container changes nothing, so the next one tries again.
void KpoPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

void KpoPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshWidth();
}

// Chooses between table and cards and keeps the heading in step: it is visible only for the table
// form with at least one line left after the filter. Both inputs change separately, so resizing
// and showBook each end up here.
void KpoPage::refreshWidth()
{
    // A page 700 wide already gets the table, one 699 wide gets cards.
    const bool table = width() >= kTableWidth;
    m_rows->setTableRows(table);
    m_tableHeading->setVisible(table && m_book && !m_book->filtered(m_filter).rows.isEmpty());
}

void KpoPage::follow()
{
    if (m_following || !app::providers::ProviderScope::containerOf(this))
        return;
    // Set before the subscriptions are made, so that later shows do not add a second pair and do
    // not reset the chosen year to the current one.
    m_following = true;
    auto &container = app::providers::ProviderScope::require(this);
    // The year has to be known before followBook, which uses m_year to select the provider. It
    // comes from the provided clock and is taken as a local year.
    m_year = invoices::localYear(container.read(app::clockProvider)->now());
    m_title->setText(QStringLiteral("KPO ") + QString::number(m_year));
    QPointer<KpoPage> self(this);
    // The years stay subscribed for the life of the page, so the choice is rebuilt whenever a new
    // list arrives, independently of the book.
    app::providers::listenWhileAlive(this, app::kpoYearsProvider, [self](const AsyncValue<QList<int>> &state) {
        if (!self)
            return;
        if (state.hasValue()) {
            self->showYears(state.value());
        } else {
            // Loading shows the small indicator; a failure shows no choice at all.
            self->m_yearsLoading->setVisible(!state.hasError());
            self->m_yearField->hide();
        }
    });
    followBook();
}

// Switches the page to the book of m_year. The caller sets m_year first; the old subscription is
// deleted before the new one is made.
void KpoPage::followBook()
{
    delete m_bookSubscription;
    // Dropping the old book at once keeps its lines from being exported under the new year's
    // title; with m_book empty, refreshButtons disables download and print.
    m_book.reset();
    m_bookArea->setCurrentWidget(m_bookLoading);
    refreshButtons();
    QPointer<KpoPage> self(this);
    // The listener keeps the year it was made for. If the user goes from 2023 to 2024 and a state
    // for 2023 still comes in, 2023 != 2024 and it is ignored.
    const int year = m_year;
    m_bookSubscription = app::providers::listenWhileAlive(this, app::kpoBookProvider(m_year),
                                                          [self, year](const AsyncValue<KpoBook> &state) {
                                                              if (!self || self->m_year != year)
                                                                  return;
                                                              // A value is tested before an error, so a state that
                                                              // carries both shows its book. A state with neither
                                                              // leaves the present view alone: the loading bar at
                                                              // first, or a book already shown.
                                                              if (state.hasValue()) {
                                                                  self->m_book = state.value();
                                                                  self->showBook();
                                                              } else if (state.hasError()) {
                                                                  self->showBookFailure(state.error());
                                                              }
                                                          });
}

// Rebuilds the choice from scratch and selects the entry of m_year again, found by its item data.
// An empty list hides the field.
void KpoPage::showYears(const QList<int> &years)
{
    m_yearsLoading->hide();
    // Clearing and refilling moves the current index several times; the blocker keeps these steps
    // from being signalled.
    const QSignalBlocker blocker(m_yearField);
    m_yearField->clear();
    for (int year : years)
        m_yearField->addItem(QString::number(year), year);
    const int index = m_yearField->findData(m_year);
    m_yearField->setCurrentIndex(index >= 0 ? index : 0);
    m_yearField->setVisible(!years.isEmpty());
}

// The field also reports a repeated choice of the same year. Returning early then keeps the loaded
// book instead of emptying the page and subscribing anew.
void KpoPage::chooseYear(int year)
{
    if (year == m_year)
        return;
    m_year = year;
    m_title->setText(QStringLiteral("KPO ") + QString::number(m_year));
    followBook();
}

// The filter works on the book already in memory, so nothing is loaded again. Chosen while a book
// is still loading, it is just remembered and applied by showBook when the book arrives.
void KpoPage::chooseFilter(std::optional<InvoiceTurnoverKind> kind)
{
    if (kind == m_filter)
        return;
    m_filter = kind;
    if (m_book)
        showBook();
}

// Needs m_book to be set. It filters a copy and leaves m_book whole, so going back to all kinds
// brings the hidden lines back.
void KpoPage::showBook()
{
    const KpoBook shown = m_book->filtered(m_filter);
    const QList<KpoCompanyLine> lines = kpoCompanyLines(shown.company);
    // The bound on both lists protects the index pairing if the two calls ever return a different
    // number of lines.
    for (int i = 0; i < lines.size() && i < m_companyValues.size(); ++i)
        m_companyValues.at(i)->setText(lines.at(i).value);
    // The total belongs to the filtered book, so it changes with the chosen kind.
    m_total->setText(formatters::formatRsd(shown.totalMinor()));
    m_empty->setVisible(shown.rows.isEmpty());
    m_rows->setVisible(!shown.rows.isEmpty());
    m_rows->setRows(shown.rows);
    m_bookArea->setCurrentWidget(m_bookScroll);
    // Comes after m_book and the filter are settled, because the visibility of the table heading
    // depends on whether lines remain.
    refreshWidth();
    refreshButtons();
}

// Also handles a failure that follows a shown book: the book is dropped, so the buttons cannot
// export lines that are no longer on screen.
void KpoPage::showBookFailure(std::exception_ptr failure)
{
    m_book.reset();
    m_bookError->setText(QStringLiteral("KPO nije dostupan: ") +
                         userFacingText(failure, QStringLiteral("Pokušajte ponovo.")));
    m_bookArea->setCurrentWidget(m_bookError);
    refreshButtons();
}

void KpoPage::refreshButtons()
{
    const bool enabled = !m_busy && m_book.has_value();
    m_download->setEnabled(enabled);
    m_print->setEnabled(enabled);
}

// Starts one export at a time. m_busy is set before the task starts, so a second click, or a click
// on the other button, returns at the top until pdfAction clears it.
void KpoPage::startPdf(PdfExportAction action)
{
    if (m_busy || !m_book)
        return;
    m_busy = true;
    refreshButtons();
    // The task gets its own copy of the book. A later update or a change of year replaces m_book
    // without touching the running export.
    app::startTask(pdfAction(QPointer<KpoPage>(this), *m_book, action));
}

// Static and given a QPointer, because the page can be destroyed while the export is suspended.
// Everything needed from the page is read before co_await; after it, self must be tested before
// use. The book and action are taken by value so they live in the coroutine's frame.
QCoro::Task<> KpoPage::pdfAction(QPointer<KpoPage> self, KpoBook book, PdfExportAction action)
{
    // The filter is applied before the wait, so the PDF holds the lines of the kind chosen at the
    // click, even if the user changes it meanwhile.
    const KpoBook shown = book.filtered(self->m_filter);
    // The shared pointer keeps the service alive during the wait, whatever happens to the page or
    // its scope.
    const std::shared_ptr<invoices::PdfExportService> service =
        app::providers::ProviderScope::require(self).read(app::pdfExportServiceProvider);
    bool ok = true;
    try {
        co_await service->exportKpo(shown, action);
    } catch (...) {
        // Any failure, a closed save dialog included, has the one text of its action.
        ok = false;
    }
    // The page went away during the export: there is no busy state to reset and no place for a
    // message.
    if (!self)
        co_return;
    // Released before looking for a messenger, since the return without one would otherwise leave
    // the buttons disabled.
    self->m_busy = false;
    self->refreshButtons();
    const auto messenger = forms::ActionFeedbackMessenger::maybeOf(self);
    if (!messenger)
        co_return;
    // Three of the four outcomes are reported: both failures and a finished download. A print that
    // succeeds ends without a message.
    if (!ok) {
        messenger->hideCurrentSnackBar();
        messenger->showSnackBar({action == PdfExportAction::print
                                     ? QStringLiteral("Štampanje KPO dokumenta nije uspelo. Pokušajte ponovo.")
                                     : QStringLiteral("Preuzimanje KPO PDF-a nije uspelo. Pokušajte ponovo.")},
                                forms::FeedbackKind::Error);
    } else if (action == PdfExportAction::download) {
        // The year comes from the exported book and not from m_year, which may have moved on
        // during the export.
        messenger->showSnackBar(
            {QStringLiteral("KPO ") + QString::number(shown.year) + QStringLiteral(" PDF je sačuvan.")},
            forms::FeedbackKind::Success);
    }
}

} // namespace korvik::kpo

/*
 * Edits the payment QR switch and the invoice logo, writing user changes straight into the shared
 * settings draft. fill() takes the switch from its argument, but the logo part is drawn by
 * showLogo() from the draft, so the draft must hold the settings before fill() is called. Choosing
 * a logo is a coroutine: ask for a path, import it on a worker thread, store the result in the
 * draft, redraw. m_busy keeps a second choice or a removal out meanwhile, and m_filling keeps
 * values set by the program from being written back as edits.
 */
#include "features/settings/presentation/invoice_branding_section.h"

#include "app/design/field_wheel.h"
#include "app/hooks/task_runner.h"
#include "core/errors/user_text.h"
#include "core/files/dialog_wait.h"
#include "core/files/worker_task.h"
#include "core/forms/ui/action_feedback.h"
#include "features/settings/data/invoice_logo_import.h"
#include "features/settings/presentation/invoice_settings_draft.h"
#include "features/settings/presentation/settings_page_support.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::settings {

namespace {

constexpr int kThumbnailWidth = 200;
constexpr int kThumbnailHeight = 90;

QCoro::Task<std::optional<QString>> askWithFileDialog(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent ? parent : files::dialogParent(), QStringLiteral("Izaberite logo"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Slike i PDF (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.pdf)"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    std::optional<QString> chosen;
    // The callback writes into a local of this coroutine; that is valid because the coroutine
    // frame stays alive while openDialog is awaited.
    auto take = [dialog, &chosen] {
        const QStringList files = dialog->selectedFiles();
        if (!files.isEmpty())
            chosen = files.first();
    };
    const bool accepted = co_await files::openDialog(dialog, std::move(take));
    co_return accepted ? chosen : std::nullopt;
}

} // namespace

// The draft is kept as a plain pointer and has to outlive the section's signals. An empty chooser
// is replaced by the file dialog, so chooseLogo() can call m_chooser without testing it.
InvoiceBrandingSection::InvoiceBrandingSection(InvoiceSettingsDraft *draft, LogoFileChooser chooser, QWidget *parent)
    : QWidget(parent), m_draft(draft), m_chooser(chooser ? std::move(chooser) : LogoFileChooser(askWithFileDialog))
{
    m_paymentQr = new QCheckBox(QStringLiteral("IPS QR kod za plaćanje na fakturi"));
    m_paymentQr->setObjectName(QStringLiteral("invoiceSettings-paymentQr"));
    connect(m_paymentQr, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_draft->update([on](InvoiceSettings &settings) { settings.branding.paymentQr = on; });
    });

    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("invoiceSettings-logo"));
    m_logo->setFixedSize(kThumbnailWidth, kThumbnailHeight);
    m_logo->setAlignment(Qt::AlignCenter);
    m_choose = new QPushButton(QStringLiteral("Izaberi logo"));
    m_choose->setObjectName(QStringLiteral("invoiceSettings-chooseLogo"));
    m_remove = new QPushButton(QStringLiteral("Ukloni logo"));
    m_remove->setObjectName(QStringLiteral("invoiceSettings-removeLogo"));
    m_width = new QDoubleSpinBox;
    design::takeWheelOnlyWhenFocused(m_width);
    m_width->setObjectName(QStringLiteral("invoiceSettings-logoWidth"));
    // Setting the range may move the value and emit valueChanged; the handler is connected further
    // down, so building the section does not touch the draft.
    m_width->setRange(InvoiceLogo::minWidthMm, InvoiceLogo::maxWidthMm);
    // Whole millimetres are shown only: a stored width of 42.4 within the range appears as 42, and
    // the draft keeps 42.4 until the user changes the field.
    m_width->setDecimals(0);
    m_width->setSuffix(QStringLiteral(" mm"));
    connect(m_choose, &QPushButton::clicked, this, [this] { app::startTask(chooseLogo()); });
    connect(m_remove, &QPushButton::clicked, this, &InvoiceBrandingSection::removeLogo);
    connect(m_width, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        if (m_filling)
            return;
        // The width is part of the logo, so without a logo there is nothing to store it in and the
        // change is dropped.
        m_draft->update([width](InvoiceSettings &settings) {
            if (settings.branding.logo)
                settings.branding.logo->widthMm = width;
        });
    });

    auto *logoRow = new QWidget;
    auto *row = new QHBoxLayout(logoRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(m_logo);
    auto *actions = new QWidget;
    auto *actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->addWidget(m_choose);
    actionColumn->addWidget(m_remove);
    actionColumn->addWidget(labelledInput(QStringLiteral("Širina logotipa"), m_width));
    actionColumn->addStretch(1);
    row->addWidget(actions);
    row->addStretch(1);
    auto *hint = new QLabel(QStringLiteral("Slika ili PDF (prva strana), najviše 5 MB."));
    hint->setWordWrap(true);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_paymentQr);
    column->addWidget(logoRow);
    column->addWidget(hint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settingsCard(QStringLiteral("Logo i QR kod"), content));
}

void InvoiceBrandingSection::fill(const InvoiceSettings &settings)
{
    m_filling = true;
    m_paymentQr->setChecked(settings.branding.paymentQr);
    // Cleared before showLogo(), which raises and clears the same flag itself; it is a plain bool,
    // not a counter, so nested use would end the protection early.
    m_filling = false;
    showLogo();
}

// Brings the logo controls in line with the draft and m_busy; it has to run after either of them
// changes. Without a logo the width field shows the default and is disabled.
void InvoiceBrandingSection::showLogo()
{
    const std::optional<InvoiceLogo> &logo = m_draft->value().branding.logo;
    m_filling = true;
    m_width->setValue(logo ? logo->widthMm : InvoiceLogo::defaultWidthMm);
    m_filling = false;
    m_width->setEnabled(logo.has_value() && !m_busy);
    m_remove->setEnabled(logo.has_value() && !m_busy);
    m_choose->setEnabled(!m_busy);
    QPixmap pixmap;
    // A logo whose bytes do not load as PNG gets the same text as no logo, yet it can still be
    // removed, since the buttons depend on its presence and not on the picture.
    if (logo && pixmap.loadFromData(logo->png, "PNG")) {
        // The picture is fitted into the 200 x 90 label without distortion: 800 x 200 becomes 200
        // x 50, and 400 x 400 becomes 90 x 90.
        m_logo->setPixmap(pixmap.scaled(m_logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        m_logo->setPixmap(QPixmap());
        m_logo->setText(QStringLiteral("Bez logotipa"));
    }
}

// A failure of either awaited step is kept in one exception pointer and reported once at the end,
// after m_busy is cleared. A cancelled dialog gives neither failure nor logo, so only the controls
// are enabled again.
QCoro::Task<> InvoiceBrandingSection::chooseLogo()
{
    if (m_busy)
        co_return;
    // The section can be destroyed while the coroutine waits; the pointer then turns null, and no
    // member may be used after an await before it is checked.
    QPointer<InvoiceBrandingSection> self(this);
    m_busy = true;
    showLogo();
    std::optional<QString> path;
    std::optional<InvoiceLogo> imported;
    std::exception_ptr failure;
    try {
        path = co_await m_chooser(this);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (path && !failure) {
        const std::optional<InvoiceLogo> &current = m_draft->value().branding.logo;
        // A replacement keeps the width of the logo it replaces, so one set to 60 mm stays at 60;
        // a first logo starts at the default.
        const double width = current ? current->widthMm : InvoiceLogo::defaultWidthMm;
        // Path and width are copied into the job, so the worker thread reads neither the widget
        // nor the draft.
        auto work = [file = *path, width] { return importInvoiceLogo(file, width); };
        try {
            imported = co_await files::runOnWorkerThread(std::move(work));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
    }
    m_busy = false;
    if (failure) {
        forms::showActionFeedback(this, userFacingText(failure, QStringLiteral("Logo nije učitan. Pokušajte ponovo.")),
                                  forms::FeedbackKind::Error);
    } else if (imported) {
        const InvoiceLogo logo = *imported;
        m_draft->update([&logo](InvoiceSettings &settings) { settings.branding.logo = logo; });
    }
    showLogo();
}

// The width goes away with the logo, so the next one chosen starts at the default width again.
void InvoiceBrandingSection::removeLogo()
{
    if (m_busy)
        return;
    m_draft->update([](InvoiceSettings &settings) { settings.branding.logo.reset(); });
    showLogo();
}

} // namespace korvik::settings

#include "features/invoices/presentation/editor/service_description_field.h"

#include "core/forms/description_editor/description_controller.h"
#include "core/forms/ui/required_field_label.h"
#include "features/invoices/presentation/editor/service_description_edit.h"
#include "features/invoices/presentation/editor/service_option_delegate.h"

#include <QCompleter>
#include <QListView>
#include <QStringListModel>
#include <QTextCursor>

namespace korvik::invoices {

ServiceDescriptionField::ServiceDescriptionField(forms::DescriptionController *controller, QWidget *parent,
                                                 const QString &label)
    : forms::FormField(new ServiceDescriptionEdit(controller), parent), m_controller(controller),
      m_edit(static_cast<ServiceDescriptionEdit *>(input())), m_completer(new QCompleter(this)),
      m_model(new QStringListModel(this))
{
    setObjectName(QStringLiteral("itemDescriptionField"));
    m_edit->setObjectName(QStringLiteral("itemDescription"));
    setLabelText(label);
    setCustomLabel(new forms::RequiredFieldLabel(label));
    setValidator([](const std::optional<QString> &text) { return validationMessage(text.value_or(QString())); });

    // The options come ordered and filtered by the history; the completer only shows them.
    m_completer->setModel(m_model);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_edit);
    auto *popup = new QListView;
    popup->setObjectName(QStringLiteral("itemDescriptionOptions"));
    popup->setUniformItemSizes(false);
    popup->setWordWrap(true);
    popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    popup->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    popup->setItemDelegate(new ServiceOptionDelegate(optionMaxLines, popup));
    popup->setMaximumHeight(popupMaxHeight);
    m_completer->setPopup(popup);
    m_completer->setMaxVisibleItems(8);
    m_edit->setCompleter(m_completer);

    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &ServiceDescriptionField::choose);
    m_lastText = m_edit->toPlainText();
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when the highlighter repaints the styles: only a new text
        // counts. And only the user's own edits are reported: text the controller pushes in
        // (a catalog item, a loaded document) arrives while the input has no focus.
        const QString text = m_edit->toPlainText();
        if (text == m_lastText)
            return;
        m_lastText = text;
        if (m_choosing || !m_edit->hasFocus())
            return;
        emit changed();
        offerOptions();
    });
    connect(m_edit, &ServiceDescriptionEdit::pressed, this, &ServiceDescriptionField::selected);
}

void ServiceDescriptionField::setHistory(ServiceHistory history)
{
    m_history = std::move(history);
}

QStringList ServiceDescriptionField::options() const
{
    if (!isEnabled() || !m_controller)
        return {};
    return m_history.suggest(m_controller->text());
}

std::optional<QString> ServiceDescriptionField::validationMessage(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Unesite opis stavke");
    return std::nullopt;
}

void ServiceDescriptionField::offerOptions()
{
    const QStringList shown = options();
    QAbstractItemView *popup = m_completer->popup();
    if (shown.isEmpty()) {
        popup->hide();
        return;
    }
    if (m_model->stringList() != shown)
        m_model->setStringList(shown);
    // The rectangle's width becomes the popup's, and the popup opens under its bottom edge.
    m_completer->complete(QRect(0, 0, m_edit->width(), m_edit->height()));
    popup->setCurrentIndex(QModelIndex());
}

void ServiceDescriptionField::choose(const QString &option)
{
    m_completer->popup()->hide();
    m_choosing = true;
    // Through the document, so the choice is one undo step and reaches the controller the
    // way typing does.
    QTextCursor cursor(m_edit->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(option);
    m_edit->setTextCursor(cursor);
    m_choosing = false;
    emit changed();
}

} // namespace korvik::invoices

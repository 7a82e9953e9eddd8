#pragma once

#include "core/database/rows/catalog_item.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;

namespace korvik::design {
class TrevaloSegmentedControl;
}
namespace korvik::forms {
class Form;
class FormField;
} // namespace korvik::forms

namespace korvik::catalog {

// The catalog item form as a page of its own: a new item (as the shell opens it) or the
// given one. The catalog picker passes its currency, which the new item keeps. Saving pops
// the page with the saved CatalogItem (QVariant); an edited item can also be deleted.
class CatalogEditPage : public QWidget
{
    Q_OBJECT

public:
    explicit CatalogEditPage(std::optional<database::CatalogItem> item = std::nullopt,
                             std::optional<QString> currency = std::nullopt, QWidget *parent = nullptr);

    QString title() const;

    QCoro::Task<> save();
    QCoro::Task<> deleteItem();

    // A price in minor units as the price field shows it ("1234,50"), and back: absent for a
    // blank text, and an error text for what is no price.
    static QString priceText(qint64 priceMinor);
    static std::optional<QString> priceError(const QString &text);

private:
    std::optional<database::CatalogItem> m_item;
    QString m_kind;
    bool m_busy = false;
    forms::Form *m_form;
    QPointer<design::TrevaloSegmentedControl> m_kindControl;
    forms::FormField *m_name = nullptr;
    forms::FormField *m_unit = nullptr;
    forms::FormField *m_price = nullptr;
    forms::FormField *m_description = nullptr;
    QComboBox *m_currency = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace korvik::catalog

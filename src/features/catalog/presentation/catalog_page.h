#pragma once

#include "core/database/rows/catalog_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace korvik::app::providers {
template <typename T> class AsyncValue;
}

namespace korvik::design {
class TrevaloSegmentedControl;
}

namespace korvik::catalog {

// The catalog screen. Without a currency (the root of "Katalog") it lists every item, with a
// currency filter and a search; a row opens the item's form. With a currency it is the picker
// of the invoice editor: only that currency's items, and it pops with the CatalogItem the
// user taps, or creates through "Nova stavka" (QVariant); going back gives no result.
class CatalogPage : public QWidget
{
    Q_OBJECT

public:
    explicit CatalogPage(std::optional<QString> currency = std::nullopt, QWidget *parent = nullptr);

    bool isPicker() const { return m_pickerCurrency.has_value(); }
    // The ids of the rows shown, in order (for tests).
    QList<qint64> shownItemIds() const { return m_shownIds; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void take(const app::providers::AsyncValue<QList<database::CatalogItem>> &state);
    void rebuild();
    QCoro::Task<> choose(database::CatalogItem item);
    QCoro::Task<> createItem();

    std::optional<QString> m_pickerCurrency;
    QString m_currencyFilter; // empty: every currency
    QPointer<design::TrevaloSegmentedControl> m_filter;
    QLineEdit *m_search;
    QVBoxLayout *m_listHolder;
    QList<database::CatalogItem> m_items;
    QList<qint64> m_shownIds;
    QString m_message;
    bool m_following = false;
    bool m_loaded = false;
};

} // namespace korvik::catalog

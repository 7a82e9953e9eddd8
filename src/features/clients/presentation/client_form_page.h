#pragma once

#include "core/database/rows/client.h"
#include "features/clients/domain/client_enums.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;

namespace korvik::design {
class TrevaloSegmentedControl;
}
namespace korvik::forms {
class Form;
class FormField;
} // namespace korvik::forms

namespace korvik::clients {

// The client form as a page of its own. Made with the role of a new client (the shell
// gives PartnerRole::customer), optionally the market (the invoice editor fixes the
// document's) and the client to edit. A new client without a given market lets the user
// choose domestic or foreign; an edited one keeps its market. Saving pops the page with
// the saved Client (QVariant); leaving it otherwise gives no result.
class ClientFormPage : public QWidget
{
    Q_OBJECT

public:
    explicit ClientFormPage(PartnerRole role, std::optional<ClientMarket> market = std::nullopt,
                            std::optional<database::Client> client = std::nullopt, QWidget *parent = nullptr);

    ClientMarket market() const { return m_market; }
    bool isMarketFixed() const;
    QString title() const;

    // Validates the form and saves it (what the save button runs).
    QCoro::Task<> save();

private:
    void setMarket(ClientMarket market);
    void fill(const database::Client &client);
    forms::FormField *addField(const QString &key, const QString &label, bool required = false);

    PartnerRole m_role;
    ClientMarket m_market;
    bool m_marketGiven;
    std::optional<database::Client> m_client;
    bool m_saving = false;

    forms::Form *m_form;
    QPointer<design::TrevaloSegmentedControl> m_marketControl;
    forms::FormField *m_name = nullptr;
    forms::FormField *m_taxId = nullptr;
    forms::FormField *m_registration = nullptr;
    forms::FormField *m_address = nullptr;
    forms::FormField *m_city = nullptr;
    forms::FormField *m_postalCode = nullptr;
    forms::FormField *m_country = nullptr;
    forms::FormField *m_email = nullptr;
    forms::FormField *m_phone = nullptr;
    forms::FormField *m_representative = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace korvik::clients

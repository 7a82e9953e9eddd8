#pragma once

#include "core/database/rows/company.h"
#include "features/settings/domain/sef_agency_configuration.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvik::design {
class TrevaloSegmentedControl;
}

namespace korvik::settings {

class SefAgencyConfigurationRepository;

// The SEF part of the agency page: SEF on or off, the environment "DEMO SEF" / "SEF", the API
// key of that environment, the verified state and the small-taxpayer default of new
// documents. The key only goes in: once saved the field is cleared and the section shows no
// more than that a key is stored and its length. Each write is single-flight, then the
// section reads the configuration again.
class SefAgencySection : public QWidget
{
    Q_OBJECT

public:
    static QString failureText();
    // "API ključ je sačuvan (dužina: 36 znakova)." or "API ključ nije sačuvan.".
    static QString keyStateText(const SefAgencyConfiguration &configuration);
    // "Veza i PIB potvrđeni" or "Veza nije proverena".
    static QString verifiedText(const SefAgencyConfiguration &configuration);

    explicit SefAgencySection(QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    bool isVerifying() const { return m_verifying; }
    bool isLoaded() const { return m_configuration.has_value(); }
    const std::optional<SefAgencyConfiguration> &configuration() const { return m_configuration; }

    QCoro::Task<> saveKey();
    QCoro::Task<> deleteKey();
    QCoro::Task<> chooseEnvironment(invoices::SefEnvironment environment);
    QCoro::Task<> setEnabled(bool enabled);
    QCoro::Task<> setSmallTaxpayer(bool on);
    // "Proveri vezu": proves the stored key against SEF (the whole section waits meanwhile).
    QCoro::Task<> verifyConnection();
    // Reads the company, its configuration and the small-taxpayer default again.
    QCoro::Task<> reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    using Write = std::function<QCoro::Task<>(std::shared_ptr<SefAgencyConfigurationRepository> repository,
                                              database::Company company)>;
    // Runs one write with the company as last read, then reloads; a failure is a notice.
    // True when the write succeeded. A write of the company settings also refreshes them.
    QCoro::Task<bool> run(Write write, bool settingsWrite = false);
    void present(const database::Company &company, const SefAgencyConfiguration &configuration, bool smallTaxpayer);
    void updateEnabled();

    std::optional<database::Company> m_company;
    std::optional<SefAgencyConfiguration> m_configuration;
    bool m_busy = false;
    bool m_verifying = false;
    bool m_started = false;

    QLabel *m_status;
    QCheckBox *m_enabled;
    design::TrevaloSegmentedControl *m_environment;
    QLineEdit *m_key;
    QPushButton *m_saveKey;
    QPushButton *m_deleteKey;
    QLabel *m_keyState;
    QLabel *m_verified;
    QPushButton *m_verify;
    QLabel *m_verifyProgress;
    QCheckBox *m_smallTaxpayer;
};

} // namespace korvik::settings

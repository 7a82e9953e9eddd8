#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QWidget>

class QPushButton;

namespace korvik::forms {
class Form;
class FormField;
} // namespace korvik::forms

namespace korvik::settings {

struct InvoiceSettings;

// The form of the agency's data. In its first-run form (the getting-started page opens it)
// it has no top bar, opens with the heading "Podaci agencije" and a line of explanation, adds
// the field "Broj računa za uplatu" and saves with "Sačuvaj i nastavi". Saving marks the
// company as set up, invalidates what depends on the settings and closes the form when its
// page stack can go back; a failure keeps it open.
class AgencyFormPage : public QWidget
{
    Q_OBJECT

public:
    static QString failureText();

    explicit AgencyFormPage(bool firstRun, QWidget *parent = nullptr);

    bool isFirstRun() const { return m_firstRun; }
    bool isBusy() const { return m_busy; }
    bool isLoaded() const { return m_loaded; }
    // Keys: name, taxId, registrationNumber, address, city, postalCode, activityCode, phone,
    // email, responsiblePerson and, in the first run, bankAccount.
    forms::FormField *field(const QString &key) const { return m_fields.value(key); }
    QPushButton *saveButton() const { return m_save; }

    // Validates, writes and closes; a second call while one runs does nothing.
    QCoro::Task<> save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildForm();
    QCoro::Task<> load();
    void fill(const InvoiceSettings &settings);
    void updateEnabled();

    bool m_firstRun;
    bool m_busy = false;
    bool m_loaded = false;
    bool m_loadStarted = false;
    forms::Form *m_form = nullptr;
    QMap<QString, forms::FormField *> m_fields;
    QPushButton *m_save = nullptr;
};

} // namespace korvik::settings

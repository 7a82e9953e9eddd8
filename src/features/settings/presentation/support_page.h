#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QPushButton;

namespace korvik::settings {

// Help with the program: the export of the diagnostics package (offered for saving through
// the save dialog: cancelling does nothing, a saved package shows its path, a failure an error
// notice) and the about page. Feedback joins here with the feedback reports.
class SupportPage : public QWidget
{
    Q_OBJECT

public:
    static QString failureText();

    explicit SupportPage(QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    QPushButton *exportButton() const { return m_export; }

    QCoro::Task<> exportDiagnostics();
    QCoro::Task<> openAbout();

private:
    bool m_busy = false;
    QPushButton *m_export = nullptr;
};

} // namespace korvik::settings

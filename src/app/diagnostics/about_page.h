#pragma once

#include "app/providers/async_value.h"
#include "core/diagnostics/app_build_info.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace korvik::design {
class LumenoPageScaffold;
}

namespace korvik::app::diagnostics {

// "O aplikaciji": the program's name and its version and build.
class AboutPage : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPage(QWidget *parent = nullptr);

    design::LumenoPageScaffold *scaffold() const { return m_scaffold; }
    // Shows a state of appBuildInfoProvider; the page follows the provider by itself once it
    // is shown inside a provider scope.
    void showBuildInfo(const providers::AsyncValue<korvik::diagnostics::AppBuildInfo> &info);

protected:
    void showEvent(QShowEvent *event) override;

private:
    design::LumenoPageScaffold *m_scaffold = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_build = nullptr;
    bool m_listening = false;
};

} // namespace korvik::app::diagnostics

#pragma once

#include <QWidget>

namespace korvik::onboarding {

class StartOption;

// The first page of a workspace whose company is not set up ("Početak rada"): the user sets
// up a new agency, whose form the page pushes on its own page stack. Once the form is saved
// the company-setup gate puts the onboarding page in its place.
//
// The second way in, restoring existing data from a backup file, comes with the backup and
// its restore dialogs; until then it is not offered.
class GettingStartedPage : public QWidget
{
    Q_OBJECT

public:
    explicit GettingStartedPage(QWidget *parent = nullptr);

    StartOption *newAgencyOption() const { return m_newAgency; }

    // Pushes the first-run agency form without waiting for it; the page stays usable under it.
    void openAgencySetup();

private:
    StartOption *m_newAgency;
};

} // namespace korvik::onboarding

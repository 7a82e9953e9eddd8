#pragma once

#include <QList>
#include <QString>

namespace korvik::account {

// One workspace found by discovery: its database file (resolved path) and the company in it.
struct AccountWorkspaceLocation
{
    QString path;
    QString companyName;

    bool operator==(const AccountWorkspaceLocation &other) const = default;
};

using AccountWorkspaceLocations = QList<AccountWorkspaceLocation>;

} // namespace korvik::account

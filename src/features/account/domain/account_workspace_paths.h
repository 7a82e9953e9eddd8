#pragma once

#include <QString>

namespace korvik::account {

// The one file name a workspace database has.
inline constexpr char kWorkspaceDatabaseFileName[] = "korvik_app.sqlite";

// Whether the text is a backend user id: a UUID in either case.
bool isAccountUserId(const QString &userId);

// Documents / "Trevalo" / the user id in lower case. Throws StateError
// "Neispravan identitet naloga." for a user id that is not a UUID (so a crafted id can never
// name a folder of its own choosing).
QString accountFolderPath(const QString &documentsFolder, const QString &userId);

// The account's main workspace: the account folder / "korvik_app.sqlite".
QString accountDatabasePath(const QString &documentsFolder, const QString &userId);

} // namespace korvik::account

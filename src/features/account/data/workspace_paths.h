#pragma once

#include <QString>

namespace korvik::account {

// Path checks of workspace files. Paths are compared component by component and exactly:
// this file system is case-sensitive, and "/a/b-evil" must never pass for a child of "/a/b".

// The real path of an existing file or folder (links followed); for a missing one, the real
// path of its deepest existing ancestor joined with the rest of the normalised absolute
// path. A link anywhere on the way is thus followed before the path is judged.
QString resolvedPath(const QString &path);

// Whether `path` lies strictly below `folder` (both already resolved).
bool isStrictlyInside(const QString &path, const QString &folder);

} // namespace korvik::account

#pragma once

#include <QString>

namespace korvik::platform {

// The folders the program writes to. Each call gives an absolute path to a folder that
// exists (it is created when missing; FileSystemError when that fails).
class KnownFolders
{
public:
    virtual ~KnownFolders();

    // Where the user keeps documents: the starting place for saved files.
    virtual QString documents() const = 0;
    // The program's own per-user data: workspaces, logs, automatic backups.
    virtual QString applicationSupport() const = 0;
    // Scratch space for files that are handed on and then deleted.
    virtual QString temporary() const = 0;
};

// The platform's folders (QStandardPaths; organisation and application names set in main).
class StandardKnownFolders final : public KnownFolders
{
public:
    QString documents() const override;
    QString applicationSupport() const override;
    QString temporary() const override;
};

// Every folder below one root ("documents", "support", "tmp"), for tests and for running
// the program against a scratch folder.
class RootedKnownFolders final : public KnownFolders
{
public:
    explicit RootedKnownFolders(QString root);

    QString documents() const override;
    QString applicationSupport() const override;
    QString temporary() const override;

private:
    QString m_root;
};

} // namespace korvik::platform

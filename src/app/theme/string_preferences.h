#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace korvik::theme {

// The part of the per-user preferences store that the appearance needs: one text value per
// key, read and written asynchronously. A write that fails throws the store's error.
class StringPreferences
{
public:
    virtual ~StringPreferences() = default;
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    virtual QCoro::Task<> setString(QString key, QString value) = 0;
};

} // namespace korvik::theme

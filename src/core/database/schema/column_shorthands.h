#pragma once

#include "core/database/schema/column_descriptor.h"

// Short forms for the table declarations, which name hundreds of columns: a required or
// nullable column of each type, a default, and the integer key every table starts with.
namespace korvik::database::schema::shorthands {

inline ColumnDescriptor id()
{
    return integer(QStringLiteral("id")).autoIncrementKey();
}
inline ColumnDescriptor reqText(const char *name)
{
    return text(QString::fromLatin1(name));
}
inline ColumnDescriptor optText(const char *name)
{
    return text(QString::fromLatin1(name)).nullableColumn();
}
inline ColumnDescriptor reqInt(const char *name)
{
    return integer(QString::fromLatin1(name));
}
inline ColumnDescriptor optInt(const char *name)
{
    return integer(QString::fromLatin1(name)).nullableColumn();
}
inline ColumnDescriptor reqDate(const char *name)
{
    return dateTime(QString::fromLatin1(name));
}
inline ColumnDescriptor optDate(const char *name)
{
    return dateTime(QString::fromLatin1(name)).nullableColumn();
}
inline ColumnDescriptor textDefault(const char *name, const char *value)
{
    return text(QString::fromLatin1(name)).withDefault(QString::fromUtf8(value));
}
inline ColumnDescriptor intDefault(const char *name, qint64 value)
{
    return integer(QString::fromLatin1(name)).withDefault(value);
}
inline ColumnDescriptor flag(const char *name, bool value)
{
    return boolean(QString::fromLatin1(name), value);
}
inline ColumnDescriptor now(const char *name)
{
    return dateTime(QString::fromLatin1(name)).defaultNow();
}

} // namespace korvik::database::schema::shorthands

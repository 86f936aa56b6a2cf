#pragma once
// Form resources: JSON documents embedded with Qt's resource system. A resource that cannot be
// read, is not valid JSON, or is not of the expected class is a failure of the form's creation.
#include <QJsonObject>
#include <QString>

namespace tavelo {

QJsonObject ReadFormResource(const QString& path, const QString& expectedClass);

}  // namespace tavelo

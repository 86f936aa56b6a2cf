/*
 * Opens, parses and class-checks one form template in that order, so the error names the first
 * stage that failed and a caller gets either a checked root object or an exception.
 */
#include "FormResource.h"

#include "Exceptions.h"
#include "QtText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tavelo {

QJsonObject ReadFormResource(const QString& path, const QString& expectedClass) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw EResourceError("Resource " + FromQString(path) + " not found");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // An array at the root parses without an error, so isObject is what keeps it out.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw EResourceError("Error reading resource " + FromQString(path) + ": " + FromQString(error.errorString()) +
                             " at offset " + std::to_string(error.offset));
    QJsonObject root = doc.object();
    // A missing or non-string class reads as an empty string and fails here too, unless
    // expectedClass is itself empty.
    if (root.value("class").toString() != expectedClass)
        throw EResourceError("Class " + FromQString(root.value("class").toString()) + " not found");
    return root;
}

}  // namespace tavelo

/*
 * Turns a component's JSON properties into typed values while noting which keys were asked for.
 * Getters that take a fallback return it for an absent key; for a present one they go through
 * Take, which records the name before the value's kind is checked. Finish then looks for
 * properties that were not recorded, so it has to come after the last read.
 */
#include "PropertyReader.h"

#include "AnsiText.h"
#include "Exceptions.h"

#include <QJsonArray>

#include <cmath>

namespace tavelo {

PropertyReader::PropertyReader(QJsonObject properties, std::string owner)
    : properties_(std::move(properties)), owner_(std::move(owner)) {}

QJsonValue PropertyReader::Take(const char* key) {
    const QString name = QLatin1String(key);
    read_.insert(name);
    return properties_.value(name);
}

// Counts the key as read without checking its kind; an absent key gives an undefined value.
QJsonValue PropertyReader::Raw(const char* key) { return Take(key); }

void PropertyReader::Invalid(const char* key) const {
    throw EResourceError("Error reading " + owner_ + "." + key + ": Invalid property value");
}

int PropertyReader::Int(const char* key, int fallback) {
    if (!Has(key)) return fallback;
    const QJsonValue v = Take(key);
    const double d = v.toDouble(std::nan(""));
    // 12.0 passes as 12, while 12.5 differs from its floor and is refused. The 1e9 bound stays
    // below a 32-bit int's 2147483647, since converting a double beyond the range of int is
    // undefined.
    if (!v.isDouble() || d != std::floor(d) || std::abs(d) > 1e9) Invalid(key);
    return static_cast<int>(d);
}

double PropertyReader::Number(const char* key, double fallback) {
    if (!Has(key)) return fallback;
    const QJsonValue v = Take(key);
    if (!v.isDouble()) Invalid(key);
    return v.toDouble();
}

bool PropertyReader::Bool(const char* key, bool fallback) {
    if (!Has(key)) return fallback;
    const QJsonValue v = Take(key);
    if (!v.isBool()) Invalid(key);
    return v.toBool();
}

std::string PropertyReader::Text(const char* key, const std::string& fallback) {
    if (!Has(key)) return fallback;
    const QJsonValue v = Take(key);
    if (!v.isString()) Invalid(key);
    return Utf8ToAnsi(v.toString().toStdString());
}

// Needs no Has test: an absent key gives an undefined value, which isString refuses. The result
// stays UTF-8, unlike that of Text.
std::string PropertyReader::Identifier(const char* key) {
    const QJsonValue v = Take(key);
    if (!v.isString()) Invalid(key);
    return v.toString().toStdString();
}

std::vector<std::string> PropertyReader::Set(const char* key) {
    std::vector<std::string> names;
    if (!Has(key)) return names;
    const QJsonValue v = Take(key);
    if (!v.isArray()) Invalid(key);
    for (const QJsonValue item : v.toArray()) {
        if (!item.isString()) Invalid(key);
        names.push_back(item.toString().toStdString());
    }
    return names;
}

QJsonObject PropertyReader::Object(const char* key) {
    if (!Has(key)) return {};
    const QJsonValue v = Take(key);
    if (!v.isObject()) Invalid(key);
    return v.toObject();
}

void PropertyReader::Finish() const {
    // Walks the properties present rather than the keys read, so having asked for an absent key is
    // no error.
    for (auto it = properties_.begin(); it != properties_.end(); ++it)
        if (!read_.count(it.key()))
            throw EResourceError("Error reading " + owner_ + "." + it.key().toStdString() + ": Property " +
                                 it.key().toStdString() + " does not exist");
}

}  // namespace tavelo

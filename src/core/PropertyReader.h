#pragma once
// Reads one component's properties from a form resource. A value of the wrong kind, an unknown
// enumeration name and a property that nothing reads are resource errors, so a mistyped template
// fails when the form is made instead of printing wrongly.
#include <QJsonObject>
#include <QJsonValue>

#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavelo {

class PropertyReader {
public:
    PropertyReader(QJsonObject properties, std::string owner);

    bool Has(const char* key) const { return properties_.contains(QLatin1String(key)); }
    int Int(const char* key, int fallback);
    double Number(const char* key, double fallback);
    bool Bool(const char* key, bool fallback);
    // UTF-8 in the resource, Windows-1252 bytes out.
    std::string Text(const char* key, const std::string& fallback);
    std::vector<std::string> Set(const char* key);
    QJsonObject Object(const char* key);
    QJsonValue Raw(const char* key);

    template <class E>
    E Enum(const char* key, E fallback, std::initializer_list<std::pair<const char*, E>> names) {
        if (!Has(key)) return fallback;
        const std::string name = Identifier(key);
        for (const auto& [n, value] : names)
            if (name == n) return value;
        Invalid(key);
    }

    // Raises for a property that was never read.
    void Finish() const;
    [[noreturn]] void Invalid(const char* key) const;

private:
    QJsonValue Take(const char* key);
    std::string Identifier(const char* key);

    QJsonObject properties_;
    std::string owner_;
    std::set<QString> read_;
};

}  // namespace tavelo

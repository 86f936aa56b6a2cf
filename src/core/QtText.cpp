/*
 * Converts both ways from the one mapping AnsiToUnicode, directly or through a table inverted from
 * it, so the two directions cannot disagree.
 */
#include "QtText.h"

#include "AnsiText.h"

#include <array>

namespace tavelo {

QString ToQString(std::string_view ansi) {
    QString out(static_cast<qsizetype>(ansi.size()), Qt::Uninitialized);
    QChar* d = out.data();
    for (const char c : ansi) *d++ = QChar(static_cast<char16_t>(AnsiToUnicode(static_cast<unsigned char>(c))));
    return out;
}

std::string FromQString(const QString& text) {
    static const auto reverse = [] {
        std::array<unsigned char, 0x10000> table{};
        table.fill('?');
        for (int b = 0; b < 256; ++b)
            table[AnsiToUnicode(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
        return table;
    }();
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) out += static_cast<char>(reverse[ch.unicode()]);
    return out;
}

}  // namespace tavelo

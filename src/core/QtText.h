#pragma once
// The Qt boundary of the program's Windows-1252 text: bytes become Unicode only here.
#include <QString>
#include <string>
#include <string_view>

namespace tavelo {

// One QChar per byte, so character positions in the QString equal byte offsets.
QString ToQString(std::string_view ansi);
// A character the code page lacks becomes '?'.
std::string FromQString(const QString& text);

}  // namespace tavelo

#pragma once
// The error box: how a failure's message is shown to the user. The box has the program's title as
// caption, the message with the period rule as plain text (never read as markup), the stop icon
// and one OK button; it is application-modal, and Ctrl+C copies its caption and text.
#include <QString>

#include <string>
#include <string_view>

class QWidget;

namespace tavelo {

// The error box appends "." when the message is not empty and its last byte is above ".".
std::string MessageWithPeriod(std::string_view message);

// The last-resort report of a failure while the main form is made.
std::string ApplicationErrorText(std::string_view className, std::string_view programFile, std::string_view where,
                                 std::string_view message);

// Shows the box over owner (none: over the application) and returns once the user confirms it.
// text is Windows-1252, shown as it stands.
void ShowErrorBox(const QString& caption, std::string_view text, QWidget* owner);

}  // namespace tavelo

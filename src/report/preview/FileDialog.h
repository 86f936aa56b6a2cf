#pragma once
// The preview's open and save dialogs, the system's own where it has them, without Qt's dialog
// memory: Qt's file dialog writes the folders last visited into the user's Qt settings (on
// Windows the registry) when it closes, and this program keeps no state between runs.
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace tavelo::report {

struct FileDialogRequest {
    QString title;
    bool save = false;
    QStringList nameFilters;  // the first is chosen at opening
    QString defaultSuffix;    // added to a name typed without one (save)
};

// The file the user chose, or nothing when they cancelled. A name that does not exist may come
// back from an open dialog too: the caller says what is wrong with it.
std::optional<QString> AskFileName(QWidget* parent, const FileDialogRequest& request);

}  // namespace tavelo::report

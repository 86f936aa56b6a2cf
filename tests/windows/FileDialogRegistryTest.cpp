// Save and load through the system's file dialogs leave the user's registry as it was: the
// program keeps no state between runs (Qt's own file dialog would remember its folders there).
#include "NativeDialog.h"
#include "PreviewFixture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <windows.h>

#include <dlgs.h>

#include <map>
#include <string>
#include <vector>

namespace tavelo::report {
namespace {

using C = TQRPreview::Command;

// Every value under HKEY_CURRENT_USER by its key path and name, with its type and bytes; an
// empty key counts as a value of its own.
void Collect(HKEY key, const std::wstring& path, std::map<std::wstring, std::wstring>& into) {
    DWORD subkeys = 0, values = 0, longestKey = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestKey, nullptr, &values, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    into[path + L"\\"] = L"(key)";
    std::vector<wchar_t> name(longestName + 2);
    std::vector<BYTE> data(longestData + 2);
    for (DWORD i = 0; i < values; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
        if (RegEnumValueW(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
            continue;
        std::wstring text = std::to_wstring(type) + L":";
        for (DWORD b = 0; b < dataSize; ++b) text += std::to_wstring(data[b]) + L" ";
        into[path + L"\\" + std::wstring(name.data(), nameSize)] = text;
    }
    std::vector<wchar_t> child(longestKey + 2);
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD size = static_cast<DWORD>(child.size());
        if (RegEnumKeyExW(key, i, child.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        const std::wstring sub(child.data(), size);
        HKEY opened = nullptr;
        if (RegOpenKeyExW(key, sub.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) continue;
        Collect(opened, path + L"\\" + sub, into);
        RegCloseKey(opened);
    }
}

std::map<std::wstring, std::wstring> UserRegistry() {
    std::map<std::wstring, std::wstring> values;
    Collect(HKEY_CURRENT_USER, L"HKCU", values);
    return values;
}

// What changed between two pictures of the registry, one line a value.
std::string Changes(const std::map<std::wstring, std::wstring>& before,
                    const std::map<std::wstring, std::wstring>& after) {
    std::wstring changes;
    for (const auto& [name, value] : after)
        if (auto it = before.find(name); it == before.end() || it->second != value) changes += L"  " + name + L"\n";
    for (const auto& [name, value] : before)
        if (!after.count(name)) changes += L"  (gone) " + name + L"\n";
    return QString::fromStdWString(changes).toStdString();
}

// Types the name into the dialog's file name box and takes it (Wine's dialog has an edit box
// edt1, Windows a combo box cmb13 with its edit inside).
void ChooseFile(HWND dialog, const std::wstring& file) {
    HWND box = tavelo::testing::DialogControl(dialog, edt1);
    if (!box)
        if (HWND combo = tavelo::testing::DialogControl(dialog, cmb13))
            box = FindWindowExW(combo, nullptr, nullptr, nullptr);
    SetWindowTextW(box, file.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

class FileDialogRegistry : public testing::PreviewFixture {};

TEST_F(FileDialogRegistry, SaveAndLoadLeaveTheRegistryAsItWas) {
    OpenFinished(2);
    QTemporaryDir dir;
    const QString file = dir.filePath("saved.qrp");
    const auto before = UserRegistry();
    {
        tavelo::testing::NativeDialogDriver choose(
            [&](HWND dialog) { ChooseFile(dialog, QDir::toNativeSeparators(file).toStdWString()); });
        window_->Action(C::SaveReport)->trigger();
        ASSERT_TRUE(choose.Acted());
    }
    ASSERT_TRUE(QFileInfo::exists(file));
    const int generations = report_->generations;
    {
        tavelo::testing::NativeDialogDriver choose(
            [&](HWND dialog) { ChooseFile(dialog, QDir::toNativeSeparators(file).toStdWString()); });
        window_->Action(C::LoadReport)->trigger();
        ASSERT_TRUE(choose.Acted());
    }
    EXPECT_EQ(window_->PageCount(), 2);
    EXPECT_EQ(report_->generations, generations);
    EXPECT_EQ(Changes(before, UserRegistry()), "");
}

}  // namespace
}  // namespace tavelo::report

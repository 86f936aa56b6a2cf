// The resources of the real program file, as Explorer, the task bar and the loader read them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

// The program is looked up from the folder of this test executable, not from the current
// directory, so the tests can be started from anywhere. TAVELO_PROGRAM_RELATIVE must therefore be
// a path relative to that folder.
std::filesystem::path ProgramPath() {
    wchar_t self[4096];
    const DWORD n = GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    return (std::filesystem::path(std::wstring(self, n)).parent_path() / TAVELO_PROGRAM_RELATIVE).lexically_normal();
}

// Copies with memcpy because a field may lie at an unaligned offset. A read that would pass the
// end gives a zero value, so a short resource fails an expectation instead of reading foreign
// memory.
template <typename T>
T Read(const std::string& bytes, std::size_t at) {
    T value{};
    if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

class ProgramFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Mapped as data only: no code of the program runs and its imports are not resolved, yet
        // the resource functions accept the handle.
        module_ =
            LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << ProgramPath().string() << ": error " << GetLastError();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the handle can still
        // be null here.
        if (module_) FreeLibrary(module_);
    }
    // Returns a copy of the resource's bytes, or an empty string when the name and type are not
    // found; callers check the size first.
    std::string Resource(LPCWSTR name, LPCWSTR type) const {
        HRSRC info = FindResourceW(module_, name, type);
        if (!info) return {};
        HGLOBAL data = LoadResource(module_, info);
        return std::string(static_cast<const char*>(LockResource(data)), SizeofResource(module_, info));
    }

    HMODULE module_ = nullptr;
};

TEST_F(ProgramFile, MainIconIsOneImageOf32By32In16Colours) {
    const std::string group = Resource(L"MAINICON", RT_GROUP_ICON);
    // A 6-byte header and one 14-byte entry make 20 bytes. This is an ASSERT because the last read
    // below, two bytes at offset 18, needs all of them.
    ASSERT_EQ(group.size(), 6u + 14u) << "one icon directory entry";
    EXPECT_EQ(Read<std::uint16_t>(group, 2), 1) << "icon, not cursor";
    EXPECT_EQ(Read<std::uint16_t>(group, 4), 1) << "images";
    EXPECT_EQ(Read<std::uint8_t>(group, 6), 32) << "width";
    EXPECT_EQ(Read<std::uint8_t>(group, 7), 32) << "height";
    EXPECT_EQ(Read<std::uint8_t>(group, 8), 16) << "colours";
    EXPECT_EQ(Read<std::uint16_t>(group, 12), 4) << "bits a pixel";

    // The entry's last two bytes hold the number of the RT_ICON resource with the picture, where
    // an .ico file would hold an offset.
    const std::string image = Resource(MAKEINTRESOURCEW(Read<std::uint16_t>(group, 18)), RT_ICON);
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    const auto header = Read<BITMAPINFOHEADER>(image, 0);
    EXPECT_EQ(header.biWidth, 32);
    EXPECT_EQ(header.biHeight, 64) << "colour part and mask";
    EXPECT_EQ(header.biBitCount, 4);

    // Loaded without LR_SHARED, so the test owns the icon and has to destroy it.
    HICON icon = static_cast<HICON>(LoadImageW(module_, L"MAINICON", IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(icon, nullptr) << "the system cannot load the icon";
    DestroyIcon(icon);
}

TEST_F(ProgramFile, ManifestAsksForCommonControls6AndTheInvokersRights) {
    const std::string manifest = Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_FALSE(manifest.empty()) << "no process manifest";
    for (const char* want : {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                             "publicKeyToken=\"6595b64144ccf1df\"", "level=\"asInvoker\"", "uiAccess=\"false\""})
        EXPECT_NE(manifest.find(want), std::string::npos) << want;
    EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
    EXPECT_EQ(manifest.find("highestAvailable"), std::string::npos);
}

TEST_F(ProgramFile, VersionNamesTheProgram) {
    const std::wstring path = ProgramPath().wstring();
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    ASSERT_GT(size, 0u) << "no version resource";
    // VerQueryValueW returns pointers into this block, so it must outlive both fixed and the
    // strings that text reads.
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first: version 2.5 would be MAKELONG(5, 2), that is 0x00020005.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(TAVELO_VERSION_MINOR, TAVELO_VERSION_MAJOR)));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, TAVELO_VERSION_PATCH)));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT chars = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\041604B0\\") + name;
        if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) || chars == 0)
            return std::wstring();
        return std::wstring(value);
    };
    EXPECT_EQ(text(L"ProductName"), L"Or\u00e7amento Tavelo");
    EXPECT_EQ(text(L"FileDescription"), L"Or\u00e7amento Tavelo");
    EXPECT_EQ(text(L"OriginalFilename"), L"OrcamentoTavelo.exe");
}

}  // namespace

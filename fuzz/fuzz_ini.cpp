// The settings reader on any bytes as its file: every read ends with the default or a value by
// the rules, and the answer does not depend on how the bytes arrive.
#include "IniFile.h"
#include "IniInteger.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// One scratch file for the whole run, rewritten for each input.
class ScratchFile {
public:
    ScratchFile() {
        std::string name = (std::filesystem::temp_directory_path() / "fuzz_ini_XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) std::abort();
        ::close(fd);
        path_ = name;
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return path_; }

    void Write(const std::uint8_t* data, std::size_t size) const {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file == nullptr) std::abort();
        if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
        std::fclose(file);
    }

private:
    std::string path_;
};

// Names taken from the input itself, so that the fuzzer can steer its look-ups into what it
// wrote: the bytes after the first "[" up to "]", and those after the first line end up to "=".
std::string_view Between(std::string_view text, char open, char close) {
    const std::size_t from = text.find(open);
    if (from == std::string_view::npos) return {};
    const std::string_view rest = text.substr(from + 1);
    return rest.substr(0, std::min<std::size_t>(rest.find(close), 64));
}

void Check(const TIniFile& ini, const std::string& section, const std::string& key) {
    const std::string def = "\x01";
    const std::string value = ini.ReadString(section, key, def);
    if (value != def) {
        if (value.size() > tavelo::kIniValueMax) std::abort();
        if (value.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) std::abort();
    }
    const auto whole = tavelo::FindIniValue(ini.FileName(), section, key);
    if (tavelo::FindIniValue(ini.FileName(), section, key, 1) != whole) std::abort();
    if (tavelo::FindIniValue(ini.FileName(), section, key, 5) != whole) std::abort();
    const auto number = tavelo::ParseIniInteger(whole.value_or(""));
    if (ini.ReadInteger(section, key, -7) != number.value_or(-7)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile scratch;
    scratch.Write(data, size);
    const TIniFile ini(scratch.Path());
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string section(Between(text, '[', ']'));
    const std::string key(Between(text, '\n', '='));

    Check(ini, section, key);
    Check(ini, "Registro", "NumeroOrc");
    Check(ini, "Destinatario", "Nome");
    Check(ini, "Destinatario=1", "Fone");
    Check(ini, "QtdeTelefones", "NumeroTelefones");
    Check(ini, "PDF_Servicos", "GerarPDF");
    Check(ini, section, "Nome");
    Check(ini, "", key);
    return 0;
}

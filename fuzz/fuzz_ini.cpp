// The settings reader on any bytes as its file: every read ends with the default or a value by
// the rules, and the answer does not depend on how the bytes arrive. The bytes are read from
// memory; a share of the inputs also goes through a file, which must read the same.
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

// One scratch file for the whole run, rewritten for the inputs that are also read from a file.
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

    void Write(std::string_view bytes) const {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file == nullptr) std::abort();
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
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

// A read by the rules.
std::string Check(const TIniFile& ini, const std::string& section, const std::string& key) {
    const std::string def = "\x01";
    const std::string value = ini.ReadString(section, key, def);
    if (value != def) {
        if (value.size() > tavelo::kIniValueMax) std::abort();
        if (value.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) std::abort();
    }
    return value;
}

// A read by the rules, with the same answer however the bytes arrive (in chunks of `chunk`
// bytes).
std::optional<std::string> CheckChunked(const TIniFile& ini, std::string_view text, std::size_t chunk,
                                        const std::string& section, const std::string& key) {
    const std::string def = "\x01";
    const std::string value = Check(ini, section, key);
    auto chunked = tavelo::FindIniValueIn(text, section, key, chunk);
    if (chunked ? value != *chunked : value != def) std::abort();
    return chunked;
}

// The file is read as memory is: checked on a share of the inputs, chosen by their size so that
// a finding replays alone, since a file per input would take most of the run's time.
void CheckTheFile(std::string_view text, const std::string& section, const std::string& key) {
    static const ScratchFile scratch;
    scratch.Write(text);
    if (tavelo::FindIniValue(scratch.Path(), section, key) != tavelo::FindIniValueIn(text, section, key)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TIniFile ini = TIniFile::OverBytes(std::string(text));
    const std::string section(Between(text, '[', ']'));
    const std::string key(Between(text, '\n', '='));
    // The chunk size comes from the input too, from 1 byte to 4 KiB, so that the fuzzer tries
    // the splits it likes; small ones cost a call a byte, so they come less often.
    const std::size_t chunk = std::size_t{1} << (size == 0 ? 0 : data[size - 1] % 13);

    const auto value = CheckChunked(ini, text, chunk, section, key);
    const auto number = tavelo::ParseIniInteger(value.value_or(""));
    if (ini.ReadInteger(section, key, -7) != number.value_or(-7)) std::abort();
    CheckChunked(ini, text, chunk, section, "Nome");
    CheckChunked(ini, text, chunk, "", key);
    // The names the quote job reads.
    Check(ini, "Registro", "NumeroOrc");
    Check(ini, "Destinatario", "Nome");
    Check(ini, "Destinatario=1", "Fone");
    Check(ini, "QtdeTelefones", "NumeroTelefones");
    Check(ini, "PDF_Servicos", "GerarPDF");
    if (size % 64 == 0) CheckTheFile(text, section, key);
    return 0;
}

// xpm-to-ico: turns the program's icon picture (XPM, at most 16 colours) into the Windows icon
// file that the Windows build links as its icon resource: one image, 4 bits a pixel.
// Usage: xpm-to-ico IN.xpm OUT.ico       writes the icon
//        xpm-to-ico --check IN.xpm ICO   fails when ICO is not what IN.xpm makes
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class Bytes {
public:
    void u8(unsigned v) { data_.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    const std::string& data() const { return data_; }

private:
    std::string data_;
};

int fail(const char* what, const char* path) {
    std::fprintf(stderr, "xpm-to-ico: %s: %s\n", path, what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: xpm-to-ico [--check] IN.xpm OUT.ico\n");
        return 2;
    }
    const char* in = argv[check ? 2 : 1];
    const char* ico = argv[check ? 3 : 2];
    QImage image;
    if (!image.load(QString::fromLocal8Bit(in), "XPM")) return fail("not a readable XPM picture", in);
    const int width = image.width();
    const int height = image.height();
    if (width != 32 || height != 32) return fail("the icon must be 32 by 32 pixels", in);

    // The palette in the order the pixels first use the colours, so the output is stable.
    std::vector<QRgb> palette;
    std::vector<int> index(static_cast<std::size_t>(width * height));
    std::vector<bool> clear(index.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            if (qAlpha(pixel) < 128) {
                clear[at] = true;
                continue;
            }
            const QRgb rgb = pixel | 0xFF000000u;
            std::size_t i = 0;
            while (i < palette.size() && palette[i] != rgb) ++i;
            if (i == palette.size()) {
                if (palette.size() == 16) return fail("more than 16 colours", in);
                palette.push_back(rgb);
            }
            index[at] = static_cast<int>(i);
        }
    }
    palette.resize(16, 0xFF000000u);

    const unsigned xorRow = static_cast<unsigned>(width) / 2;  // 4 bits a pixel, whole 32-bit words
    const unsigned andRow = 4;                                 // 1 bit a pixel, padded to 32 bits
    const unsigned imageBytes = 40 + 16 * 4 + (xorRow + andRow) * static_cast<unsigned>(height);

    Bytes out;
    out.u16(0);
    out.u16(1);
    out.u16(1);  // icon directory: one image
    out.u8(static_cast<unsigned>(width));
    out.u8(static_cast<unsigned>(height));
    out.u8(16);
    out.u8(0);  // colours, reserved
    out.u16(1);
    out.u16(4);  // planes, bits a pixel
    out.u32(imageBytes);
    out.u32(6 + 16);
    // The image: a device-independent bitmap whose height counts the colour and the mask parts.
    out.u32(40);
    out.u32(static_cast<std::uint32_t>(width));
    out.u32(static_cast<std::uint32_t>(height * 2));
    out.u16(1);
    out.u16(4);
    out.u32(0);
    out.u32((xorRow + andRow) * static_cast<unsigned>(height));
    out.u32(0);
    out.u32(0);
    out.u32(16);
    out.u32(0);
    for (const QRgb c : palette) {
        out.u8(qBlue(c));
        out.u8(qGreen(c));
        out.u8(qRed(c));
        out.u8(0);
    }
    for (int y = height - 1; y >= 0; --y) {  // bottom row first
        for (int x = 0; x < width; x += 2) {
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            out.u8(static_cast<unsigned>(index[at] << 4 | index[at + 1]));
        }
    }
    for (int y = height - 1; y >= 0; --y) {
        for (unsigned byte = 0; byte < andRow; ++byte) {
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = static_cast<int>(byte) * 8 + bit;
                if (x < width && clear[static_cast<std::size_t>(y * width + x)]) bits |= 0x80u >> bit;
            }
            out.u8(bits);
        }
    }

    const auto& data = out.data();
    QFile file(QString::fromLocal8Bit(ico));
    if (check) {
        if (!file.open(QIODevice::ReadOnly)) return fail("cannot be read", ico);
        if (file.readAll() != QByteArray(data.data(), static_cast<qsizetype>(data.size())))
            return fail("is not the icon that the XPM picture makes: write it anew with xpm-to-ico", ico);
        return 0;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail("cannot be written", ico);
    if (file.write(data.data(), static_cast<qint64>(data.size())) != static_cast<qint64>(data.size()) || !file.flush())
        return fail("cannot be written", ico);
    return 0;
}

#include "core/png.h"

#include <algorithm>
#include <span>

#include "core/crc32.h"

namespace vireon {
namespace {

void put_u32be(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

void put_chunk(std::string& out, const char (&type)[5], const std::string& data) {
    put_u32be(out, std::uint32_t(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    put_u32be(out, crc32(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())));
}

// A zlib stream of stored blocks (at most 65,535 bytes each).
std::string zlib_stored(const std::string& raw) {
    std::string z;
    z += char(0x78);
    z += char(0x01);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z += char(last ? 1 : 0);
        z += char(n & 0xFF);
        z += char(n >> 8);
        z += char(~n & 0xFF);
        z += char((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_u32be(z, (b << 16) | a);
    return z;
}

}  // namespace

RgbPicture::RgbPicture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    : width(std::max(w, 0)), height(std::max(h, 0)) {
    pixels.resize(std::size_t(width) * std::size_t(height) * 3);
    fill(0, 0, width, height, r, g, b);
}

void RgbPicture::set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const std::size_t at = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    pixels[at] = r;
    pixels[at + 1] = g;
    pixels[at + 2] = b;
}

void RgbPicture::fill(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (int yy = std::max(y, 0); yy < std::min(y + h, height); ++yy)
        for (int xx = std::max(x, 0); xx < std::min(x + w, width); ++xx) set(xx, yy, r, g, b);
}

std::string encode_png(const RgbPicture& picture) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32be(header, std::uint32_t(picture.width));
    put_u32be(header, std::uint32_t(picture.height));
    header += char(8);  // bits per sample
    header += char(2);  // RGB
    header += std::string(3, '\0');  // deflate, adaptive filters, no interlace
    put_chunk(png, "IHDR", header);
    std::string raw;
    const std::size_t row = std::size_t(picture.width) * 3;
    raw.reserve((row + 1) * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        raw += '\0';  // filter: none
        raw.append(reinterpret_cast<const char*>(picture.pixels.data()) + std::size_t(y) * row, row);
    }
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", "");
    return png;
}

}  // namespace vireon

#pragma once
// A PNG file of an RGB picture, written without an image library: the pixel
// rows go into stored (uncompressed) deflate blocks, which every PNG reader
// takes. Used for pictures that a script asks of the command-line tool.

#include <cstdint>
#include <string>
#include <vector>

namespace vireon {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes, rows top to bottom

    RgbPicture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void fill(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);
};

// The bytes of the PNG file of `picture` (8-bit RGB, no interlace).
std::string encode_png(const RgbPicture& picture);

}  // namespace vireon

#pragma once
// A fixed-size byte buffer with little-endian writers at offsets: the shape
// of every configuration image and parameter block.

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vireon {

class ByteImage {
  public:
    explicit ByteImage(std::size_t size) : bytes_(size, 0) {}

    std::size_t size() const { return bytes_.size(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t n) const {
        check(offset, n);
        return {bytes_.data() + offset, n};
    }
    void fill(std::uint8_t value) { std::memset(bytes_.data(), value, bytes_.size()); }

    void put_u8(std::size_t offset, std::uint32_t v) { put(offset, v, 1); }
    void put_u16(std::size_t offset, std::uint32_t v) { put(offset, v, 2); }
    void put_u32(std::size_t offset, std::uint32_t v) { put(offset, v, 4); }
    void put_f32(std::size_t offset, float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put(offset, bits, 4);
    }
    void put_bytes(std::size_t offset, std::span<const std::uint8_t> src) {
        check(offset, src.size());
        if (!src.empty()) std::memcpy(bytes_.data() + offset, src.data(), src.size());
    }

    std::uint32_t u8(std::size_t offset) const { return get(offset, 1); }
    std::uint32_t u16(std::size_t offset) const { return get(offset, 2); }
    std::uint32_t u32(std::size_t offset) const { return get(offset, 4); }

  private:
    void check(std::size_t offset, std::size_t n) const {
        if (offset > bytes_.size() || n > bytes_.size() - offset) {
            throw std::out_of_range("image write beyond its end at offset " +
                                    std::to_string(offset));
        }
    }
    void put(std::size_t offset, std::uint32_t v, std::size_t n) {
        check(offset, n);
        for (std::size_t i = 0; i < n; ++i) bytes_[offset + i] = std::uint8_t(v >> (8 * i));
    }
    std::uint32_t get(std::size_t offset, std::size_t n) const {
        check(offset, n);
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t(bytes_[offset + i]) << (8 * i);
        return v;
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace vireon

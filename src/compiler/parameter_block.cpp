#include "compiler/parameter_block.h"

#include "core/numbers.h"

namespace vireon {

void Set_Default_Parameters(ParameterBlock& b) {
    b.fill(0);
    b.put_u32(0, 125000);  // field-bus bit rate
    b.put_u32(12, 9600);
    b.put_u16(16, 8);
    b.put_u8(40, 192);  // gateway IP address 192.168.2.205
    b.put_u8(41, 168);
    b.put_u8(42, 2);
    b.put_u8(43, 205);
    b.put_u8(44, 255);  // subnet mask 255.255.255.0
    b.put_u8(45, 255);
    b.put_u8(46, 255);
    b.put_u8(47, 0);
    b.put_u8(48, 255);  // default gateway: none
    b.put_u8(49, 255);
    b.put_u8(50, 255);
    b.put_u8(51, 255);
    b.put_u16(52, 10000);
    b.put_u16(54, 10001);  // field-side server port
    b.put_u16(56, 10001);
    b.put_u32(60, 9600);
    b.put_u16(64, 8);
    b.put_u32(404, 38400);
    b.put_u8(431, 1);
    for (std::size_t offset = 436; offset <= 443; ++offset) b.put_u8(offset, 8);  // data bits
    b.put_u16(460, 3671);
    b.put_u16(468, 50000);  // KNXnet/IP control, tunnel and management ports
    b.put_u16(470, 50001);
    b.put_u16(472, 50002);
    b.put_u16(478, 512);  // DMX channels
}

void set_nmea2000_defaults(ParameterBlock& b) {
    Set_Default_Parameters(b);
    b.put_u32(0, 250000);
    b.put_u32(4, 250000);
    b.put_u16(16, 0);
    b.put_u32(60, 0);
    b.put_u16(64, 0);
    b.put_u32(404, 0);
    b.put_u8(431, 0);
    b.put_u16(478, 0);
}

std::uint32_t Write_Parameter_Block(const ParameterBlock& block, ByteImage& image,
                                    std::size_t position) {
    const auto fields = block.bytes();
    image.put_bytes(position, fields);
    std::uint32_t sum = 0;
    for (std::uint8_t byte : fields) sum += byte;
    image.put_u32(position + kParameterFieldBytes, sum);
    return sum;
}

std::uint16_t Individual_Address_Value(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::uint16_t(int_or(text, 4372));
    const std::string_view a = text.substr(0, dot);
    const std::string_view rest = text.substr(dot + 1);
    const std::size_t dot2 = rest.find('.');
    const std::string_view b =
        dot2 == std::string_view::npos ? std::string_view() : rest.substr(0, dot2);
    const std::string_view c = dot2 == std::string_view::npos ? rest : rest.substr(dot2 + 1);
    const std::uint32_t value = std::uint32_t(int_or(trim(a), 1)) * 4096 +
                                std::uint32_t(int_or(trim(b), 1)) * 256 +
                                std::uint32_t(int_or(trim(c), 20));
    return std::uint16_t(value);
}

}  // namespace vireon

#include "editors/pargen_address.h"

#include "core/numbers.h"
#include "core/xml_io.h"
#include "editors/pargen.h"
#include "editors/pargen_keys.h"

namespace vireon {

std::optional<std::string> configured_device_address(const std::filesystem::path& pargen,
                                                     int variant_code) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pargen, ec)) return std::nullopt;
    pugi::xml_document doc;
    if (load_xml_file(pargen, doc) != XmlLoad::Ok) return std::nullopt;
    for (const char* prefix : {"EtherNetIP_IP", "PROFINET_IP", "Modbus_TCP_Slave_IP",
                               "Modbus_TCP_Master_IP"}) {
        if (!find_key(variant_code, std::string(prefix) + "1")) continue;
        std::string address;
        for (int i = 1; i <= 4; ++i) {
            const auto text = pargen_lookup(doc, std::string(prefix) + std::to_string(i));
            const auto octet = text ? parse_int(*text) : std::nullopt;
            if (!octet || *octet < 0 || *octet > 255) return std::nullopt;
            address += (i > 1 ? "." : "") + std::to_string(*octet);
        }
        return address;
    }
    return std::nullopt;
}

}  // namespace vireon

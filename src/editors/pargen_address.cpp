#include "editors/pargen_address.h"

#include "core/numbers.h"
#include "editors/pargen.h"

namespace vireon {

std::optional<std::string> configured_device_address(const std::filesystem::path& pargen,
                                                     int variant_code) {
    // Keys left out take their defaults, as in the image the device receives.
    const ParLoad loaded = load_pargen(pargen, variant_code);
    if (loaded.status != XmlLoad::Ok) return std::nullopt;
    for (const char* prefix : {"EtherNetIP_IP", "PROFINET_IP", "Modbus_TCP_Slave_IP",
                               "Modbus_TCP_Master_IP"}) {
        if (!loaded.values.has(std::string(prefix) + "1")) continue;
        std::string address;
        for (int i = 1; i <= 4; ++i) {
            const auto octet = parse_int(loaded.values.value(std::string(prefix) + std::to_string(i)));
            if (!octet || *octet < 0 || *octet > 255) return std::nullopt;
            address += (i > 1 ? "." : "") + std::to_string(*octet);
        }
        return address;
    }
    return std::nullopt;
}

}  // namespace vireon

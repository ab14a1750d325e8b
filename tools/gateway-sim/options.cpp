#include "options.h"

#include "core/numbers.h"
#include "core/variants.h"
#include "update/ip_address.h"

namespace vireon::sim {

const char* usage_text() {
    return "Usage: gateway-sim [options]\n"
           "Plays a gateway on one IPv4 address: its boot loader on the boot ports, the\n"
           "entry into the boot loader on the application port, and the device memory\n"
           "that the updater writes and reads.\n"
           "\n"
           "  --address A.B.C.D      address to serve on (default 127.0.0.1)\n"
           "  --variant N            product whose protection word the device holds (default 13)\n"
           "  --boot-port P          boot loader port (default 2008)\n"
           "  --boot-port-sec P      secondary boot loader port (default 2007; 0: none)\n"
           "  --app-port P           application port (default 10000)\n"
           "  --in-application       start in the application instead of the boot loader\n"
           "  --memory-size BYTES    size of the device memory (default 0x100000)\n"
           "  --load ADDRESS=FILE    put a file's bytes into the memory at start\n"
           "  --corrupt ADDRESS      a faulty device: the byte written there is stored inverted\n"
           "  --drop-every N         lose every N-th datagram received\n"
           "  --dump FILE            write the whole memory to FILE whenever the device returns\n"
           "                         to its application, and at exit\n"
           "  --exit-after-update    end once the device has returned to its application\n"
           "  --lifetime SECONDS     end after this time (default: run until stopped)\n"
           "  --mbus-line FILE       offer the M-Bus analyzer mode on the application port,\n"
           "                         with the meters described in FILE (see the README)\n"
           "  --wireless-meters FILE offer the configuration mode on the radio port, with a\n"
           "                         radio module hearing the meters described in FILE\n"
           "  --radio-module M       telit (default) or radiocrafts\n"
           "  --radio-port P         radio port (default 10001)\n"
           "  --air-interval MS      time between two telegrams of each meter (default 1000)\n"
           "  --verbose              log every datagram\n"
           "  --help                 this text\n";
}

ParsedOptions parse_options(const std::vector<std::string>& args) {
    ParsedOptions out;
    SimOptions o;
    int code = 13;
    auto fail = [&out](const std::string& e) {
        out.error = e;
        return out;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        auto number = [&](std::int64_t min, std::int64_t max) -> std::optional<std::int64_t> {
            std::string v;
            if (!value(v)) return std::nullopt;
            const auto n = parse_int(v);
            if (!n || *n < min || *n > max) return std::nullopt;
            return *n;
        };
        if (a == "--help" || a == "-h") {
            out.help = true;
            return out;
        } else if (a == "--address") {
            std::string v;
            if (!value(v) || !parse_ipv4(v)) return fail("--address needs an IPv4 address");
            o.address = *parse_ipv4(v);
        } else if (a == "--variant") {
            const auto n = number(1, 9999);
            if (!n || !is_valid_variant(int(*n)))
                return fail("--variant needs a product variant code");
            code = int(*n);
        } else if (a == "--boot-port" || a == "--app-port") {
            const auto n = number(1, 65535);
            if (!n) return fail(a + " needs a port from 1 to 65535");
            (a == "--boot-port" ? o.boot_port : o.application_port) = std::uint16_t(*n);
        } else if (a == "--boot-port-sec") {
            const auto n = number(0, 65535);
            if (!n) return fail(a + " needs a port from 0 to 65535");
            o.boot_port_sec = std::uint16_t(*n);
        } else if (a == "--in-application") {
            o.device.start_mode = boot::Mode::Application;
        } else if (a == "--memory-size") {
            const auto n = number(16, 64 << 20);
            if (!n) return fail("--memory-size needs a size from 16 bytes to 64 MiB");
            o.device.memory_size = std::size_t(*n);
        } else if (a == "--load") {
            std::string v;
            const std::size_t eq = value(v) ? v.find('=') : std::string::npos;
            const auto at = eq == std::string::npos ? std::nullopt : parse_int(v.substr(0, eq));
            if (!at || *at < 0 || eq + 1 >= v.size()) return fail("--load needs ADDRESS=FILE");
            o.loads.push_back({std::uint32_t(*at), v.substr(eq + 1)});
        } else if (a == "--corrupt") {
            const auto n = number(0, 0x7FFFFFFF);
            if (!n) return fail("--corrupt needs an address");
            o.device.corrupt_address = std::uint32_t(*n);
        } else if (a == "--drop-every") {
            const auto n = number(2, 1000000);
            if (!n) return fail("--drop-every needs a number of at least 2");
            o.drop_every = int(*n);
        } else if (a == "--dump") {
            std::string v;
            if (!value(v) || v.empty()) return fail("--dump needs a file");
            o.dump = v;
        } else if (a == "--exit-after-update") {
            o.exit_after_update = true;
        } else if (a == "--lifetime") {
            const auto n = number(1, 24 * 3600);
            if (!n) return fail("--lifetime needs seconds from 1 to 86400");
            o.lifetime_seconds = int(*n);
        } else if (a == "--mbus-line") {
            std::string v;
            if (!value(v) || v.empty()) return fail("--mbus-line needs a file");
            o.mbus_line = v;
        } else if (a == "--wireless-meters") {
            std::string v;
            if (!value(v) || v.empty()) return fail("--wireless-meters needs a file");
            o.wireless_meters = v;
        } else if (a == "--radio-module") {
            std::string v;
            if (!value(v) || (v != "telit" && v != "radiocrafts"))
                return fail("--radio-module is telit or radiocrafts");
            o.radio_module = v;
        } else if (a == "--radio-port") {
            const auto n = number(1, 65535);
            if (!n) return fail("--radio-port needs a port from 1 to 65535");
            o.radio_port = std::uint16_t(*n);
        } else if (a == "--air-interval") {
            const auto n = number(10, 600000);
            if (!n) return fail("--air-interval needs milliseconds from 10 to 600000");
            o.air_interval_ms = int(*n);
        } else if (a == "--verbose") {
            o.verbose = true;
        } else {
            return fail("unknown argument " + a);
        }
    }
    const VariantInfo& v = variant(code);
    if (v.protection_words.empty()) {
        return fail("variant " + std::to_string(code) + " has no update values to simulate");
    }
    o.device.protection_address = address_protection(v.layout);
    o.device.protection_word = v.protection_words.front();
    if (o.boot_port == o.boot_port_sec || o.boot_port == o.application_port ||
        o.boot_port_sec == o.application_port) {
        return fail("the boot ports and the application port must differ");
    }
    out.options = o;
    return out;
}

}  // namespace vireon::sim

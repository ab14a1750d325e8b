#include <ostream>

#include "cli/cli.h"
#include "core/settings.h"
#include "core/text_table.h"
#include "update/ip_address.h"
#include "update/update_params.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vireon::cli {
namespace {

constexpr std::string_view kUsage =
    "update-params [--variant N] --ip A.B.C.D --conf DIR [--exe-dir DIR] [--no-firmware] "
    "[--no-configuration] [--no-read-firmware] [--no-read-configuration]";

// The folder of the running program, which the configurator calls Exe_Dir.
std::filesystem::path program_dir() {
#ifdef _WIN32
    wchar_t buf[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(std::size(buf)));
    return std::filesystem::path(std::wstring(buf, n)).parent_path();
#else
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
#endif
}

int usage(std::ostream& err, const std::string& problem) {
    err << "vireon-cli update-params: " << problem << "\nUsage: vireon-cli " << kUsage << "\n";
    return kExitUsage;
}

}  // namespace

int cmd_update_params(Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const int code = args.take_variant(error);
    const auto ip = args.take_option("ip", error);
    const auto conf = args.take_option("conf", error);
    const auto exe_dir = args.take_option("exe-dir", error);
    UpdateChoice choice;
    choice.firmware = !args.take_flag("no-firmware");
    choice.configuration = !args.take_flag("no-configuration");
    choice.read_firmware = !args.take_flag("no-read-firmware");
    choice.read_configuration = !args.take_flag("no-read-configuration");
    if (!error.empty()) return usage(err, error);
    if (!args.words.empty()) return usage(err, "unexpected argument " + args.words[0]);
    if (!ip) return usage(err, "--ip is required");
    if (!conf || conf->empty()) return usage(err, "--conf is required");
    if (!parse_ipv4(*ip)) return usage(err, "not an IPv4 address: " + *ip);

    const VariantInfo& v = variant(code);
    if (!has_update_values(v)) {
        err << "vireon-cli update-params: " << nothing_to_send(v).render(TextTable()) << "\n";
        return kExitFailed;
    }
    // The configurator writes absolute paths: its folders are absolute.
    const Folders folders = Folders::beside(
        std::filesystem::absolute(exe_dir ? std::filesystem::path(*exe_dir) : program_dir())
            .lexically_normal());
    const UpdateTarget target{*ip, folders.Master_Dir,
                              std::filesystem::absolute(*conf).lexically_normal()};
    out << update_parameters_xml(v, target, choice);
    return kExitOk;
}

}  // namespace vireon::cli

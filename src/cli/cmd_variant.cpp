#include <cstdio>
#include <ostream>

#include "cli/cli.h"
#include "core/text_table.h"
#include "core/variants.h"

namespace vireon::cli {
namespace {

std::string hex_address(std::uint32_t a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%05X", a);
    return buf;
}

}  // namespace

int cmd_variant(Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const int code = args.take_variant(error);
    if (!error.empty() || !args.words.empty()) {
        err << "vireon-cli variant: "
            << (error.empty() ? "unexpected argument " + args.words[0] : error)
            << "\nUsage: vireon-cli variant [--variant N]\n";
        return kExitUsage;
    }
    const VariantInfo& v = variant(code);
    const TextTable texts;
    out << "code: " << v.code << "\n"
        << "title: " << v.title_text << "\n"
        << "sw_code: " << v.sw_code << "\n"
        << "sw_desc: " << v.sw_desc << "\n"
        << "hardware_code: " << v.hardware_code << "\n"
        << "version: " << v.version_text << "\n"
        << "manual_code: " << v.manual_code << "\n"
        << "rows: " << v.rows.size() << "\n";
    // Rows separated by "; ", the buttons of one row by " / ".
    out << "steps: ";
    for (std::size_t r = 0; r < v.rows.size(); ++r) {
        if (r) out << "; ";
        for (std::size_t b = 0; b < v.rows[r].size(); ++b) {
            if (b) out << " / ";
            out << texts[step_button_info(v.rows[r][b]).caption];
        }
    }
    out << "\n";
    out << "firmware: " << (v.firmware_image.empty() ? "" : "MASTER/") << v.firmware_image << "\n";
    out << "images: ";
    for (std::size_t i = 0; i < v.images.size(); ++i) {
        if (i) out << ", ";
        out << "bin/" << v.images[i].file << " at " << hex_address(v.images[i].address);
    }
    out << "\n";
    return kExitOk;
}

}  // namespace vireon::cli

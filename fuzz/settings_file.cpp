// libFuzzer target: any bytes as the program's settings file. What is read
// is written back and read again unchanged.
#include <cstdlib>

#include "core/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireon;
    const std::filesystem::path file = fuzz::scratch_dir() / "Vireon.xml";
    fuzz::put_file(file, fuzz::as_text(data, size));
    const Settings first = read_settings(file);
    fuzz::put_file(file, settings_xml(first));
    const Settings again = read_settings(file);
    if (again.Conf_Name != first.Conf_Name || again.Last_IP != first.Last_IP ||
        again.Lang_Name != first.Lang_Name || again.Enable_Internet != first.Enable_Internet ||
        again.Enable_Update != first.Enable_Update || again.Web_Endpoint != first.Web_Endpoint ||
        again.Scan_IP != first.Scan_IP || again.Window_Places != first.Window_Places) {
        std::abort();
    }
    return 0;
}

#pragma once
// The pictures of the configurator's windows shown in the README: one line
// per picture. A new window joins with one more line (its object name, and a
// page step when it needs one); `make screenshots` renders them all.

namespace vireon::screenshots {

struct Shot {
    const char* file;     // PNG in docs/screenshots
    int variant;          // product the configurator is built for
    const char* window;   // object name of the window ("TFVireoneFirmWare": the main window)
    const char* page;     // what to do before the picture ("" or a step known to the tool)
    const char* caption;  // what the README says under it
};

inline constexpr Shot kShots[] = {
    {"main-13.png", 13, "TFVireoneFirmWare", "", "Main window of the EtherNet/IP gateway"},
    {"main-10.png", 10, "TFVireoneFirmWare", "", "Main window of the M-Bus gateway"},
    {"main-1014.png", 1014, "TFVireoneFirmWare", "", "Main window of a partner edition"},
    {"communication-13.png", 13, "TFParGen", "", "Communication parameters"},
    {"knx-access-13.png", 13, "TFKNXAccess", "", "KNX access table"},
    {"memory-map-13.png", 13, "TFMemoryMap", "plant", "Memory Map: where every row's bytes lie"},
    {"update-address-13.png", 13, "TFBootTCP", "address", "Update Device: the device's address"},
    {"update-options-13.png", 13, "TFBootTCP", "options", "Update Device: what to send"},
    {"scan-wired-10.png", 10, "TFScanDecode", "wired-scan", "Scan & Decode during a wired scan"},
    {"scan-wireless-10.png", 10, "TFScanDecode", "wireless-grid",
     "Scan & Decode: the meters heard on the radio"},
};

}  // namespace vireon::screenshots

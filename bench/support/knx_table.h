#pragma once
// A full KNX access table for the compile benchmarks: 1024 enabled rows,
// attributes in the order the KNX window saves them.
#include <string>

namespace vireon::bench {

// Row i takes exchange-memory position i % positions. Every row writes;
// with `read_every` > 0 every read_every-th row (from row 0) reads instead.
inline std::string full_knx_table(int positions, int read_every = 0) {
    std::string xml = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
    for (int i = 0; i < 1024; ++i) {
        xml += "<row Enable=\"Y\" Source_Address=\"1.1." + std::to_string(i % 256) +
               "\" Destination_Address=\"" + std::to_string(i / 256) + "/1/" +
               std::to_string(i % 256) + "\" APCI=\"" +
               (read_every > 0 && i % read_every == 0 ? "Read" : "Write") +
               "\" Priority=\"Normal\" Format=\"None\" "
               "MultiplicationFactor=\"0,5\" Extended=\"N\" ReTest=\"N\" On_Command=\"N\" "
               "On_Change=\"Y\" On_Timer=\"N\" Poll_Time=\"1000\" Position=\"" +
               std::to_string(i % positions) +
               "\" Bit_Mode=\"NO\" Length=\"1\" TimeOut=\"0\" Mnemonic=\"\"/>";
    }
    return xml + "</KNX_in_Write></BACnet_to_KNX>";
}

}  // namespace vireon::bench

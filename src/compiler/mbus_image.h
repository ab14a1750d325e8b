#pragma once
// The M-Bus products' image sections: the M-Bus parameter block and the 32
// wireless meter records of the first image, and the network image of the
// second buffer (meter records, value records, VIF texts, settings tail),
// together with the exchange-memory position of every compiled value.

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "compiler/byte_image.h"
#include "compiler/key_reader.h"
#include "mbus/mbus_network.h"

namespace vireon {

constexpr std::size_t kMBusParameterFieldBytes = 2044;
constexpr std::size_t kMBusParameterBlockBytes = 2048;
constexpr std::size_t kWirelessRecordCount = kMaxWirelessMeters;
constexpr std::size_t kWirelessRecordBytes = 32;
constexpr std::size_t kWirelessTableBytes = kWirelessRecordCount * kWirelessRecordBytes;
constexpr std::size_t kMeterRecordBytes = 23;
constexpr std::size_t kValueRecordBytes = 25;
constexpr std::size_t kSettingsTailBytes = 27;
constexpr std::size_t kNetworkHeaderBytes = 13;

// Device addresses of the first image's sections.
constexpr std::uint32_t kMBusBlockAddress = 0x68000;
constexpr std::uint32_t kWirelessRecordsAddress = 0x68800;
constexpr std::uint32_t kMBusKnxRecordsAddress = 0x68C00;

// The parameter block's 2044 field bytes. Block offsets 636..731 are always 0
// on the device; they are kept here as zeros so that the record and the block
// share one offset scheme.
class MBusParameters : public ByteImage {
  public:
    MBusParameters() : ByteImage(kMBusParameterFieldBytes) {}
};

// Where the compile placed one item of a meter in the exchange memory: the
// meter's status byte, its identification number or one of its values.
// The memory map reads these, so map and image never disagree.
struct MBusPlacement {
    enum class Item { Status, Ident, Value };
    int node = 0;      // the meter's place in M_Bus.xml, from 1
    int variable = 0;  // Value: the value's place under its meter, from 1
    Item item = Item::Value;
    std::uint32_t position = 0;
    std::int64_t bytes = 0;
};

struct MBusSections {
    MBusParameters parameters;
    std::vector<MBusPlacement> placements;  // in position order
    ByteImage wireless{kWirelessTableBytes};
    ByteImage network;  // the second buffer
    std::size_t network_length = 0;
    explicit MBusSections(std::size_t second_buffer_bytes) : network(second_buffer_bytes) {}
};

void Init_MBus_Parameters(MBusParameters& parameters);
void Init_Wireless_Records(ByteImage& records);

// Builds the network image from ParGen.xml and M_Bus.xml (either may be
// null: the file is missing) and fills the parameters and wireless records.
// Returns an error naming the file and element when a required value is
// unreadable, when more than 32 wireless meters would be compiled or the
// network does not fit the second buffer; the sections are then not to be
// used.
std::optional<std::string> Read_MBus_Network(const pugi::xml_document* pargen,
                                             const pugi::xml_document* network,
                                             MBusSections& sections);

// Block at `position` (fields, then their byte sum); returns position + 2048.
std::size_t Write_MBus_Parameter_Block(const MBusParameters& parameters, ByteImage& image,
                                       std::size_t position);
// The 32 wireless meter records; returns position + 1024.
std::size_t Write_Wireless_Records(const ByteImage& records, ByteImage& image,
                                   std::size_t position);

}  // namespace vireon

// Long frames: acceptance, the fixed data header and the record area.
#include <gtest/gtest.h>

#include <vector>

#include "hex.h"
#include "mbus/mbus_frame.h"
#include "mbus/mbus_tables.h"

namespace vireon {
namespace {

using test::hex_bytes;
using test::long_frame;

TEST(MbusFrame, AcceptanceRule) {
    const auto good = long_frame("04 13 39 30 00 00");
    EXPECT_TRUE(accept_telegram(good));

    const std::size_t n = good.size();
    const auto changed = [&](std::size_t index) {
        auto frame = good;
        frame.at(index) ^= 0x01;
        return frame;
    };
    EXPECT_FALSE(accept_telegram(changed(n - 2)));  // checksum
    EXPECT_FALSE(accept_telegram(changed(n - 1)));  // stop byte
    EXPECT_FALSE(accept_telegram(changed(0)));      // first start byte
    EXPECT_FALSE(accept_telegram(changed(3)));      // second start byte
    EXPECT_FALSE(accept_telegram(changed(2)));      // the two lengths differ
    EXPECT_FALSE(accept_telegram(changed(10)));     // a header byte: checksum no longer matches

    const auto no_records = long_frame("");         // 21 bytes: too short
    const auto one_record_byte = long_frame("2F");  // 22 bytes
    EXPECT_EQ(no_records.size(), 21u);
    EXPECT_FALSE(accept_telegram(no_records));
    EXPECT_TRUE(accept_telegram(one_record_byte));
    EXPECT_FALSE(accept_telegram({}));
    EXPECT_FALSE(accept_telegram(hex_bytes("E5")));
}

TEST(MbusFrame, ChecksumCoversEveryByteFromCToTheLastRecordByte) {
    // Frames of every length around the word size of the sum: each byte
    // between C field and checksum counts, once.
    std::string records;
    for (int extra = 0; extra < 20; ++extra) {
        const auto good = long_frame(records);
        if (good.size() > 21) {
            EXPECT_TRUE(accept_telegram(good)) << extra;
            for (std::size_t i = 4; i + 2 < good.size(); ++i) {
                auto frame = good;
                frame[i] = static_cast<std::uint8_t>(frame[i] + 0x80);
                EXPECT_FALSE(accept_telegram(frame)) << extra << " at " << i;
            }
        }
        records += extra % 2 ? "FE " : "2F ";
    }
    // Longer than any real frame: the sum still covers every byte.
    for (int i = 0; i < 700; ++i) records += "FF ";
    auto long_one = long_frame(records);
    EXPECT_TRUE(accept_telegram(long_one));
    long_one[600] = 0x7F;
    EXPECT_FALSE(accept_telegram(long_one));
}

TEST(MbusFrame, HeaderFields) {
    // A 0x05, identification 00001234, manufacturer 0x4024 ("PAD"), version 0x1B,
    // medium 0x16, access 0x2A, status 0x04.
    const auto frame = hex_bytes("68 13 13 68 08 05 72 34 12 00 00 24 40 1B 16 2A 04 00 00 00 16");
    const auto slave = decode_header(frame);
    ASSERT_TRUE(slave);
    EXPECT_EQ(slave->Primary_Addresss, 5);
    EXPECT_EQ(slave->Secondary_Addresss, "1234");
    EXPECT_EQ(slave->Manufacture, 0x4024);
    EXPECT_EQ(slave->descManufacture, "PAD");
    EXPECT_EQ(slave->Version, 0x1B);
    EXPECT_EQ(slave->Medium, 0x16);
    EXPECT_EQ(slave->descmedium, "Cold Water");
    EXPECT_EQ(slave->Status, 4);
    EXPECT_TRUE(slave->List_Var.empty());
}

TEST(MbusFrame, HeaderNeedsNineteenBytes) {
    const auto frame = long_frame("");
    EXPECT_TRUE(decode_header(std::span(frame).first(19)));
    EXPECT_FALSE(decode_header(std::span(frame).first(18)));
    EXPECT_FALSE(decode_header({}));
}

TEST(MbusFrame, ManufacturerLettersAndSecondaryText) {
    EXPECT_EQ(manufacturer_letters(0x2C2D), "KAM");
    EXPECT_EQ(manufacturer_letters(0x0000), "???");  // '@' is no letter
    EXPECT_EQ(manufacturer_letters(0x7FFF), "???");  // 31 + 64 is past 'Z'
    EXPECT_EQ(manufacturer_letters(0x8801), "B?A");  // bit 15 is not part of the letters
    EXPECT_EQ(secondary_address_text(0x12345678), "12345678");
    EXPECT_EQ(secondary_address_text(0x00000001), "01");
    EXPECT_EQ(secondary_address_text(0), "00");
    EXPECT_EQ(secondary_address_text(0x00012345), "12345");
    EXPECT_EQ(secondary_address_text(0xFFFFFFFF), "FFFFFFFF");
}

TEST(MbusFrame, MediumNames) {
    EXPECT_EQ(medium_name(7), "Water");
    EXPECT_EQ(medium_name(12), "Heat (inlet) ");
    EXPECT_EQ(medium_name(25), "A/D Converter");
    EXPECT_EQ(medium_name(0), "Other");
    EXPECT_EQ(medium_name(0x38), "Other");
    EXPECT_EQ(medium_name(255), "Other");
}

TEST(MbusFrame, WholeFrameDecodesRecordsBetweenHeaderAndChecksum) {
    const auto frame = long_frame("04 13 39 30 00 00 1F");
    EXPECT_EQ(record_area(frame).size(), 7u);
    const auto decoded = decode_frame(frame);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->accepted);
    EXPECT_FALSE(decoded->records.last);
    ASSERT_EQ(decoded->slave.List_Var.size(), 1u);
    EXPECT_EQ(decoded->slave.List_Var[0].ValueStr, "12.345");

    // A frame that fails the acceptance rule still decodes; the checksum and
    // stop byte are never taken as records.
    auto broken = long_frame("04 13 39 30 00 00");
    broken[broken.size() - 2] ^= 0xFF;
    const auto decoded_broken = decode_frame(broken);
    ASSERT_TRUE(decoded_broken);
    EXPECT_FALSE(decoded_broken->accepted);
    EXPECT_EQ(decoded_broken->records.end, DecodeEnd::AreaEnd);
    EXPECT_EQ(decoded_broken->slave.List_Var.size(), 1u);

    EXPECT_TRUE(record_area(std::span(frame).first(20)).empty());
    EXPECT_FALSE(decode_frame(std::span(frame).first(18)));
}

// Public example telegrams: the variable data structure example of the M-Bus
// documentation and a gas meter (Actaris, "ACW") read on a real line.
TEST(MbusFrame, PublicExampleTelegrams) {
    struct Record {
        const char* description;
        const char* value;
        std::int64_t storage;
        std::uint32_t tariff;
        std::uint16_t unit;
        int function;
        const char* unit_text;
    };
    struct Case {
        const char* frame;
        const char* secondary;
        const char* manufacturer;
        const char* medium;
        std::vector<Record> records;
    } cases[] = {
        {"68 1F 1F 68 08 02 72 78 56 34 12 24 40 01 07 55 00 00 00 03 13 15 31 00 DA 02 3B 13 "
         "01 8B 60 04 37 18 02 18 16",
         "12345678",
         "PAD",
         "Water",
         {
             {"Volume m3", "12.565", 0, 0, 0, 0, ""},
             {"Volume Flow m3/h", "0.113", 5, 0, 0, 1, ""},
             {"Energy Wh", "218370", 0, 2, 1, 0, ""},
         }},
        {"68 56 56 68 08 40 72 43 60 52 00 77 04 14 03 CA 10 00 00 0C 78 76 03 01 10 0D 7C 08 "
         "44 49 20 2E 74 73 75 63 0A 30 30 30 30 30 30 30 30 30 30 04 6D 38 15 AA 19 02 7C 09 "
         "65 6D 69 74 20 2E 74 61 62 22 0C 04 13 C1 0E 00 00 04 93 7F 4E 01 00 00 44 13 5D 08 "
         "00 00 0F 01 00 1F DE 16",
         "526043",
         "ACW",
         "Gas",
         {
             {"Fabrication No", "10010376", 0, 0, 0, 0, ""},
             {"Vif in following String", "0000000000", 0, 0, 0, 0, "cust. ID"},
             {"Time Point Date and Time (Type F)", "10/09/13 21:56", 0, 0, 0, 0, ""},
             {"Vif in following String", "3106", 0, 0, 0, 0, "bat. time"},
             {"Volume m3", "3.777", 0, 0, 0, 0, ""},
             {"Volume m3 - Next VIFEs and Data of This Block Are Manufacturer Specific", "0.334", 0,
              0, 0, 0, ""},
             {"Volume m3", "2.141", 1, 0, 0, 0, ""},
         }},
    };
    for (const Case& c : cases) {
        const auto decoded = decode_frame(hex_bytes(c.frame));
        ASSERT_TRUE(decoded) << c.frame;
        EXPECT_TRUE(decoded->accepted) << c.frame;
        EXPECT_TRUE(decoded->records.last) << c.frame;
        EXPECT_EQ(decoded->slave.Secondary_Addresss, c.secondary);
        EXPECT_EQ(decoded->slave.descManufacture, c.manufacturer);
        EXPECT_EQ(decoded->slave.descmedium, c.medium);
        const auto& list = decoded->slave.List_Var;
        ASSERT_EQ(list.size(), c.records.size()) << c.frame;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Record& want = c.records[i];
            EXPECT_EQ(list[i].Desc_Type_Data, want.description) << c.secondary << " #" << i;
            EXPECT_EQ(list[i].ValueStr, want.value) << c.secondary << " #" << i;
            EXPECT_EQ(list[i].storage_number, want.storage) << c.secondary << " #" << i;
            EXPECT_EQ(list[i].tarif, want.tariff) << c.secondary << " #" << i;
            EXPECT_EQ(list[i].device, want.unit) << c.secondary << " #" << i;
            EXPECT_EQ(list[i].function_fild, want.function) << c.secondary << " #" << i;
            EXPECT_EQ(list[i].VIF_ASCII, want.unit_text) << c.secondary << " #" << i;
        }
    }
}

}  // namespace
}  // namespace vireon

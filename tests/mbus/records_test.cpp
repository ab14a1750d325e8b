// Decoding single data records: descriptions, indices, values and texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "hex.h"
#include "mbus/mbus_decoder.h"

namespace vireon {
namespace {

using test::hex_bytes;

// Decodes an area that must hold exactly one kept record.
TVariable_MBus one_record(const std::string& area, const DecodeOptions& options = {}) {
    std::vector<TVariable_MBus> list;
    const auto bytes = hex_bytes(area);
    const RecordsResult result = decode_records(bytes, list, options);
    EXPECT_EQ(result.end, DecodeEnd::AreaEnd) << area;
    EXPECT_EQ(list.size(), 1u) << area;
    return list.empty() ? TVariable_MBus{} : list.front();
}

struct RecordCase {
    const char* area;
    const char* description;
    int type;
    int vife_index;
    const char* value;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.area;
}

class RecordMeaning : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordMeaning, DescriptionIndicesAndValue) {
    const RecordCase& c = GetParam();
    const TVariable_MBus r = one_record(c.area);
    EXPECT_EQ(r.Desc_Type_Data, c.description);
    EXPECT_EQ(r.type_data, c.type);
    EXPECT_EQ(r.Type_Data_Vife, c.vife_index);
    EXPECT_EQ(r.ValueStr, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Vif, RecordMeaning,
    ::testing::Values(
        // Primary VIFs: scales from the low bits, time units, fixed texts.
        RecordCase{"04 13 39 30 00 00", "Volume m3", 2, 0, "12.345"},
        RecordCase{"0C 06 78 56 34 12", "Energy Wh", 0, 0, "12345678000"},
        RecordCase{"0B 13 23 01 F0", "Volume m3", 2, 0, "-0.123"},
        RecordCase{"01 0F 02", "Energy J", 1, 0, "20000000"},
        RecordCase{"02 5A 4D 01", "Flow Temperature °C", 12, 0, "33.3"},
        RecordCase{"02 61 FF FF", "Temperature Difference K", 14, 0, "-0.01"},
        RecordCase{"01 22 05", "On Time Hours", 4, 0, "5"},
        RecordCase{"01 27 05", "Operating Time Days", 5, 0, "5"},
        RecordCase{"01 70 05", "Averaging Duration Seconds", 17, 0, "5"},
        RecordCase{"01 75 05", "Actuality Duration Minutes", 18, 0, "5"},
        RecordCase{"01 48 05", "Volume Flow ext. m3/s", 10, 0, "5e-09"},
        RecordCase{"0C 78 78 56 34 12", "Fabrication No", 23, 0, "12345678"},
        RecordCase{"01 7A 05", "Bus Address", 25, 0, "5"},
        RecordCase{"01 6E 05", "Units for H.C.A.", 22, 0, "5"},
        RecordCase{"01 6F 05", "", 65535, 0, "5"},
        RecordCase{"01 7F 05", "Manufacturer Specific", 65535, 0, "5"},
        RecordCase{"05 2B 00 00 C0 3F", "Power W", 6, 0, "1.5"},
        // Time points: text and value by data field; a plain number otherwise.
        RecordCase{"02 6C 7F 1C", "Time Point Date (Type G)", 20, 0, "31/12/11"},
        RecordCase{"04 6D 2A 0D 7F 1C", "Time Point Date and Time (Type F)", 20, 0,
                   "31/12/11 13:42"},
        RecordCase{"03 6D 01 02 03", "Time Point Extended Time Point (Type J)", 20, 0, "03:02:01"},
        RecordCase{"06 6D 05 04 E3 7F 1C 00", "Time Point Extended Date and Time Point (Type I)",
                   20, 0, "Sunday 31/12/11 03:04:05"},
        RecordCase{"01 6C 05", "", 20, 0, "5"},
        // Extension tables.
        RecordCase{"02 FD 17 00 01", "Error Flag (Binary)", 19, 18, "256"},
        RecordCase{"02 FB 79 10 27", "Cum. Max. of Active Power W", 19, 69, "100"},
        RecordCase{"02 FD 26 05 00", "Storage Interval Hour(s)", 19, 28, "5"},
        RecordCase{"02 FD 31 05 00", "Duration of Tariff Minute(s)", 19, 33, "5"},
        RecordCase{"02 FD 6A 05 00", "Duration Since Last Cumulation Month(s)", 19, 48, "5"},
        RecordCase{"02 FD 4A 05 00", "Electric Units Volts", 19, 38, "50"},
        RecordCase{"02 FD 50 05 00", "Electric Units A", 19, 39, "5e-12"},
        RecordCase{"02 FD 03 05 00", "Credit of (currency units)", 19, 1, "5"},
        RecordCase{"02 FD 75 05 00", "Number Times the Meter Was Stopped", 19, 136, "5"},
        RecordCase{"02 FD 23 05 00", "Reserved", 19, 0, "5"},
        RecordCase{"02 FD 76 05 00", "Reserved", 19, 0, "5"},
        RecordCase{"02 FB 11 05 00", "Volume m3", 19, 53, "5000"},
        RecordCase{"02 FB 0E 05 00", "Energy MCal", 19, 139, "50"},
        RecordCase{"02 FB 5C 05 00", "Return Temperature °F", 19, 64, "0.005"},
        RecordCase{"02 FB 06 05 00", "Reserved", 19, 0, "5"},
        RecordCase{"02 FB 7F 05 00", "Cum. Max. of Active Power W", 19, 69, "50000"},
        RecordCase{"01 7D 05", "", 19, 0, "5"},
        // Combinable VIFEs: texts, the first index wins, scales multiply.
        RecordCase{"04 93 3C 01 00 00 00",
                   "Volume m3 - Accumulation of abs Value Only if Negative Contributions "
                   "(Backward Flow)",
                   2, 96, "0.001"},
        RecordCase{"04 83 FF 01 01 00 00 00",
                   "Energy Wh - Next VIFEs and Data of This Block Are Manufacturer Specific - "
                   "Too Many DIFEs",
                   0, 107, "1"},
        RecordCase{"02 FD 97 A2 00 05 00", "Error Flag (Binary) - Per Hour - None", 19, 18, "5"},
        RecordCase{"02 FD A3 22 05 00", "Reserved - Per Hour", 19, 72, "5"},
        RecordCase{"01 83 73 05", "Energy Wh - Moltiplicative Correction Factor: 10^(-3)", 0, 103,
                   "0.005"},
        RecordCase{"01 83 7D 05", "Energy Wh - Multiplicative Cerrection Factor: 10^(3)", 0, 105,
                   "5000"},
        RecordCase{"01 83 79 05", "Energy Wh - Additive Correction Constant: 10^(-2) * Unit of VIF",
                   0, 104, "0.05"},
        RecordCase{"01 83 5F 05", "Energy Wh - Duration 03 of Last Upper Limit Exceed", 0, 100,
                   "5"},
        RecordCase{"01 83 54 05", "Energy Wh - Duration 00 of Last Lower Limit Exceed", 0, 100,
                   "5"},
        RecordCase{"01 83 65 05", "Energy Wh - Duration 01 of Last", 0, 101, "5"},
        RecordCase{"01 83 08 05", "Energy Wh - Reserved", 0, 0, "5"},
        RecordCase{"01 83 FC 05 05", "Energy Wh - Between Phase L1 and L2", 0, 0, "5"},
        RecordCase{"01 83 FC 90 20 05",
                   "Energy Wh - Accumulation of abs. Value for Both Positive "
                   "and Negative Contribution (Absolute Count) - Per Second",
                   0, 70, "5"},
        RecordCase{"01 83 FC 08 05", "Energy Wh", 0, 0, "5"},
        RecordCase{"01 83 7C 05", "Energy Wh", 0, 0, "5"},
        // Date VIFEs give date texts for data fields 2 and 4 only.
        RecordCase{"02 83 6A 7F 1C", "Energy Wh - Date(/Time) of Begin of First", 0, 102,
                   "31/12/11"},
        RecordCase{"04 83 4F 2A 0D 7F 1C",
                   "Energy Wh - Date(/Time) of End of Last Upper Limit Exceed", 0, 99,
                   "31/12/11 13:42"},
        RecordCase{"01 83 42 05", "Energy Wh - Date(/Time) of Begin of First Lower Limit Exceed", 0,
                   99, "5"},
        // Manufacturer-specific VIF: its VIFEs add nothing.
        RecordCase{"01 FF 20 05", "Manufacturer Specific", 65535, 0, "5"},
        // A date VIFE after a plain-text unit: the value is a date.
        RecordCase{"02 FC 01 41 6A 7F 1C",
                   "Vif in following String - Date(/Time) of Begin of First", 21, 102,
                   "31/12/11"}));

// Values as real meters mean them.
INSTANTIATE_TEST_SUITE_P(
    MeterValues, RecordMeaning,
    ::testing::Values(
        // A plain-text unit with numeric data: the value is the number, with
        // the scale of combinable VIFEs only.
        RecordCase{"02 7C 03 48 52 25 1D 02", "Vif in following String", 21, 0, "541"},
        RecordCase{"02 FC 03 48 52 25 74 1D 02",
                   "Vif in following String - Moltiplicative Correction Factor: 10^(-2)", 21, 103,
                   "5.41"},
        RecordCase{"01 7C 01 41 FF", "Vif in following String", 21, 0, "-1"},
        RecordCase{"04 7C 01 41 39 30 00 00", "Vif in following String", 21, 0, "12345"},
        RecordCase{"05 7C 01 41 00 00 C0 3F", "Vif in following String", 21, 0, "1.5"},
        RecordCase{"0B 7C 01 41 23 01 F0", "Vif in following String", 21, 0, "-123"},
        RecordCase{"0D 7C 01 41 C2 34 12", "Vif in following String", 21, 0, "1234"},
        RecordCase{"02 FC 01 41 74 10 27",
                   "Vif in following String - Moltiplicative Correction Factor: 10^(-2)", 21, 103,
                   "100"},
        // Text data with any VIF reads in reading order: the meter sends the
        // last character first.
        RecordCase{"0D FD 0C 06 35 33 32 44 56 52", "Model Version", 19, 7, "RVD235"},
        RecordCase{"0D FD 11 05 72 65 6D 6F 48", "Customer", 19, 12, "Homer"},
        RecordCase{"0D 78 04 34 33 32 31", "Fabrication No", 23, 0, "1234"},
        RecordCase{"0D 79 00", "Identification", 24, 0, ""},
        RecordCase{"0D 13 02 42 41", "Volume m3", 2, 0, "AB"},
        RecordCase{"0D 6D 02 42 41", "", 20, 0, "AB"},
        RecordCase{"0D 93 3C 02 42 41",
                   "Volume m3 - Accumulation of abs Value Only if Negative Contributions "
                   "(Backward Flow)",
                   2, 96, "AB"},
        // Binary variable-length data is its number, least significant byte first.
        RecordCase{"0D FD 0C E2 35 33", "Model Version", 19, 7, "13109"},
        // Dates and times the meter marks invalid.
        RecordCase{"04 6D AA 0D 7F 1C", "Time Point Date and Time (Type F)", 20, 0,
                   "Invalid date and time"},
        RecordCase{"04 6D 6A 8D 7F 1C", "Time Point Date and Time (Type F)", 20, 0,
                   "31/12/11 13:42"},
        RecordCase{"06 6D 05 84 E3 7F 1C 00", "Time Point Extended Date and Time Point (Type I)",
                   20, 0, "Invalid date and time"},
        RecordCase{"06 6D 85 04 E3 7F 1C 00", "Time Point Extended Date and Time Point (Type I)",
                   20, 0, "Sunday 31/12/11 03:04:05"},
        RecordCase{"02 6C FF FF", "Time Point Date (Type G)", 20, 0, "Invalid date"},
        RecordCase{"02 6C FF 7F", "Time Point Date (Type G)", 20, 0, "31/15/63"},
        RecordCase{"04 83 4F AA 0D 7F 1C",
                   "Energy Wh - Date(/Time) of End of Last Upper Limit Exceed", 0, 99,
                   "Invalid date and time"},
        RecordCase{"02 83 6A FF FF", "Energy Wh - Date(/Time) of Begin of First", 0, 102,
                   "Invalid date"},
        // The VIFEs after 0xFF (manufacturer specific) are named but change
        // nothing in the value: no scale, no correction, no date.
        RecordCase{"04 93 FF 74 10 27 00 00",
                   "Volume m3 - Next VIFEs and Data of This Block Are Manufacturer Specific - "
                   "Moltiplicative Correction Factor: 10^(-2)",
                   2, 107, "10"},
        RecordCase{"01 83 FF 7D 05",
                   "Energy Wh - Next VIFEs and Data of This Block Are Manufacturer Specific - "
                   "Multiplicative Cerrection Factor: 10^(3)",
                   0, 107, "5"},
        RecordCase{"04 83 FF 6A 2A 0D 7F 1C",
                   "Energy Wh - Next VIFEs and Data of This Block Are Manufacturer Specific - "
                   "Date(/Time) of Begin of First",
                   0, 107, "478088490"},
        RecordCase{"01 83 F4 FF 7D 05",
                   "Energy Wh - Moltiplicative Correction Factor: 10^(-2) - Next VIFEs and Data "
                   "of This Block Are Manufacturer Specific - Multiplicative Cerrection Factor: "
                   "10^(3)",
                   0, 103, "0.05"}));

TEST(MbusRecord, PlainTextUnitAndTextValueAreInReadingOrder) {
    const TVariable_MBus r = one_record("0D 7C 03 7A 48 6B 03 43 42 41");
    EXPECT_EQ(r.VIF_ASCII, "kHz");
    EXPECT_EQ(r.type_data, 21);
    EXPECT_EQ(r.Desc_Type_Data, "Vif in following String");
    EXPECT_EQ(r.ValueStr, "ABC");
    EXPECT_EQ(r.totdati, "434241");
    EXPECT_EQ(r.nbyte, 3);

    // With the extension bit the VIFEs follow the unit text.
    const TVariable_MBus e = one_record("0D FC 01 56 22 02 32 31");
    EXPECT_EQ(e.VIF_ASCII, "V");
    EXPECT_EQ(e.Desc_Type_Data, "Vif in following String - Per Hour");
    EXPECT_EQ(e.VIFE, "$22 ");
    EXPECT_EQ(e.ValueStr, "12");
}

TEST(MbusRecord, StorageTariffUnitFromDifes) {
    struct Case {
        const char* area;
        std::int64_t storage;
        std::uint32_t tariff;
        std::uint16_t unit;
        const char* dife_text;
    } cases[] = {
        {"84 91 12 13 01 00 00 00", 66, 5, 0, "$91 $12 "},
        {"44 13 01 00 00 00", 1, 0, 0, ""},
        {"C4 40 13 01 00 00 00", 1, 0, 1, "$40 "},
        {"84 C0 40 13 01 00 00 00", 0, 0, 3, "$C0 $40 "},
        {"84 BF 3F 13 01 00 00 00", 2 * 0xFF, 15, 0, "$BF $3F "},
        // Ten DIFEs: 40 storage bits, 20 tariff bits, 10 unit bits.
        {"C4 FF FF FF FF FF FF FF FF FF 7F 13 01 00 00 00", 1 + 2 * 0xFFFFFFFFFFLL, 0xFFFFF, 0x3FF,
         "$FF $FF $FF $FF $FF $FF $FF $FF $FF $7F "},
    };
    for (const Case& c : cases) {
        const TVariable_MBus r = one_record(c.area);
        EXPECT_EQ(r.storage_number, c.storage) << c.area;
        EXPECT_EQ(r.tarif, c.tariff) << c.area;
        EXPECT_EQ(r.device, c.unit) << c.area;
        EXPECT_EQ(r.DIFE, c.dife_text) << c.area;
    }
}

TEST(MbusRecord, RecordTexts) {
    const TVariable_MBus r = one_record("B4 80 00 93 3C 39 30 00 00");
    EXPECT_EQ(r.DIF, "$B4");
    EXPECT_EQ(r.DIFE, "$80 $00 ");
    EXPECT_EQ(r.VIF, 0x93);
    EXPECT_EQ(r.VIFE, "$3C ");
    EXPECT_EQ(r.totdati, "39300000");
    EXPECT_EQ(r.dimension, 4);
    EXPECT_EQ(r.function_fild, 3);
    EXPECT_EQ(r.FunctionFieldStr, "Value during error state");
    EXPECT_EQ(r.DataFieldStr, "32 Bit Integer");
    EXPECT_EQ(r.data_lo, 12345u);
    EXPECT_EQ(r.num_dife, 2);
    EXPECT_EQ(r.num_vife, 1);
    EXPECT_EQ(r.first_vife, 0x3C);
    EXPECT_FALSE(r.Is_BCD);
    EXPECT_TRUE(r.Real_Wireless_Var);
    EXPECT_EQ(one_record("1C 13 01 00 00 00").FunctionFieldStr, "Maximum value");
    EXPECT_EQ(one_record("2C 13 01 00 00 00").FunctionFieldStr, "Minimum value");
}

TEST(MbusRecord, DataFieldsLengthsAndTexts) {
    struct Case {
        const char* area;
        int nbyte;
        const char* text;
        bool bcd;
        double value;
    } cases[] = {
        {"00 13", 0, "", false, 0},
        {"01 13 FF", 1, "8 Bit Integer", false, -0.001},
        {"06 13 01 00 00 00 00 80", 6, "48 Bit Integer", false, -140737488355.327},
        {"07 13 01 00 00 00 00 00 00 00", 8, "64 Bit Integer", false, 0.001},
        {"09 13 12", 1, "2 Digit BCD", true, 0.012},
        {"0A 13 34 12", 2, "4 Digit BCD", true, 1.234},
        {"0E 13 56 34 12 00 00 F0", 6, "12 Digit BCD", true, -123.456},
        {"0D 13 02 31 32", 2, "Variable Length - ASCII String with 2characters", false, 0},
        {"0D 13 C2 34 12", 2, "Variable Length - Positive BCD Number with 4 digits", false, 1.234},
        {"0D 13 D2 34 12", 2, "Variable Length - Negative BCD Number with 4 digits", false, -1.234},
        {"0D 13 C9 11 11 11 11 11 11 11 11 01", 9,
         "Variable Length - Positive BCD Number with 18 digits", false, 11111111111111.111},
        {"0D 13 CA 00 00 00 00 00 00 00 00 00 01", 10,
         "Variable Length - Positive BCD Number with 20 digits", false, 0},
        {"0D 13 E3 01 02 03", 3, "Variable Length - Binary Number with 3 Bytes", false, 197.121},
        {"0D 13 F7 00 00 00 00 00 C0 3F", 7, "Variable Length - Floating Point Number with 7 Bytes",
         false, 0},
        {"0D 13 00", 0, "Variable Length - ASCII String with 0characters", false, 0},
        // Variable-length BCD has its sign in the LVAR: a top nibble 0xF is no
        // digit, so the data hold no number (value 0, shown as invalid).
        {"0D 13 C2 34 F2", 2, "Variable Length - Positive BCD Number with 4 digits", false, 0},
        {"0D 13 D2 34 F2", 2, "Variable Length - Negative BCD Number with 4 digits", false, 0},
    };
    for (const Case& c : cases) {
        const TVariable_MBus r = one_record(c.area);
        EXPECT_EQ(r.nbyte, c.nbyte) << c.area;
        EXPECT_EQ(r.DataFieldStr, c.text) << c.area;
        EXPECT_EQ(r.Is_BCD, c.bcd) << c.area;
        EXPECT_DOUBLE_EQ(r.value, c.value) << c.area;
        EXPECT_EQ(r.totdati.size(), 2u * c.nbyte) << c.area;
    }
}

TEST(MbusRecord, DecimalSeparatorComesFromTheCaller) {
    DecodeOptions options;
    options.decimal_separator = ",";
    EXPECT_EQ(one_record("04 13 39 30 00 00", options).ValueStr, "12,345");
    options.decimal_separator = "\xD9\xAB";  // Arabic decimal separator
    EXPECT_EQ(one_record("04 13 39 30 00 00", options).ValueStr,
              "12\xD9\xAB"
              "345");
    EXPECT_EQ(one_record("02 6C 7F 1C", options).ValueStr, "31/12/11");
}

}  // namespace
}  // namespace vireon

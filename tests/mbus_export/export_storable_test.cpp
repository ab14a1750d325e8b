// What a meter sends is made storable before the scan export writes it: the
// written M_Bus.xml always loads and passes its own check, whatever the
// telegrams held, and appending never spoils a valid network.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "compiler/compile.h"
#include "compiler/compiler_test_util.h"
#include "core/text_table.h"
#include "editors/config_check.h"
#include "editors/pargen.h"
#include "mbus/mbus_decoder.h"
#include "mbus/mbus_network.h"
#include "mbus/scan_export.h"
#include "mbus/wmbus_telegram.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

// A whole parameter file, as the communication window saves it, with both
// meter ports present.
std::string pargen_both_ports() {
    ParSet p(10);
    EXPECT_TRUE(p.set("MBus_Options_Wire_Present", "1"));
    EXPECT_TRUE(p.set("MBus_Options_Wireless_Present", "1"));
    EXPECT_TRUE(p.set("Meter_Baud", "3"));
    EXPECT_TRUE(p.set("Meter_Par", "2"));
    return pargen_document_text(p);
}

// The findings of the folder check, one line each.
std::string check_folder(const TempDir& dir) {
    std::string out;
    for (const FileFinding& f : check_configuration(10, dir.path()))
        out += std::string(f.file) + ": " + f.render(TextTable()) + "\n";
    return out;
}

TVariable_MBus plain_text_record(const std::string& unit) {
    TVariable_MBus r;
    r.dimension = 4;
    r.nbyte = 4;
    r.type_data = 21;
    r.VIF_ASCII = unit;
    r.Desc_Type_Data.build("VIF is in ASCII ").append(unit);
    return r;
}

TEST(ScanExportStorable, ControlCharactersFromAMeterBecomeSpacesAsInTheImport) {
    TempDir dir;
    write_text(dir / "ParGen.xml", pargen_both_ports());
    WiredExportMeter wired;
    wired.meter.Primary_Addresss = 7;
    wired.meter.Secondary_Addresss = "12345678";
    wired.meter.descManufacture = std::string("A\x01\x7F", 3);
    wired.meter.List_Var = {
        plain_text_record(std::string("B\x01"
                                      "A\t\n",
                                      5))};
    ASSERT_TRUE(
        export_wired(dir / "M_Bus.xml", std::vector{wired}, {}, ExportMode::Replace).written());
    TSlave_wMBus radio;
    radio.ala.manufacturer_code = std::string(
        "K\x1F"
        "M",
        3);
    radio.ala.address = 0x12345678;
    radio.List_Var = {
        plain_text_record("\xB0"
                          "C\x02")};  // a Latin-1 byte stays
    ASSERT_TRUE(export_wireless(dir / "M_Bus.xml", std::vector{radio}, false, ExportMode::Append)
                    .written());

    EXPECT_EQ(check_folder(dir), "");
    MBusNetwork net;
    const NetworkLoad load = load_network(dir / "M_Bus.xml", net);
    ASSERT_EQ(load.file, XmlLoad::Ok) << load.file_error;
    ASSERT_EQ(net.size(), 2u);
    EXPECT_EQ(net[0].Description, "A  ");
    EXPECT_EQ(net[0].Var_List.at(0).VIF_ASCII, "B A  ");
    EXPECT_EQ(net[0].Var_List.at(0).Description, "VIF is in ASCII B A   (U0S0T0)");
    EXPECT_EQ(net[1].Description, "K M");
    EXPECT_EQ(net[1].Var_List.at(0).VIF_ASCII,
              "\xC2\xB0"
              "C ");
    // Both meters and their values stay ticked: only the text changed.
    EXPECT_TRUE(net[0].Enable && net[1].Enable);
    EXPECT_TRUE(net[0].Var_List[0].Enable && net[1].Var_List[0].Enable);
}

TEST(ScanExportStorable, WhatTheGatewayCannotHoldIsWrittenUnticked) {
    TempDir dir;
    write_text(dir / "ParGen.xml", pargen_both_ports());
    write_text(dir / "M_Bus.xml",
               R"(<M-Bus_Network><Nodo ID_Primary="5"><Variabile Enable="1" Type="0" )"
               R"(Fun_Field="0" Dim="2"/></Nodo></M-Bus_Network>)");
    TVariable_MBus fits = plain_text_record("kWh");
    TVariable_MBus no_type = fits;
    no_type.type_data = 65535;
    TVariable_MBus big_unit = fits;
    big_unit.device = 300;
    WiredExportMeter same_address, other_address;
    same_address.meter.Primary_Addresss = 5;  // taken by the network's meter
    same_address.meter.List_Var = {fits};
    other_address.meter.Primary_Addresss = 6;
    other_address.meter.List_Var = {fits, no_type, big_unit};
    const ExportResult wired = export_wired(
        dir / "M_Bus.xml", std::vector{same_address, other_address}, {}, ExportMode::Append);
    ASSERT_TRUE(wired.written());
    TSlave_wMBus not_a_number;
    not_a_number.ala.address = 0xFFFFFFFF;
    not_a_number.List_Var = {fits};
    const ExportResult radio =
        export_wireless(dir / "M_Bus.xml", std::vector{not_a_number}, false, ExportMode::Append);
    ASSERT_TRUE(radio.written());

    // Each is named with its reason, by its place in the exported list.
    const auto lines = [](const ExportResult& r) {
        std::string out;
        for (const UntickedEntry& e : r.unticked)
            out += unticked_message(e).render(TextTable()) + "\n";
        return out;
    };
    EXPECT_EQ(lines(wired),
              "Meter 1 (primary address 5): its primary address is already used by node 1\n"
              "Meter 2 (primary address 6), value 2 \"VIF is in ASCII kWh (U0S0T0)\": the "
              "gateway cannot hold this field: node 3, variable 2: Type \"65535\" is outside "
              "what the gateway holds: 0..25\n"
              "Meter 2 (primary address 6), value 3 \"VIF is in ASCII kWh (U300S0T0)\": the "
              "gateway cannot hold this field: node 3, variable 3: Unit \"300\" is outside "
              "what the gateway holds: 0..255\n");
    ASSERT_EQ(radio.unticked.size(), 1u);
    EXPECT_EQ(radio.unticked[0].why, UntickedEntry::Why::Refused);
    EXPECT_EQ(lines(radio).substr(0, 50), "Meter 1 (meter number FFFFFFFF): the gateway canno");

    EXPECT_EQ(check_folder(dir), "");
    MBusNetwork net;
    ASSERT_EQ(load_network(dir / "M_Bus.xml", net).file, XmlLoad::Ok);
    ASSERT_EQ(net.size(), 4u);
    EXPECT_TRUE(net[0].Enable);   // the network's meter is left as it was
    EXPECT_FALSE(net[1].Enable);  // same primary address
    EXPECT_TRUE(net[2].Enable);
    EXPECT_TRUE(net[2].Var_List[0].Enable);
    EXPECT_FALSE(net[2].Var_List[1].Enable);
    EXPECT_FALSE(net[2].Var_List[2].Enable);
    EXPECT_FALSE(net[3].Enable);  // FFFFFFFF is no meter number
}

// Wireless meters of `records` four-byte values each.
std::vector<TSlave_wMBus> radio_meters(int count, int records) {
    std::vector<TSlave_wMBus> meters(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Meter numbers 10000000, 10000001, ...: decimal digits only.
        meters[std::size_t(i)].ala.address = 0x10000000u + std::uint32_t(i / 10 * 16 + i % 10);
        TVariable_MBus r;
        r.type_data = 0;
        r.dimension = 4;  // 32 bits: Dim 2, four bytes of exchange memory
        r.Desc_Type_Data.build("Energy");
        meters[std::size_t(i)].List_Var.assign(std::size_t(records), r);
    }
    return meters;
}

// The exchange memory and the gateway's 32 enabled wireless meters are
// counted in file order, the network first: what lies past them is written
// unticked and named, and the file passes its check and compiles.
TEST(ScanExportStorable, ValuesAndMetersPastTheMemoryOrTheWirelessLimitAreUnticked) {
    // 260 bytes: status byte, identification number and a 255-byte value.
    const std::string network =
        R"(<M-Bus_Network><Nodo ID_Primary="5" Node_State="1" Ident_Num="1"><Variabile )"
        R"(Enable="1" Type="0" Fun_Field="0" Dim="7" Length="255"/></Nodo></M-Bus_Network>)";
    struct Case {
        const char* name;
        bool append;
        int meters, records;
        std::size_t whole_meters;  // meters that keep every value
        int part_values;           // values kept by the meter after them (0: none)
        UntickedEntry::Why rest;   // why the meters after those are unticked
    };
    const Case cases[] = {
        // 11 x 120 bytes, then 29 values of the 12th: 1436 of 1439.
        {"forty large meters", false, 40, 30, 11, 29, UntickedEntry::Why::MemoryFull},
        // 260 + 9 x 120 + 24 x 4 = 1436.
        {"after the network", true, 40, 30, 9, 24, UntickedEntry::Why::MemoryFull},
        {"forty small meters", false, 40, 1, 32, 0, UntickedEntry::Why::WirelessLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_text(dir / "ParGen.xml", pargen_both_ports());
        if (c.append) write_text(dir / "M_Bus.xml", network);
        const ExportResult r =
            export_wireless(dir / "M_Bus.xml", radio_meters(c.meters, c.records), false,
                            c.append ? ExportMode::Append : ExportMode::Replace);
        ASSERT_TRUE(r.written());
        EXPECT_EQ(check_folder(dir), "");
        const CompileResult compiled = Compile_Configuration(10, dir.path());
        EXPECT_TRUE(compiled.ok()) << compiled.error;

        MBusNetwork net;
        ASSERT_EQ(load_network(dir / "M_Bus.xml", net).file, XmlLoad::Ok);
        const std::size_t first = c.append ? 1 : 0;
        ASSERT_EQ(net.size(), first + std::size_t(c.meters));
        std::vector<std::string> expected, got;
        for (std::size_t m = 0; m < std::size_t(c.meters); ++m) {
            const TNodo& n = net[first + m];
            int ticked = 0;
            for (const TVariabile& v : n.Var_List) ticked += v.Enable ? 1 : 0;
            got.push_back(std::to_string(m + 1) + (n.Enable ? " on " : " off ") +
                          std::to_string(ticked));
            const bool part = c.part_values && m == c.whole_meters;
            const bool on = m < c.whole_meters || part;
            const int values = part ? c.part_values : c.records;
            expected.push_back(std::to_string(m + 1) + (on ? " on " : " off ") +
                               std::to_string(values));
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(Calcola_Byte_Usati(net) <= kMBusMemoryBytes, true);

        // Named: the values cut from the part meter, then each meter left out.
        std::size_t at = 0;
        if (c.part_values) {
            for (int v = c.part_values + 1; v <= c.records; ++v, ++at) {
                ASSERT_LT(at, r.unticked.size());
                EXPECT_EQ(r.unticked[at].meter, c.whole_meters + 1);
                EXPECT_EQ(r.unticked[at].value, std::size_t(v));
                EXPECT_EQ(r.unticked[at].why, UntickedEntry::Why::MemoryFull);
            }
        }
        const std::size_t first_out = c.whole_meters + (c.part_values ? 2 : 1);
        for (std::size_t m = first_out; m <= std::size_t(c.meters); ++m, ++at) {
            ASSERT_LT(at, r.unticked.size());
            EXPECT_EQ(r.unticked[at].meter, m);
            EXPECT_EQ(r.unticked[at].value, 0u);
            EXPECT_EQ(r.unticked[at].why, c.rest);
        }
        EXPECT_EQ(at, r.unticked.size());
    }
    // How the two reasons read.
    TempDir dir;
    const ExportResult r =
        export_wireless(dir / "M_Bus.xml", radio_meters(33, 1), false, ExportMode::Replace);
    ASSERT_EQ(r.unticked.size(), 1u);
    EXPECT_EQ(unticked_message(r.unticked[0]).render(TextTable()),
              "Meter 33 (meter number 10000032): the gateway takes at most 32 enabled wireless "
              "meters");
    const ExportResult full =
        export_wireless(dir / "M_Bus.xml", radio_meters(12, 30), false, ExportMode::Replace);
    ASSERT_EQ(full.unticked.size(), 1u);
    EXPECT_EQ(unticked_message(full.unticked[0]).render(TextTable()),
              "Meter 12 (meter number 10000011), value 30 \"Energy (U0S0T0)\": the exchange "
              "memory of 1439 bytes is full");
}

TEST(ScanExportStorable, TheExportIsCreatedReadableByItsOwnerOnly) {
    TempDir dir;
    TSlave_wMBus radio;
    radio.Enable_Key = true;
    radio.Key.fill(0x42);
    radio.List_Var = {plain_text_record("kWh")};
    ASSERT_TRUE(export_wireless(dir / "M_Bus.xml", std::vector{radio}, false, ExportMode::Replace)
                    .written());
    struct stat st {};
    ASSERT_EQ(::stat((dir / "M_Bus.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Appending to a file the user opened to the group keeps its bits.
    ::chmod((dir / "M_Bus.xml").c_str(), 0640);
    ASSERT_TRUE(export_wireless(dir / "M_Bus.xml", std::vector{radio}, false, ExportMode::Append)
                    .written());
    ASSERT_EQ(::stat((dir / "M_Bus.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Random record areas, mostly well-formed records with room for anything a
// meter might send: plain-text units of any bytes, long DIFE chains, odd
// data fields, and plain noise.
// `well_formed`: only records a decoder reads whole, so that a meter keeps
// all of them.
std::vector<std::uint8_t> random_records(std::mt19937& rng, int most_records,
                                         bool well_formed = false) {
    auto byte = [&] { return std::uint8_t(rng() & 0xFF); };
    std::vector<std::uint8_t> area;
    const int records = int(rng() % std::uint32_t(most_records + 1));
    for (int r = 0; r < records; ++r) {
        switch (well_formed ? 1 + rng() % 2 : rng() % 5) {
            case 0: {  // plain-text unit
                area.push_back(std::uint8_t(0x01 + rng() % 4));
                area.push_back(0x7C);
                const int n = int(rng() % 12);
                area.push_back(std::uint8_t(n));
                for (int i = 0; i < n; ++i) area.push_back(byte());
                for (int i = 0; i < 4; ++i) area.push_back(byte());
                break;
            }
            case 1: {  // DIFEs for storage, tariff and unit
                area.push_back(std::uint8_t(0x84 | (rng() % 4) << 4));
                const int difes = 1 + int(rng() % 4);
                for (int i = 0; i < difes; ++i)
                    area.push_back(std::uint8_t((i + 1 < difes ? 0x80 : 0) | (byte() & 0x7F)));
                area.push_back(std::uint8_t(byte() & 0x7F));
                for (int i = 0; i < 4; ++i) area.push_back(byte());
                break;
            }
            case 2: {  // variable length
                area.push_back(0x0D);
                area.push_back(std::uint8_t(byte() & 0x7F));
                const int n = int(rng() % 20);
                area.push_back(std::uint8_t(n));
                for (int i = 0; i < n; ++i) area.push_back(byte());
                break;
            }
            case 3: {  // any DIF and VIF with their data
                area.push_back(std::uint8_t((byte() & 0x0F) | (rng() % 4) << 4));
                area.push_back(byte());
                for (int i = 0, n = int(rng() % 9); i < n; ++i) area.push_back(byte());
                break;
            }
            default:
                for (int i = 0, n = int(rng() % 6); i < n; ++i) area.push_back(byte());
        }
    }
    return area;
}

std::string random_text(std::mt19937& rng, int most) {
    std::string s;
    for (int i = 0, n = int(rng() % (most + 1)); i < n; ++i) s.push_back(char(rng() & 0xFF));
    return s;
}

// Up to `most` meters of up to `records` records each.
struct Sizes {
    int most = 3, records = 11;
    bool well_formed = false;
};

std::vector<WiredExportMeter> random_wired(std::mt19937& rng, Sizes sizes) {
    std::vector<WiredExportMeter> meters(1 + rng() % std::uint32_t(sizes.most));
    for (WiredExportMeter& m : meters) {
        m.enabled = rng() % 4 != 0;
        m.meter.Primary_Addresss = std::uint16_t(rng() % 251);
        m.meter.Secondary_Addresss = std::to_string(rng() % 100000000);
        m.meter.descManufacture = random_text(rng, 3);
        const std::vector<std::uint8_t> area =
            random_records(rng, sizes.records, sizes.well_formed);
        decode_records(area, m.meter.List_Var);
    }
    return meters;
}

std::vector<TSlave_wMBus> random_wireless(std::mt19937& rng, Sizes sizes) {
    std::vector<TSlave_wMBus> meters;
    for (int k = 0, n = 1 + int(rng() % std::uint32_t(sizes.most)); k < n; ++k) {
        // L, C, manufacturer, number, version, type, CI 0x7A with an
        // unencrypted short header, then the records.
        std::vector<std::uint8_t> frame{0, 0x44};
        for (int i = 0; i < 8; ++i) frame.push_back(std::uint8_t(rng() & 0xFF));
        frame.insert(frame.end(), {0x7A, std::uint8_t(rng() & 0xFF), 0x00, 0x00, 0x00});
        const std::vector<std::uint8_t> area =
            random_records(rng, sizes.records, sizes.well_formed);
        frame.insert(frame.end(), area.begin(), area.end());
        frame[0] = std::uint8_t(frame.size() - 1);
        const ProcessedTelegram t = process_frame(frame, nullptr);
        TSlave_wMBus m;
        m.lla = t.lla;
        m.ala = t.ala;
        m.Enable = rng() % 4 != 0;
        m.Enable_Key = rng() % 2 != 0;
        for (auto& b : m.Key) b = std::uint8_t(rng() & 0xFF);
        m.List_Var = t.records;
        meters.push_back(std::move(m));
    }
    return meters;
}

TEST(ScanExportStorable, RandomTelegramsAlwaysGiveAFileThatLoadsAndPassesItsCheck) {
    const std::string valid_network =
        R"(<M-Bus_Network><Nodo ID_Primary="7" Descrizione="kept"><Variabile Enable="1" )"
        R"(Type="0" Fun_Field="0" Dim="2"/></Nodo></M-Bus_Network><!--SW_VERSION = 1.207-->)";
    std::mt19937 rng(20261215);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        write_text(dir / "ParGen.xml", pargen_both_ports());
        const bool append = round % 2 == 0;
        if (append) write_text(dir / "M_Bus.xml", valid_network);
        const ExportMode mode = append ? ExportMode::Append : ExportMode::Replace;
        // Every third round a plant: up to 40 meters of each kind, 30 records
        // each, far beyond the exchange memory and the wireless limit.
        const Sizes sizes = round % 3 == 0 ? Sizes{40, 30, round % 2 == 0} : Sizes{};
        const auto wired = random_wired(rng, sizes);
        const auto radio = random_wireless(rng, sizes);
        WiredExportOptions options;
        options.scan = rng() % 2 ? TScanType::saSecondaryAddress : TScanType::saPrimaryAddress;
        ASSERT_TRUE(export_wired(dir / "M_Bus.xml", wired, options, mode).written());
        ASSERT_TRUE(export_wireless(dir / "M_Bus.xml", radio, rng() % 2 != 0, ExportMode::Append)
                        .written());

        ASSERT_EQ(check_folder(dir), "") << read_text(dir / "M_Bus.xml");
        const CompileResult compiled = Compile_Configuration(10, dir.path());
        ASSERT_TRUE(compiled.ok()) << compiled.error;
        MBusNetwork net;
        const NetworkLoad load = load_network(dir / "M_Bus.xml", net);
        ASSERT_EQ(load.file, XmlLoad::Ok) << load.file_error;
        ASSERT_FALSE(load.stopped()) << load.stop->render(TextTable{});
        const std::size_t before = append ? 1 : 0;
        ASSERT_EQ(net.size(), before + wired.size() + radio.size());
        if (append) {
            EXPECT_TRUE(net[0].Enable);
            EXPECT_EQ(net[0].Description, "kept");
        }
    }
}

}  // namespace
}  // namespace vireon

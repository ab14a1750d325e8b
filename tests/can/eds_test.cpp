// The EDS file of the CANopen product: its lines for the PDO and SDO tables,
// the 12-hour time, and a strict reading of every file the tests write, as
// the INI readers of CANopen tools do.
#include "descriptors/eds.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "can_fixture.h"
#include "strict_ini.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using namespace test;

constexpr EdsTime kTime{2026, 3, 7, 14, 5};
constexpr std::uint32_t kProduct = 106;

// Writes the files, builds the EDS through the file writer and reads it back
// strictly; every fault of the strict reading fails the test.
struct Eds {
    std::string text;
    StrictIni ini;

    const std::string& at(const std::string& section, const std::string& key) const {
        static const std::string absent = "<absent>";
        const std::string* v = ini.get(section, key);
        return v ? *v : absent;
    }
    bool has(const std::string& section) const {
        return ini.sections.count(StrictIni::upper(section)) > 0;
    }
};

Eds build(const std::vector<std::pair<const char*, std::string>>& files, EdsTime time = kTime) {
    TempDir dir;
    for (const auto& [name, content] : files) write_text(dir / name, content);
    const auto target = dir / "out.eds";
    const WriteResult written = write_eds_file(dir.path(), target, time, kProduct);
    EXPECT_TRUE(written.ok) << written.error;
    Eds eds{read_text(target), {}};
    eds.ini = read_eds_strictly(eds.text);
    for (const std::string& f : eds.ini.faults) ADD_FAILURE() << f;
    return eds;
}

std::string pdo_file(const std::string& rx, const std::string& tx = "") {
    return canopen_file("PDO_CANopen", "Receive_PDO", rx, "Transmit_PDO", tx);
}
std::string server_file(const std::string& read, const std::string& write = "") {
    return canopen_file("SDO_Server_CANopen", "SDO_Read", read, "SDO_Write", write);
}
std::string sdo(const char* index, const char* sub, const char* bytes) {
    return "<row Index=\"" + std::string(index) + "\" SubIndex=\"" + sub + "\" NByte=\"" + bytes +
           "\"/>";
}

TEST(Eds, EmptyConfigurationHasTheFixedObjects) {
    const Eds eds = build({});
    // The FileName entry is the name the file was written under.
    EXPECT_EQ(eds.text.substr(0, 28), "[FileInfo]\r\nFileName=out.eds");
    EXPECT_EQ(eds.text.substr(eds.text.size() - 16), "PDOMapping=0\r\n\r\n");
    EXPECT_EQ(eds.at("DeviceInfo", "ProductNumber"), "106");
    EXPECT_EQ(eds.at("DeviceInfo", "NrOfRXPDO"), "0");
    EXPECT_EQ(eds.at("OptionalObjects", "SupportedObjects"), "8");
    EXPECT_EQ(eds.at("ManufacturerObjects", "SupportedObjects"), "0");
    EXPECT_EQ(eds.at("1018", "SubNumber"), "5");
    EXPECT_EQ(eds.at("1014", "DefaultValue"), "$NODEID+0x80");
    EXPECT_EQ(eds.ini.order.size(), 32u);
}

TEST(Eds, ReceivePdoObjects) {
    const Eds eds = build({{"PDO_CANopen.xml", pdo_file("<row COB-ID=\"513\" Dimension=\"2\"/>")}});
    EXPECT_EQ(eds.at("DeviceInfo", "NrOfRXPDO"), "1");
    EXPECT_EQ(eds.at("OptionalObjects", "SupportedObjects"), "11");
    EXPECT_EQ(eds.at("OptionalObjects", "9"), "0x1400");
    EXPECT_EQ(eds.at("OptionalObjects", "11"), "0x7000");
    EXPECT_EQ(eds.at("1400", "ParameterName"), "Receive PDO Communication Parameter 1");
    EXPECT_EQ(eds.at("1400sub1", "DefaultValue"), "0x00000201");
    EXPECT_EQ(eds.at("1600", "SubNumber"), "3");
    EXPECT_EQ(eds.at("1600", "ParameterName"), "Receive PDO Mapping Parameter");
    EXPECT_EQ(eds.at("1600sub0", "DefaultValue"), "0x02");
    EXPECT_EQ(eds.at("1600sub1", "DefaultValue"), "0x70000108");
    EXPECT_EQ(eds.at("1600sub2", "DefaultValue"), "0x70000208");
    EXPECT_EQ(eds.at("7000", "ParameterName"), "RPDO1");
    EXPECT_EQ(eds.at("7000sub1", "ParameterName"), "b1");
    EXPECT_EQ(eds.at("7000sub2", "ParameterName"), "b2");
    EXPECT_EQ(eds.at("7000sub2", "AccessType"), "rww");
    EXPECT_EQ(eds.at("7000sub2", "PDOMapping"), "1");
    EXPECT_FALSE(eds.has("7000sub3"));
}

TEST(Eds, TransmitPdoObjectsAndPrefixes) {
    std::string tx;
    for (int i = 0; i < 12; ++i)
        tx += "<row COB-ID=\"0x18" + std::to_string(i % 10) + "\" Dimension=\"1\"/>";
    // A missing Dimension counts as 8, a missing COB-ID as 0.
    tx += "<row/>";
    const Eds eds = build({{"PDO_CANopen.xml", pdo_file("", tx)}});
    EXPECT_EQ(eds.at("DeviceInfo", "NrOfTXPDO"), "13");
    EXPECT_EQ(eds.at("1800", "ParameterName"), "Transmit PDO Communication Parameter 1");
    EXPECT_EQ(eds.at("1A0B", "ParameterName"), "Transmit PDO Mapping Parameter 12");
    EXPECT_EQ(eds.at("1A0B sub1", "DefaultValue"), "<absent>");
    EXPECT_EQ(eds.at("1A0Bsub1", "DefaultValue"), "0x705B0108");
    EXPECT_EQ(eds.at("705Asub1", "ParameterName"), "ca1");
    EXPECT_EQ(eds.at("7050sub0", "AccessType"), "rw");
    EXPECT_EQ(eds.at("7050sub1", "AccessType"), "rwr");
    EXPECT_EQ(eds.at("180Csub1", "DefaultValue"), "0x00000000");
    EXPECT_EQ(eds.at("1A0C", "SubNumber"), "9");
    EXPECT_EQ(eds.at("705Csub8", "ParameterName"), "cc8");
}

TEST(Eds, SdoObjectGathersReadAndWriteRows) {
    const Eds eds = build({{"SDO_Server_CANopen.xml",
                            server_file(sdo("0x2000", "2", "1"), sdo("0x2000", "1", "4"))}});
    EXPECT_EQ(eds.at("ManufacturerObjects", "1"), "0x2000");
    EXPECT_EQ(eds.at("2000", "SubNumber"), "3");
    EXPECT_EQ(eds.at("2000", "ObjectType"), "0x9");
    EXPECT_EQ(eds.at("2000sub0", "DefaultValue"), "0x02");
    EXPECT_EQ(eds.at("2000sub1", "AccessType"), "rw");
    EXPECT_EQ(eds.at("2000sub1", "DataType"), "0x0007");
    EXPECT_EQ(eds.at("2000sub1", "HighLimit"), "0xFFFFFFFF");
    EXPECT_EQ(eds.at("2000sub2", "AccessType"), "ro");
    EXPECT_EQ(eds.at("2000sub2", "DataType"), "0x0005");
    // Sections of one record in ascending sub-index order.
    const auto& order = eds.ini.order;
    const auto first = std::find(order.begin(), order.end(), "2000SUB1");
    ASSERT_NE(first, order.end());
    EXPECT_EQ(*(first + 1), "2000SUB2");
}

TEST(Eds, SubIndexReadAndWrittenOccursOnceReadWrite) {
    const Eds eds = build({{"SDO_Server_CANopen.xml",
                            server_file(sdo("0x3000", "5", "2") + sdo("0x3001", "5", "1"),
                                        sdo("0x3000", "5", "2") + sdo("0x3002", "0", "2"))}});
    EXPECT_EQ(eds.at("3000", "SubNumber"), "2");
    EXPECT_EQ(eds.at("3000sub5", "AccessType"), "rw");
    EXPECT_EQ(eds.at("3000sub5", "DataType"), "0x0006");
    EXPECT_EQ(eds.at("3001sub5", "AccessType"), "ro");
    // Lowest sub-index 0: no generated sub0, SubNumber is the count.
    EXPECT_EQ(eds.at("3002", "SubNumber"), "1");
    EXPECT_EQ(eds.at("3002sub0", "ParameterName"), "Application Variable");
    EXPECT_EQ(eds.at("ManufacturerObjects", "SupportedObjects"), "3");
}

TEST(Eds, SubIndexNamesInHexadecimal) {
    const Eds eds = build({{"SDO_Server_CANopen.xml",
                            server_file(sdo("0x4ABC", "10", "1") + sdo("0x4ABC", "255", "1"))}});
    EXPECT_TRUE(eds.has("4ABCsubA"));
    EXPECT_TRUE(eds.has("4ABCsubFF"));
    EXPECT_EQ(eds.at("4ABCsub0", "DefaultValue"), "0xFF");
}

TEST(Eds, TwelveHourTimeAndDate) {
    const struct {
        int hour, minute;
        const char* text;
    } cases[] = {{14, 5, "02:05PM"},
                 {0, 20, "12:20AM"},
                 {12, 30, "12:30PM"},
                 {11, 59, "11:59AM"},
                 {23, 0, "11:00PM"}};
    for (const auto& c : cases) {
        const std::string text =
            eds_text({}, {2026, 3, 7, c.hour, c.minute}, kProduct, "gateway.eds");
        EXPECT_NE(text.find(std::string("\r\nCreationTime=") + c.text +
                            "\r\nCreationDate=03-07-2026\r\n"),
                  std::string::npos)
            << c.text;
        EXPECT_NE(text.find(std::string("\r\nModificationTime=") + c.text), std::string::npos);
    }
    EXPECT_FALSE(parse_eds_time("2026-3-07 14:05"));
    EXPECT_FALSE(parse_eds_time("2026-03-07 24:00"));
    EXPECT_FALSE(parse_eds_time("2026-03-07 14:05x"));
    ASSERT_TRUE(parse_eds_time("2026-03-07 14:05"));
    EXPECT_EQ(parse_eds_time("2026-03-07 14:05")->minute, 5);
}

TEST(Eds, EveryTableFullReadsBackStrictly) {
    std::string rx, tx, read, write;
    for (int i = 0; i < 31; ++i) {  // the 31st PDO is beyond the table and not described
        rx += "<row COB-ID=\"" + std::to_string(0x200 + i) + "\" Dimension=\"8\"/>";
        tx += "<row COB-ID=\"" + std::to_string(0x180 + i) + "\" Dimension=\"8\"/>";
    }
    for (int i = 0; i < 500; ++i) {
        const std::string index = std::to_string(0x2000 + i / 8);
        read += sdo(index.c_str(), std::to_string(i % 8).c_str(), "1");
        // Sub-indices 4..7 are read and written: one size, one read-write entry.
        write += sdo(index.c_str(), std::to_string(4 + i % 8).c_str(), "1");
    }
    const Eds eds = build({{"PDO_CANopen.xml", pdo_file(rx, tx)},
                           {"SDO_Server_CANopen.xml", server_file(read, write)}});
    EXPECT_EQ(eds.at("OptionalObjects", "SupportedObjects"), std::to_string(3 * 60 + 8));
    EXPECT_EQ(eds.at("OptionalObjects", "188"), "0x706D");
    EXPECT_EQ(eds.at("ManufacturerObjects", "SupportedObjects"), "63");
    EXPECT_EQ(eds.at("7000", "SubNumber"), "9");
    EXPECT_EQ(eds.at("701Dsub8", "ParameterName"), "av8");
    EXPECT_EQ(eds.at("706Dsub8", "ParameterName"), "cv8");
    EXPECT_EQ(eds.at("2000", "SubNumber"), "12");
    EXPECT_EQ(eds.at("2000sub4", "AccessType"), "rw");
    EXPECT_EQ(eds.at("2000sub3", "AccessType"), "ro");
    EXPECT_EQ(eds.at("2000sub8", "AccessType"), "rw");
}

TEST(Eds, StrictReaderFindsTheFaultsItGuardsAgainst) {
    const struct {
        const char* name;
        std::string text;
    } broken[] = {
        {"duplicate section", "[A]\r\nx=1\r\n[A]\r\ny=1\r\n"},
        {"duplicate key", "[A]\r\nx=1\r\nX=2\r\n"},
        {"bare line feed", "[A]\nx=1\r\n"},
        {"key outside a section", "x=1\r\n"},
    };
    for (const auto& b : broken) EXPECT_FALSE(read_strict_ini(b.text).faults.empty()) << b.name;
    std::string text = eds_text({}, kTime, kProduct, "gateway.eds");
    text.replace(text.find("SubNumber=5"), 11, "SubNumber=4");
    EXPECT_FALSE(read_eds_strictly(text).faults.empty());
    text = eds_text({}, kTime, kProduct, "gateway.eds");
    text.replace(text.find("ProductNumber=106"), 17, "ProductNumber=0106");
    EXPECT_FALSE(read_eds_strictly(text).faults.empty());
}

TEST(Eds, RefusedConfigurationsAndWriteFailures) {
    const struct {
        const char* file;
        std::string content;
        const char* error;
    } cases[] = {
        {"PDO_CANopen.xml", pdo_file("<row COB-ID=\"1\" Dimension=\"9\"/>"),
         "Receive_PDO PDO 1 has a Dimension outside 1 to 8"},
        {"SDO_Server_CANopen.xml", server_file(sdo("0x1000", "0", "1")),
         "SDO_Read names object 0x1000 sub-index 0"},
        {"PDO_CANopen.xml", "<PDO_CANopen>", "PDO_CANopen.xml"},
        // One object entry on two rows: the file would keep one of them.
        {"SDO_Server_CANopen.xml",
         server_file(sdo("0x2000", "1", "2") + sdo("0x2001", "1", "2") + sdo("8192", "1", "2")),
         "SDO_Server_CANopen.xml: The same object entry is defined by two rows, so the device "
         "description would keep only one: SDO_Read row 1 and SDO_Read row 3: 0x2000 sub-index 1"},
        {"SDO_Server_CANopen.xml", server_file(sdo("0x2000", "1", "2"), sdo("0x2000", "1", "4")),
         "SDO_Read row 1 and SDO_Write row 1: 0x2000 sub-index 1"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_text(dir / c.file, c.content);
        const WriteResult r = write_eds_file(dir.path(), dir / "out.eds", kTime, kProduct);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.eds"));
    }
    TempDir dir;
    const WriteResult r = write_eds_file(dir.path(), dir / "missing" / "out.eds", kTime, kProduct);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("The EDS file was not written: ", 0), 0u) << r.error;
}

TEST(Eds, AddSdoRowKeepsFirstAppearanceAndSortsSubIndices) {
    EdsContent c;
    add_sdo_row(c, 0x2001, 9, 1, true);
    add_sdo_row(c, 0x2000, 3, 2, true);
    add_sdo_row(c, 0x2001, 1, 4, false);
    add_sdo_row(c, 0x2001, 9, 4, false);
    ASSERT_EQ(c.objects.size(), 2u);
    EXPECT_EQ(c.objects[0].Index, 0x2001);
    ASSERT_EQ(c.objects[0].Sub_Indexs.size(), 2u);
    EXPECT_EQ(c.objects[0].Sub_Indexs[0].Sub, 1);
    EXPECT_EQ(c.objects[0].Sub_Indexs[1].Sub, 9);
    EXPECT_EQ(c.objects[0].Sub_Indexs[1].Quantity, 1);  // the first row's size stays
    EXPECT_FALSE(c.objects[0].Sub_Indexs[1].Readonly);
}

TEST(Eds, FileNameIsTheNameOfTheFileWritten) {
    for (const std::string name : {"Boiler Room.eds", "gw.EDS", "x\ny.eds"}) {
        TempDir dir;
        const WriteResult written = write_eds_file(dir.path(), dir / name, kTime, kProduct);
        ASSERT_TRUE(written.ok) << written.error;
        std::string expected = name;
        std::replace(expected.begin(), expected.end(), '\n', '_');
        EXPECT_EQ(read_eds_strictly(read_text(dir / name)).faults.size(), 0u) << name;
        EXPECT_NE(read_text(dir / name).find("\r\nFileName=" + expected + "\r\n"),
                  std::string::npos)
            << name;
    }
}

}  // namespace
}  // namespace vireon

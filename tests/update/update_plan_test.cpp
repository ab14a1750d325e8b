#include "update/update_plan.h"

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "update/update_params.h"

namespace vireon {
namespace {

using test::TempDir;

// A variant 10 file (three operations, one with internal data) whose images exist.
struct Fixture {
    TempDir dir;
    std::string xml;
    Fixture() {
        std::filesystem::create_directories(dir / "MASTER");
        std::filesystem::create_directories(dir / "conf" / "bin");
        test::write_text(dir / "MASTER" / "Gwx110.sim", "firmware");
        test::write_text(dir / "conf" / "bin" / "bank1.bin", "one");
        test::write_text(dir / "conf" / "bin" / "bank2.bin", "two");
        xml = update_parameters_xml(variant(10), {"127.0.0.1", dir / "MASTER", dir / "conf"}, {});
    }
    // The file with the first occurrence of `from` replaced by `to`.
    std::string with(const std::string& from, const std::string& to) const {
        std::string s = xml;
        const std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    }
    // The file with the first element `name` replaced by `replacement`.
    std::string element(const std::string& name, const std::string& replacement) const {
        std::string s = xml;
        const std::size_t open = s.find("<" + name + ">");
        const std::string close = "</" + name + ">";
        const std::size_t end = s.find(close, open);
        EXPECT_NE(end, std::string::npos) << name;
        return s.replace(open, end + close.size() - open, replacement);
    }
};

TEST(UpdatePlan, ReadsOperationsWithTheirImages) {
    Fixture f;
    const PlanResult r = parse_update_plan(f.xml);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.plan.title, "Corvane - CFX-110 Ethernet Update");
    EXPECT_EQ(r.plan.application_port, 10000);
    ASSERT_EQ(r.plan.operations.size(), 3u);
    const PlannedOperation& last = r.plan.operations[2];
    EXPECT_EQ(std::string(last.image.begin(), last.image.end()), "one");
    EXPECT_TRUE(last.write_internal_data);
    EXPECT_EQ(last.wid_address, 0x78200u);
    EXPECT_EQ(last.wid_command, 0x0B);
    EXPECT_EQ(last.wid_data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(r.plan.operations[0].css_address, 0x78100u);
    EXPECT_TRUE(r.plan.operations[0].write_css);
    EXPECT_EQ(last.description(), "Configuration bank1.bin at 0x68000");
}

TEST(UpdatePlan, EveryFaultNamesWhatIsWrong) {
    Fixture f;
    struct Case {
        std::string xml;
        std::string error_part;
    } cases[] = {
        {"<Ethernet_Update><Version>1000", "not well-formed XML"},
        {"<Other/>", "no Ethernet_Update root"},
        {"", "not well-formed XML"},
        {f.with("<Version>1000</Version>", ""), "the element Version is missing"},
        {f.with("<Version>1000", "<Version>999"), "Version 999"},
        {f.with("<IP_Address_Dev>127.0.0.1", "<IP_Address_Dev>gateway.local"),
         "IP_Address_Dev is not an IPv4 address"},
        {f.with("<IP_Address_Dev>127.0.0.1", "<IP_Address_Dev>"), "IP_Address_Dev is empty"},
        {f.with("<Boot_Port>2008", "<Boot_Port>70000"), "Boot_Port is not a number"},
        {f.with("<Application_Port>10000", "<Application_Port>0"),
         "Application_Port must be a port"},
        {f.with("<Protection>0x110</Protection>", "<Protection>0x10000</Protection>"),
         "Protection is not a number"},
        {f.element("Protections", ""), "the element Protections is missing"},
        {f.element("Protections", "<Protections/>"), "Protections holds no Protection"},
        {f.element("Operations", ""), "the element Operations is missing"},
        {f.with("<Ope_Read_Back>1", "<Ope_Read_Back>yes"),
         "Operation 1: Ope_Read_Back must be \"0\" or \"1\""},
        {f.with("<Ope_Start_Address>0x8000", "<Ope_Start_Address>0x8000Z"),
         "Operation 1: Ope_Start_Address is not a number"},
        {f.with("<Ope_Port_Sec>2007</Ope_Port_Sec>", ""),
         "Operation 1: the element Ope_Port_Sec is missing"},
        {f.with("<Ope_IP_Address />", "<Ope_IP_Address>1.2.3</Ope_IP_Address>"),
         "Operation 1: Ope_IP_Address is not an IPv4"},
        {f.with("<Ope_Protection_Enabled />", "<Ope_Protection_Enabled>2</Ope_Protection_Enabled>"),
         "Ope_Protection_Enabled must be"},
        {f.with("<Ope_WID_Data>0x01, 0x00", "<Ope_WID_Data>0x01, 0x100"),
         "Operation 3: Ope_WID_Data must list bytes"},
        {f.with("<Ope_WID_Address>0x78200</Ope_WID_Address>", ""),
         "Operation 3: the element Ope_WID_Address is missing"},
        {f.with("Gwx110.sim", "Gwx999.sim"), "Operation 1: the image file does not exist: "},
        {f.element("Ope_FileName", "<Ope_FileName> </Ope_FileName>"),
         "Operation 1: Ope_FileName is empty"},
    };
    for (const Case& c : cases) {
        const PlanResult r = parse_update_plan(c.xml);
        EXPECT_FALSE(r.ok) << c.error_part;
        EXPECT_NE(r.error.find(c.error_part), std::string::npos)
            << "expected \"" << c.error_part << "\" in: " << r.error;
    }
    const PlanResult missing_image = parse_update_plan(f.with("Gwx110.sim", "Gwx999.sim"));
    EXPECT_NE(missing_image.error.find((f.dir / "MASTER" / "Gwx999.sim").string()),
              std::string::npos);
}

TEST(UpdatePlan, EmptyImagesAndFilesThatAreNotThere) {
    Fixture f;
    test::write_text(f.dir / "conf" / "bin" / "bank2.bin", "");
    PlanResult r = parse_update_plan(f.xml);
    EXPECT_NE(r.error.find("Operation 2: the image file is empty"), std::string::npos) << r.error;
    r = read_update_plan(f.dir / "absent.xml");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("absent.xml"), std::string::npos);
}

TEST(UpdatePlan, OptionalAndOverridingElements) {
    Fixture f;
    // An operation may name its own device; "0" skips the unlock; an empty list is no work.
    std::string xml = f.with("<Ope_IP_Address />", "<Ope_IP_Address> 127.0.0.9 </Ope_IP_Address>");
    const std::size_t at = xml.find("<Ope_Protection_Enabled />");
    xml.replace(at, 26, "<Ope_Protection_Enabled>0</Ope_Protection_Enabled>");
    PlanResult r = parse_update_plan(xml);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.plan.operations[0].device, 0x7F000009u);
    EXPECT_FALSE(r.plan.operations[0].unlock);
    EXPECT_EQ(r.plan.operations[1].device, 0x7F000001u);
    EXPECT_TRUE(r.plan.operations[1].unlock);

    r = parse_update_plan(update_parameters_xml(variant(13), {"127.0.0.1", "/m", "/c"},
                                                {false, false, false, false}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.plan.operations.empty());
}

}  // namespace
}  // namespace vireon

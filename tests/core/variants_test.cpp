#include "core/variants.h"

#include <gtest/gtest.h>

#include <set>

namespace vireon {
namespace {

TEST(Variants, EveryValidCodeHasOneRow) {
    std::set<int> seen;
    for (int code : valid_variant_codes()) {
        const VariantInfo* v = find_variant(code);
        ASSERT_NE(v, nullptr) << code;
        EXPECT_EQ(v->code, code);
        EXPECT_TRUE(seen.insert(code).second);
        EXPECT_TRUE(v->title_text.ends_with("KNX ")) << code;
        // Row 1 New/Open, row 2 Set Communication, the last row Update Device.
        ASSERT_GE(v->rows.size(), 3u);
        EXPECT_EQ(v->rows[0], (std::vector<StepButton>{StepButton::New, StepButton::Open}));
        EXPECT_EQ(v->rows[1], std::vector<StepButton>{StepButton::Prm_Gen});
        EXPECT_EQ(v->rows.back(), std::vector<StepButton>{StepButton::CreateBin});
        if (code >= 1000) {
            const VariantInfo& base = variant(code - 1000);
            EXPECT_EQ(v->rows, base.rows) << code;
            EXPECT_EQ(v->version_text, base.version_text) << code;
            EXPECT_EQ(v->sw_code, v->hardware_code) << code;
            EXPECT_EQ(v->protection_words, base.protection_words) << code;
        }
    }
    EXPECT_EQ(seen.size(), 22u);
    for (int bad : {0, 16, 24, 26, 1000, 1002, 1013, -13}) EXPECT_EQ(find_variant(bad), nullptr);
}

TEST(Variants, RowCountsAndTheirButtons) {
    const std::pair<int, std::size_t> rows[] = {
        {1, 5}, {3, 5},  {2, 4},  {8, 4},  {13, 4}, {5, 6},  {6, 8},    {7, 5},
        {9, 6}, {25, 6}, {10, 5}, {11, 5}, {12, 5}, {14, 3}, {1014, 3}, {1010, 5}};
    for (auto [code, n] : rows) EXPECT_EQ(variant(code).rows.size(), n) << code;
    EXPECT_EQ(variant(7).rows[3],
              (std::vector<StepButton>{StepButton::DNet_Net, StepButton::DNet_Offset}));
    EXPECT_EQ(variant(6).rows[6], std::vector<StepButton>{StepButton::CANopen_EDS});
    EXPECT_EQ(variant(25).rows[3], std::vector<StepButton>{StepButton::J1939_Rec_Frame});
    EXPECT_EQ(step_button_info(StepButton::PROFINET_XML).caption, 888);
    EXPECT_EQ(step_button_info(StepButton::CreateBin).control, "Btn_CreateBin");
}

TEST(Variants, IdentityAndUpdateValues) {
    const VariantInfo& v13 = variant(13);
    EXPECT_EQ(v13.title_text, "Corvane - Configurator CFX-113 - EtherNet/IP / KNX ");
    EXPECT_EQ(v13.firmware_image, "Gwx113.sim");
    ASSERT_EQ(v13.images.size(), 1u);
    EXPECT_EQ(v13.images[0].file, "bank.bin");
    EXPECT_EQ(v13.images[0].address, 0x62000u);
    EXPECT_EQ(v13.update_title, "Corvane - CFX-113 Ethernet Update");
    EXPECT_EQ(variant(1014).update_title, "HV-G214 Ethernet Update");
    EXPECT_EQ(variant(25).layout, ParameterLayout::NewBoot);
    EXPECT_EQ(variant(10).images[0].file, "bank2.bin");
    EXPECT_EQ(variant(10).protection_words.size(), 2u);
    EXPECT_EQ(updater_program_name(1011), "Ethernet_Update_Halvern");
    EXPECT_EQ(updater_program_name(11), "Ethernet_Update");
    for (int code : valid_variant_codes()) {
        for (auto w : variant(code).protection_words) EXPECT_LE(w, 0xFFF) << code;
    }
}

TEST(Variants, EditionTestsAndWebKeys) {
    EXPECT_TRUE(Is_MBus_Variant(10));
    EXPECT_TRUE(Is_MBus_Variant(1010));
    EXPECT_FALSE(Is_MBus_Variant(13));
    EXPECT_EQ(MBus_Dev_Code(1010), 15);
    EXPECT_EQ(MBus_Dev_Code(11), 0);
    EXPECT_EQ(product_page_path(13), "/HOME/default.asp?frompg=CFX-113");
    EXPECT_EQ(product_page_path(1012), "");
    EXPECT_EQ(download_page_path(12), "/Home/download/download.asp#GWX-112");
    EXPECT_EQ(version_query_path(1014), "/home/download/GetversionSW.asp?nomesw=");
    EXPECT_EQ(version_query_path(15), "/home/download/GetversionSW.asp?nomesw=CFX-115");
}

}  // namespace
}  // namespace vireon

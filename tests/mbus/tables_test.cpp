// Properties that hold over every code of the lookup tables.
#include <gtest/gtest.h>

#include "mbus/mbus_tables.h"

namespace vireon {
namespace {

TEST(MbusTables, IndicesStayInTheVocabularies) {
    // Type indices 0..25 (or none); VIFE indices 1..151.
    for (int code = 0; code < 128; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const VifRow& primary = primary_vif(c);
        EXPECT_GE(primary.index, -1);
        EXPECT_LE(primary.index, 25);
        EXPECT_TRUE(c >= primary.first && c <= primary.last);
        for (const VifRow* row : {vif_extension_fd(c), vif_extension_fb(c)}) {
            if (row == nullptr) continue;
            EXPECT_TRUE(c >= row->first && c <= row->last) << code;
            EXPECT_GE(row->index, 1) << code;
            EXPECT_LE(row->index, 151) << code;
            EXPECT_FALSE(row->text.empty()) << code;
        }
        if (const CombinableVifeRow* row = combinable_vife(c)) {
            EXPECT_EQ(row->code, c);
            if (row->kind != CombinableKind::Phase) {
                EXPECT_TRUE(row->text.starts_with(" - ")) << code;
                EXPECT_GE(row->index, 70) << code;
                EXPECT_LE(row->index, 151) << code;
            }
        }
    }
}

TEST(MbusTables, EveryVifeIndexOfTheDecoderIsProduced) {
    // Every index from 1 to 151 names some extension or combinable VIFE.
    bool seen[152] = {};
    for (int code = 0; code < 128; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        for (const VifRow* row : {vif_extension_fd(c), vif_extension_fb(c)})
            if (row) seen[row->index] = true;
        if (const CombinableVifeRow* row = combinable_vife(c); row && row->index > 0)
            seen[row->index] = true;
    }
    for (int index = 1; index <= 151; ++index) EXPECT_TRUE(seen[index]) << index;
}

TEST(MbusTables, LvarGivesKindLengthAndText) {
    struct Case {
        int lvar;
        LvarKind kind;
        int length;
        const char* text;
    } cases[] = {
        {0, LvarKind::Ascii, 0, "Variable Length - ASCII String with 0characters"},
        {191, LvarKind::Ascii, 191, "Variable Length - ASCII String with 191characters"},
        {192, LvarKind::PositiveBcd, 0, "Variable Length - Positive BCD Number with 0 digits"},
        {207, LvarKind::PositiveBcd, 15, "Variable Length - Positive BCD Number with 30 digits"},
        {208, LvarKind::NegativeBcd, 0, "Variable Length - Negative BCD Number with 0 digits"},
        {223, LvarKind::NegativeBcd, 15, "Variable Length - Negative BCD Number with 30 digits"},
        {224, LvarKind::Binary, 0, "Variable Length - Binary Number with 0 Bytes"},
        {239, LvarKind::Binary, 15, "Variable Length - Binary Number with 15 Bytes"},
        // Long binary numbers: 4 x (LVAR - 0xEC) bytes, then 48 and 64.
        {0xF0, LvarKind::Binary, 16, "Variable Length - Binary Number with 16 Bytes"},
        {0xF1, LvarKind::Binary, 20, "Variable Length - Binary Number with 20 Bytes"},
        {0xF4, LvarKind::Binary, 32, "Variable Length - Binary Number with 32 Bytes"},
        {0xF5, LvarKind::Binary, 48, "Variable Length - Binary Number with 48 Bytes"},
        {0xF6, LvarKind::Binary, 64, "Variable Length - Binary Number with 64 Bytes"},
        {0xF7, LvarKind::Float, 7, "Variable Length - Floating Point Number with 7 Bytes"},
        {250, LvarKind::Float, 10, "Variable Length - Floating Point Number with 10 Bytes"},
        {251, LvarKind::Reserved, 0, "Variable Length - Reserved"},
        {255, LvarKind::Reserved, 0, "Variable Length - Reserved"},
    };
    for (const Case& c : cases) {
        const LvarInfo& info = lvar_info(static_cast<std::uint8_t>(c.lvar));
        EXPECT_EQ(info.kind, c.kind) << c.lvar;
        EXPECT_EQ(info.length, c.length) << c.lvar;
        EXPECT_EQ(info.text, c.text) << c.lvar;
    }
}

}  // namespace
}  // namespace vireon

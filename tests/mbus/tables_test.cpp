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

TEST(MbusTables, LvarRangesCoverEveryByte) {
    struct Case {
        int lvar;
        LvarKind kind;
        int length;
    } cases[] = {
        {0, LvarKind::Ascii, 0},         {191, LvarKind::Ascii, 191},
        {192, LvarKind::PositiveBcd, 0}, {207, LvarKind::PositiveBcd, 15},
        {208, LvarKind::NegativeBcd, 0}, {223, LvarKind::NegativeBcd, 15},
        {224, LvarKind::Binary, 0},      {239, LvarKind::Binary, 15},
        {240, LvarKind::Float, 0},       {250, LvarKind::Float, 10},
        {251, LvarKind::Reserved, -1},   {255, LvarKind::Reserved, -1},
    };
    for (const Case& c : cases) {
        const LvarRange& range = lvar_range(static_cast<std::uint8_t>(c.lvar));
        EXPECT_EQ(range.kind, c.kind) << c.lvar;
        if (c.length >= 0) {
            EXPECT_EQ(c.lvar - range.base, c.length) << c.lvar;
        }
    }
}

}  // namespace
}  // namespace vireon

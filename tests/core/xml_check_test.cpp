// The well-formedness rules the parser lets pass: repeated attribute names
// in small and large elements, and the characters of a document.
#include "core/xml_check.h"

#include <gtest/gtest.h>

#include <string>

namespace vireon {
namespace {

std::string element_with(int attributes, int repeat_of) {
    std::string xml = "<r";
    for (int i = 0; i < attributes; ++i) xml += " a" + std::to_string(i) + "=\"v\"";
    if (repeat_of >= 0) xml += " a" + std::to_string(repeat_of) + "=\"w\"";
    return xml + "/>";
}

TEST(XmlCheck, RepeatedAttributesAndCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {element_with(3, -1), ""},
        {element_with(3, 0), "the attribute \"a0\" twice in one element"},
        {element_with(40, -1), ""},
        {element_with(40, 39), "the attribute \"a39\" twice in one element"},
        {"<r><c a=\"1\" b=\"2\"/><c a=\"1\" a=\"1\"/></r>",
         "the attribute \"a\" twice in one element"},
        // Around the size where names move from a list into a set, and
        // far past it: a repeat of the first, the last or a middle name.
        {element_with(16, 15), "the attribute \"a15\" twice in one element"},
        {element_with(17, 16), "the attribute \"a16\" twice in one element"},
        {element_with(17, 0), "the attribute \"a0\" twice in one element"},
        {element_with(1024, -1), ""},
        {element_with(1023, 0), "the attribute \"a0\" twice in one element"},
        {element_with(1023, 777), "the attribute \"a777\" twice in one element"},
        // No file of the program comes near this many attributes in one
        // element; a parsed one takes some 40 bytes each.
        {element_with(1025, -1), "more than 1024 attributes in one element"},
        {element_with(5000, 0), "more than 1024 attributes in one element"},
        // Names alike in their first bytes are still told apart.
        {"<r ab1=\"\" ab2=\"\" ab3=\"\" ab10=\"\" ab11=\"\" ab12=\"\" ab13=\"\" ab14=\"\" "
         "ab15=\"\" ab16=\"\" ab17=\"\" ab18=\"\" ab19=\"\" ab20=\"\" ab21=\"\" ab22=\"\" "
         "ab23=\"\" ab24=\"\"/>",
         ""},
        // Each element starts afresh after a large one.
        {"<r><c " + element_with(30, -1).substr(3, element_with(30, -1).size() - 5) +
             "/><c a0=\"1\"/></r>",
         ""},
        // A name of megabytes is shown cut.
        {"<r " + std::string(1 << 20, 'n') + "=\"\" " + std::string(1 << 20, 'n') + "=\"\"/>",
         "the attribute \"" + std::string(40, 'n') + "...\" twice in one element"},
        {"<r a=\"caf\xC3\xA9\">\xE2\x82\xAC</r>", ""},
        {"<r a=\"\xFF\"/>", "a byte that is not UTF-8 text"},
        {"<r>\x01</r>", "a character that XML does not allow"},
        {"<r>\t\r\n</r>", ""},
    };
    for (const auto& [xml, fault] : cases) {
        EXPECT_EQ(xml_well_formedness_fault(xml).value_or(""), fault) << xml.substr(0, 200);
    }
}

// The number of tags is bounded before the parse: each parsed node takes
// some 64 bytes however short its markup.
TEST(XmlCheck, TagsBeyondTheLimitAreRefusedBeforeTheParse) {
    auto elements = [](std::size_t n) {
        std::string xml = "<r>";
        xml.reserve(n * 4 + 8);
        for (std::size_t i = 0; i < n; ++i) xml += "<e/>";
        return xml + "</r>";
    };
    EXPECT_EQ(xml_markup_fault(elements(kMaxXmlMarkup - 2)), std::nullopt);
    const std::string over = elements(kMaxXmlMarkup - 1);
    EXPECT_EQ(xml_markup_fault(over).value_or(""),
              "more than 4194304 tags, far beyond any file of the program");
    EXPECT_EQ(xml_well_formedness_fault(over), xml_markup_fault(over));
}

// So is the number of attributes in one element: a parsed attribute takes
// some 40 bytes however short its markup. What looks like one inside a
// quoted value, a comment, a CDATA section or a processing instruction does
// not count.
TEST(XmlCheck, AttributesBeyondTheLimitAreRefusedBeforeTheParse) {
    auto equals = [](std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += "=";
        return out;
    };
    const std::string many = equals(kMaxXmlAttributes + 1);
    const std::pair<std::string, bool> cases[] = {
        {element_with(1024, -1), false},
        {element_with(1025, -1), true},
        {"<r>" + element_with(1025, -1) + "</r>", true},
        {"<r a=\"" + many + "\" b='" + many + "'/>", false},
        {"<r><!-- <e " + many + "> --></r>", false},
        {"<r><![CDATA[<e " + many + ">]]></r>", false},
        {"<?pi <e " + many + "?><r/>", false},
        {"<r>" + many + "</r>", false},
    };
    for (const auto& [xml, refused] : cases) {
        EXPECT_EQ(xml_markup_fault(xml).has_value(), refused) << xml.substr(0, 80);
        if (refused) {
            EXPECT_EQ(*xml_markup_fault(xml), "more than 1024 attributes in one element");
        }
    }
}

}  // namespace
}  // namespace vireon

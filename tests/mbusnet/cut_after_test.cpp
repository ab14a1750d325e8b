// Cut After has one meaning everywhere: the scan window counts frames, the
// file stores frames - 1, the editor lists frames and the device gets frames.
#include "mbus/cut_after.h"

#include <gtest/gtest.h>

#include "compiler/compile.h"
#include "compiler/compiler_test_util.h"
#include "mbus/mbus_network.h"
#include "mbus/scan_export.h"

namespace vireon {
namespace {

// The frames the editor shows and the device reads for one stored node.
struct Reading {
    int editor_frames = 0;
    int device_frames = 0;
};

Reading read_stored(const std::string& cut_after_attribute) {
    const std::string node = "<Nodo ID_Primary=\"5\"" + cut_after_attribute +
                             "><Variabile Enable=\"1\" Type=\"0\" Fun_Field=\"0\" Dim=\"2\"/>"
                             "</Nodo>";
    test::TempDir dir;
    test::write_text(dir / "M_Bus.xml", "<M-Bus_Network>" + node + "</M-Bus_Network>");
    MBusNetwork net;
    load_network(dir / "M_Bus.xml", net);
    EXPECT_EQ(net.size(), 1u);
    const CompileResult r = Compile_Images(10, dir.path());
    EXPECT_TRUE(r.ok()) << r.error;
    if (net.empty() || !r.ok()) return {};
    return {frames_of_cut_after(net[0].Cut_After), r.banks[1].bytes.at(13 + 22)};
}

TEST(CutAfter, EditorAndDeviceReadTheStoredValueAlike) {
    const std::pair<std::string, Reading> cases[] = {
        {" Cut_After=\"0\"", {1, 1}},
        {" Cut_After=\"2\"", {3, 3}},
        {" Cut_After=\"249\"", {250, 250}},
        // Files without the attribute have always been read 250 frames deep
        // by the device; the editor now shows them so and saves them so.
        {"", {250, 250}},
        {" Cut_After=\"many\"", {250, 250}},
    };
    for (const auto& [attribute, expected] : cases) {
        const Reading got = read_stored(attribute);
        EXPECT_EQ(got.editor_frames, expected.editor_frames) << attribute;
        EXPECT_EQ(got.device_frames, expected.device_frames) << attribute;
    }
}

TEST(CutAfter, TheScansFrameCountIsStoredAsTheEditorReadsIt) {
    const std::pair<int, std::string> cases[] = {
        {3, "2"}, {1, "0"}, {0, "0"}, {250, "249"}, {251, "249"}, {-5, "0"},
    };
    for (const auto& [frames, stored] : cases) {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("M-Bus_Network");
        WiredExportOptions options;
        options.cut_after = frames;
        const WiredExportMeter meter;
        int counter = 1;
        append_wired_nodes(root, {&meter, 1}, options, counter);
        EXPECT_STREQ(root.first_child().attribute("Cut_After").value(), stored.c_str()) << frames;
    }
    // Saved by the editor, the value reads back unchanged.
    test::TempDir dir;
    TNodo n;
    n.Cut_After = 2;
    ASSERT_TRUE(save_network({n}, "1.207", dir / "M_Bus.xml"));
    MBusNetwork net;
    load_network(dir / "M_Bus.xml", net);
    ASSERT_EQ(net.size(), 1u);
    EXPECT_EQ(net[0].Cut_After, 2);
}

}  // namespace
}  // namespace vireon

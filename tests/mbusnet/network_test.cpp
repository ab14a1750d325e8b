#include <gtest/gtest.h>

#include "core/text_table.h"
#include "mbus/cut_after.h"
#include "mbus/mbus_network.h"
#include "mbus/mbus_network_check.h"
#include "temp_dir.h"

namespace vireon {
namespace {

MBusNetwork load_text(const std::string& xml, NetworkLoad* result = nullptr) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    MBusNetwork net;
    NetworkLoad r = read_network(doc, net);
    if (result) *result = r;
    return net;
}

const std::string kVar = R"(<Variabile Enable="1" Type="2" Fun_Field="0" Dim="2"/>)";

TEST(MBusNetworkFile, MissingFileIsAnEmptyNetworkAndSavesRootAndComment) {
    test::TempDir dir;
    MBusNetwork net{TNodo{}};
    const NetworkLoad r = load_network(dir / "M_Bus.xml", net);
    EXPECT_EQ(r.file, XmlLoad::Missing);
    EXPECT_TRUE(net.empty());
    ASSERT_TRUE(save_network(net, "1.207", dir / "M_Bus.xml"));
    EXPECT_EQ(test::read_text(dir / "M_Bus.xml"), "<M-Bus_Network />\n<!--SW_VERSION = 1.207-->\n");
}

TEST(MBusNetworkFile, ReadingRulesOfNodesAndVariables) {
    const MBusNetwork net = load_text(
        R"(<Root>
             <Nodo Enable_Node="abc" ID="7" Node_ID_Type="1" ID_Primary="9" Unknown="x">
               <Variabile Enable="yes" Type="20" Fun_Field="1" Dim="7" ModReg="4" SWAP="1"/>
               <Variabile Enable="1" Type="21" Fun_Field="0" Dim="0" StoNumber="4294967295"
                          VIF_ASCII="ABC" BCDtoINT="Y" Conv_Float="1" Position="x"/>
             </Nodo>
             <Nodo Enable_Node="0" ID="7"/>
             <Nodo/>
           </Root>)");
    ASSERT_EQ(net.size(), 3u);
    const TNodo& a = net[0];
    EXPECT_TRUE(a.Enable);  // only "0" disables a node
    EXPECT_EQ(a.Node_ID_Secondary, 7);
    EXPECT_EQ(a.Node_ID_Primary, 1);  // ID replaces both addresses
    EXPECT_EQ(a.address(), 7);
    ASSERT_EQ(a.Var_List.size(), 2u);
    EXPECT_FALSE(a.Var_List[0].Enable);  // only "1" enables a variable
    EXPECT_EQ(a.Var_List[0].Type_Of_Data, 20);
    EXPECT_EQ(a.Var_List[1].Storage_Number, 4294967295u);
    EXPECT_EQ(a.Var_List[1].VIF_ASCII, "ABC");
    EXPECT_FALSE(a.Var_List[1].BCDtoINT);
    EXPECT_TRUE(a.Var_List[1].Conv_Float);
    EXPECT_EQ(a.Var_List[1].Position, 1);  // unreadable: as absent

    EXPECT_FALSE(net[1].Enable);
    EXPECT_EQ(net[1].Node_ID_Primary, 7);
    EXPECT_EQ(net[1].Node_ID_Secondary, 1);

    // Every default: wired, addresses 1, enabled, read as many frames as the
    // device reads from a node without Cut_After.
    TNodo absent;
    absent.Cut_After = kCutAfterWhenAbsent;
    EXPECT_EQ(net[2], absent);
    EXPECT_EQ(net[2].MBus_Type, 1);
}

TEST(MBusNetworkFile, UnreadableRequiredValueStopsTheLoadKeepingWhatWasRead) {
    for (const char* bad : {R"(Fun_Field="0" Dim="2")", R"(Type="1" Fun_Field="x" Dim="2")",
                            R"(Type="1" Fun_Field="0" Dim="")"}) {
        NetworkLoad r;
        const MBusNetwork net = load_text(
            "<R><Nodo ID_Primary=\"3\">" + kVar + "</Nodo><Nodo ID_Primary=\"4\">" + kVar +
                "<Variabile Enable=\"1\" " + bad + "/>" + kVar + "</Nodo><Nodo/></R>",
            &r);
        ASSERT_TRUE(r.stopped()) << bad;
        ASSERT_EQ(net.size(), 2u) << bad;
        EXPECT_EQ(net[1].Var_List.size(), 1u) << bad;
        const std::string text = r.stop->render(TextTable{});
        EXPECT_NE(text.find("Node 2, variable 2: "), std::string::npos) << text;
    }
}

// A value of megabytes is quoted short and on one line.
TEST(MBusNetworkFile, UnreadableValueIsQuotedShort) {
    NetworkLoad r;
    load_text("<R><Nodo><Variabile Type=\"" + std::string(1 << 20, '7') +
                  "&#10;x\" Fun_Field=\"0\" Dim=\"0\"/></Nodo></R>",
              &r);
    ASSERT_TRUE(r.stopped());
    EXPECT_EQ(r.stop->render(TextTable{}), "Node 1, variable 1: '" + std::string(100, '7') +
                                               "...' is not a valid integer value for Type.");
}

// A file of more meters or values than any gateway holds is refused whole
// before the network is built; up to the limit it loads.
TEST(MBusNetworkFile, RefusesMoreMetersOrValuesThanTheLimitWhole) {
    auto repeated = [](std::size_t n, const std::string& element) {
        std::string out;
        out.reserve(n * element.size());
        for (std::size_t i = 0; i < n; ++i) out += element;
        return out;
    };
    const struct {
        const char* what;
        std::string xml;
        std::size_t nodes;  // 0: refused
    } cases[] = {
        {"meters at the limit", "<R>" + repeated(kMaxNetworkNodes, "<Nodo/>") + "</R>",
         kMaxNetworkNodes},
        {"one meter more", "<R>" + repeated(kMaxNetworkNodes + 1, "<Nodo/>") + "</R>", 0},
        {"one value more", "<R><Nodo>" + repeated(kMaxNetworkVariables + 1, kVar) + "</Nodo></R>",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkLoad r;
        const MBusNetwork net = load_text(c.xml, &r);
        EXPECT_EQ(net.size(), c.nodes);
        EXPECT_FALSE(r.stopped());
        EXPECT_EQ(r.file, c.nodes ? XmlLoad::Ok : XmlLoad::Malformed);
        if (!c.nodes) {
            EXPECT_NE(r.file_error.find("far more than the gateway can hold"), std::string::npos);
        }
    }
}

// The window reads every value through the file check's reader: a value its
// place cannot hold stops the load with the check's message, enabled or not
// and whatever the node's medium, and is never cut into the byte it would
// be kept in. The meter before it stays; the faulty one is not loaded, so
// that OK cannot write a cut value.
TEST(MBusNetworkFile, ValueItsPlaceCannotHoldStopsTheLoadNeverCut) {
    const struct {
        const char* node;            // attributes of the second node
        const char* variable;        // attributes of its variable
        const char* named;           // the attribute the message names
        std::size_t kept_variables;  // of the second node; 0: the node is not loaded
    } cases[] = {
        {R"(Cut_After="300")", "", "Cut_After", 0},
        {R"(Send_SND_NKE="257")", "", "Send_SND_NKE", 0},
        {R"(Reset_App="-1")", "", "Reset_App", 0},
        {R"(Node_ID_Type="2")", "", "Node_ID_Type", 0},
        {R"(Var_List_Type="256")", "", "Var_List_Type", 0},
        {R"(Enable_Node="0" Cut_After="300")", "", "Cut_After", 0},
        {R"(MBus_Type="0" Cut_After="300")", "", "Cut_After", 0},
        {R"(MBus_Type="0" Node_ID_Type="257")", "", "Node_ID_Type", 0},
        {R"(wMBus_En_Key="256")", "", "wMBus_En_Key", 0},
        {"", R"(VIFE="999")", "VIFE", 1},
        {"", R"(Enable="0" VIFE="999")", "VIFE", 1},
        {"", R"(Position="300")", "Position", 1},
        {"", R"(Post_Operation="256")", "Post_Operation", 1},
        {"", R"(Unit="256")", "Unit", 1},
        {"", R"(Tariff="4294967296")", "Tariff", 1},
        {"", R"(StoNumber="-1")", "StoNumber", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + c.variable);
        const std::string variable =
            std::string(R"(<Variabile Type="2" Fun_Field="0" Dim="2" )") +
            (std::string_view(c.variable).find("Enable=") == std::string_view::npos
                 ? R"(Enable="1" )"
                 : "") +
            c.variable + "/>";
        const std::string xml = "<R><Nodo ID_Primary=\"3\">" + kVar +
                                "</Nodo><Nodo ID_Primary=\"4\" " + c.node + ">" + kVar + variable +
                                "</Nodo><Nodo/></R>";
        test::TempDir dir;
        const auto file = dir / "M_Bus.xml";
        test::write_text(file, xml);
        MBusNetwork net;
        const NetworkLoad r = load_network(file, net);
        ASSERT_TRUE(r.stopped());
        const std::string text = r.stop->render(TextTable{});
        EXPECT_NE(text.find(std::string(c.named) + " \""), std::string::npos) << text;
        EXPECT_NE(text.find(" 2"), std::string::npos) << text;  // node 2
        // Where the check looks at the value (enabled, own medium) it says the same.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        if (auto checked = check_network_fields(doc)) {
            EXPECT_EQ(checked->render(TextTable{}), text);
        }
        ASSERT_EQ(net.size(), 1u + (c.kept_variables ? 1u : 0u));
        if (c.kept_variables) {
            EXPECT_EQ(net[1].Var_List.size(), c.kept_variables);
        }

        // OK after such a load: the file written holds no cut value.
        ASSERT_TRUE(save_network(net, "1.207", file));
        MBusNetwork back;
        EXPECT_FALSE(load_network(file, back).stopped());
        EXPECT_EQ(back, net);
        const std::string saved = test::read_text(file);
        for (const char* cut : {R"(Cut_After="44")", R"(VIFE="231")", R"(Send_SND_NKE="1")",
                                R"(Reset_App="255")", R"(Position="44")", R"(Node_ID_Type="2")"}) {
            EXPECT_EQ(saved.find(cut), std::string::npos) << cut;
        }
    }
}

// What the file check lets through is held whole by the window.
TEST(MBusNetworkFile, EveryValueTheCheckPassesLoadsAndSavesUnchanged) {
    const std::string xml =
        R"(<R><Nodo ID_Primary="255" Cut_After="249" Send_SND_NKE="1" Reset_App="1">)"
        R"(<Variabile Enable="1" Type="25" Fun_Field="3" Dim="7" Length="255" Unit="255" )"
        R"(StoNumber="4294967295" Tariff="4294967295" VIFE="255" Position="255" )"
        R"(Post_Operation="12"/></Nodo></R>)";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    ASSERT_FALSE(check_network_fields(doc));
    MBusNetwork net;
    ASSERT_FALSE(read_network(doc, net).stopped());
    ASSERT_EQ(net.size(), 1u);
    EXPECT_EQ(net[0].Cut_After, 249);
    const TVariabile& v = net[0].Var_List.at(0);
    EXPECT_EQ(v.Tariff, 4294967295u);
    EXPECT_EQ(v.VIFE, 255);
    EXPECT_EQ(v.Position, 255);
    EXPECT_EQ(v.Length, 255);
    pugi::xml_document saved;
    build_network_document(net, "1.207", saved);
    const std::string text = xml_to_string(saved);
    for (const char* kept : {R"(Cut_After="249")", R"(Tariff="4294967295")", R"(VIFE="255")",
                             R"(Position="255")", R"(Length="255")", R"(Post_Operation="12")"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    }
}

TEST(MBusNetworkFile, SavesInTheEditorsAttributeOrderAndReadsBackTheSame) {
    TNodo n;
    n.Description = "Heat & <cold>";
    n.Node_ID_Primary = 5;
    n.Node_ID_Secondary = 12345678;
    n.MBus_Type = 0;
    n.wMBus_Add = "0x1234";
    n.wMBus_Key[6] = "255";
    TVariabile v;
    v.Description = "é";
    v.Type_Of_Data = 21;
    v.Storage_Number = 4294967295u;
    v.VIF_ASCII = "m3";
    v.TP_Mod_Regs = true;
    n.Var_List = {v, TVariabile{}};
    const MBusNetwork net{n};

    pugi::xml_document doc;
    build_network_document(net, "1.207", doc);
    const std::string xml = xml_to_string(doc);
    EXPECT_NE(xml.find(R"(<Nodo Enable_Node="1" ID_Primary="5" ID_Secondary="12345678" )"
                       R"(Descrizione="Heat &amp; &lt;cold>" Send_SND_NKE="0" Reset_App="0" )"
                       R"(Node_State="0" Ident_Num="0" BCDtoINT_IN="0" Swap_IN="0" )"
                       R"(Node_ID_Type="0" Var_List_Type="0" Cut_After="0" MBus_Type="0" )"
                       R"(wMBus_ManID="" wMBus_Add="0x1234" wMBus_Ver="" wMBus_DevType="" )"
                       R"(wMBus_En_Key="0" wMBus_Key_1="")"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(R"(<Variabile Enable="1" Desc="é" Type="21" Fun_Field="0" Dim="0" )"
                       R"(Unit="0" StoNumber="4294967295" Tariff="0" VIFE="0" BCDtoINT="0" )"
                       R"(VIF_ASCII="m3" Length="0" Conv_Float="0" Force_Int32="0" )"
                       R"(TP_Mod_Regs="1" Position="1" Post_Operation="0" />)"),
              std::string::npos)
        << xml;
    MBusNetwork back;
    EXPECT_FALSE(read_network(doc, back).stopped());
    EXPECT_EQ(back, net);
}

TEST(MBusNetworkBytes, SizeOfEachValue) {
    struct Case {
        int dim, length, type;
        bool conv, force, tp;
        int list_type, bytes;
    };
    const Case cases[] = {
        {0, 0, 0, false, false, false, 0, 1},
        {1, 0, 0, false, false, false, 0, 2},
        {2, 0, 0, false, false, false, 0, 4},
        {3, 0, 0, false, false, false, 0, 8},
        {4, 0, 0, false, false, false, 0, 3},
        {5, 0, 0, false, false, false, 0, 6},
        {6, 0, 0, false, false, false, 0, 4},
        {7, 10, 0, false, false, false, 0, 10},
        {7, 10, 0, false, true, false, 0, 4},
        {7, 10, 0, true, false, false, 0, 4},
        {3, 0, 20, false, false, true, 0, 8},
        {1, 0, 5, false, false, true, 0, 2},
        {1, 0, 5, false, true, true, 1, 8},
        {3, 0, 20, true, false, false, 0, 4},
        // A hand-made file: what the compiled image places is what is counted.
        {9, 0, 0, false, false, false, 0, 2},
        {-1, 0, 0, false, false, false, 0, 2},
        {1, 0, 5, false, false, true, 2, 8},
    };
    for (const Case& c : cases) {
        TNodo n;
        n.Var_List_Type = std::uint8_t(c.list_type);
        TVariabile v;
        v.Dimension = c.dim;
        v.Length = c.length;
        v.Type_Of_Data = c.type;
        v.Conv_Float = c.conv;
        v.Force_Int32 = c.force;
        v.TP_Mod_Regs = c.tp;
        EXPECT_EQ(variable_bytes(n, v), c.bytes)
            << "dim " << c.dim << " type " << c.type << " list " << c.list_type;
    }
}

TEST(MBusNetworkBytes, CountsEnabledNodesAndValuesAndRefusesFrom1440) {
    TNodo n;
    n.Node_State = 1;
    n.Ident_Num = 1;
    TVariabile v;
    v.Dimension = 7;
    v.Length = 190;
    TVariabile off = v;
    off.Enable = false;
    n.Var_List = {v, off};
    TNodo disabled = n;
    disabled.Enable = false;
    MBusNetwork net{n, disabled};
    EXPECT_EQ(Calcola_Byte_Usati(net), 195);

    // Seven nodes of 195 bytes and one of 74 make 1439; one byte more is too much.
    net = MBusNetwork(7, n);
    TNodo last = n;
    last.Var_List[0].Length = 69;
    net.push_back(last);
    EXPECT_EQ(Calcola_Byte_Usati(net), 1439);
    EXPECT_FALSE(check_byte_count(net));
    net.back().Var_List[0].Length = 70;
    const auto refused = check_byte_count(net);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, Message(801).literal("1439"));
}

TEST(MBusNetworkChecks, VariableFieldsInTurn) {
    struct Case {
        VariableForm form;
        int message;  // 0: accepted
    };
    const Case cases[] = {
        {{"4294967295", "0", "0", "1", 0}, 0},
        {{"0xFFFFFFFF", "$FFFFF", "0", "100", 0}, 0},
        {{"4294967296", "0", "0", "1", 0}, 783},
        {{"-1", "0", "0", "1", 0}, 783},
        {{"", "0", "0", "1", 0}, 783},
        {{"0", "0x100000", "0", "1", 0}, 784},
        {{"0", "0", "192", "1", 7}, 785},
        {{"0", "0", "x", "1", 7}, 785},
        {{"0", "0", "x", "1", 6}, 0},  // length counts only for variable length
        {{"0", "0", "191", "0", 7}, 786},
        {{"4294967296", "0x100000", "192", "0", 7}, 783},  // first failure wins
    };
    for (const Case& c : cases) {
        const auto m = check_variable(c.form);
        if (c.message == 0) {
            EXPECT_FALSE(m) << c.form.storage_number << " " << c.form.tariff;
        } else {
            ASSERT_TRUE(m) << c.message;
            EXPECT_EQ(*m, Message(c.message));
        }
    }
}

TEST(MBusNetworkChecks, NodeRangesAndAddressInUse) {
    TNodo by_primary;
    by_primary.Node_ID_Primary = 5;
    TNodo by_secondary;
    by_secondary.Node_ID_Type = 1;
    by_secondary.Node_ID_Secondary = 12345678;
    const MBusNetwork net{by_primary, by_secondary};

    NodeForm f;
    f.primary = "256";
    EXPECT_EQ(check_node(net, f, std::nullopt), Message(787));
    f.primary = "0x06";
    EXPECT_FALSE(check_node(net, f, std::nullopt));
    f.by_secondary = true;
    f.secondary = "100000000";
    EXPECT_EQ(check_node(net, f, std::nullopt), Message(788));
    // The address type does not matter: secondary 5 collides with primary 5.
    f.secondary = "5";
    EXPECT_EQ(check_node(net, f, std::nullopt), Message(789));
    f.by_secondary = false;
    f.primary = "5";
    EXPECT_EQ(check_node(net, f, std::nullopt), Message(789));
    EXPECT_FALSE(check_node(net, f, 0));  // the node being modified keeps its address

    NodeForm w;
    w.wired = false;
    w.man_id = "0xFFFF";
    w.version = "255";
    w.device_type = "0";
    w.primary = "5";  // no address check for wireless nodes
    w.address = "12345678";
    EXPECT_FALSE(check_node(net, w, std::nullopt));
    w.key_enable = true;
    w.keys.fill("0");
    w.keys[6] = "256";
    EXPECT_EQ(check_node(net, w, std::nullopt), Message(839));
    EXPECT_EQ(Message(839).render(TextTable{}),
              "Error!! Key (Byte 7) must be between 0x00 and 0xFF");
    w.key_enable = false;
    EXPECT_FALSE(check_node(net, w, std::nullopt));
    w.man_id = "0x10000";
    EXPECT_EQ(check_node(net, w, std::nullopt), Message(829));
    w.man_id = "1";
    w.version = "256";
    EXPECT_EQ(check_node(net, w, std::nullopt), Message(831));
    w.version = "1";
    w.device_type = "-1";
    EXPECT_EQ(check_node(net, w, std::nullopt), Message(832));
}

TEST(MBusNetworkChecks, PastedNodeNeedsAFreeAddressOfItsType) {
    TNodo by_primary;
    by_primary.Node_ID_Primary = 5;
    const MBusNetwork net{by_primary};
    EXPECT_EQ(check_new_node_id(net, false, "5", "1"), Message(789));
    EXPECT_FALSE(check_new_node_id(net, true, "1", "5"));  // secondary 5 may join primary 5
    EXPECT_EQ(check_new_node_id(net, true, "256", "5"), Message(856));
    EXPECT_EQ(check_new_node_id(net, false, "6", "x"), Message(857));
}

TEST(MBusNetworkLabels, TreeTexts) {
    TNodo n;
    n.Description = "boiler";
    n.Node_ID_Primary = 3;
    n.Node_ID_Secondary = 87654321;
    EXPECT_EQ(node_label(n), "ID 3 - boiler");
    n.Node_ID_Type = 1;
    EXPECT_EQ(node_label(n), "ID 87654321 - boiler");
    n.MBus_Type = 0;
    n.wMBus_Add = "305419896";  // 0x12345678
    EXPECT_EQ(node_label(n), "wM-Bus Node - Address 12345678 - boiler");
    TVariabile v;
    v.Description = "flow";
    EXPECT_EQ(variable_label(v), "VAR - flow");
}

}  // namespace
}  // namespace vireon

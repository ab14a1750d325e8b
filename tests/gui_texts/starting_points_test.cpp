// Sensible starting points: the update page proposes the address the
// configuration gives the gateway, else the last one used; the last
// configuration reopens at start unless the option says otherwise.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "core/settings.h"
#include "gui/boot_tcp.h"
#include "gui/main_window.h"
#include "gui/soft_options.h"
#include "message_recorder.h"
#include "texts_fixture.h"

namespace vireon::gui {
namespace {

TEST(StartingPoints, TheUpdatePageProposesTheConfiguredAddressElseTheLastOne) {
    struct Case {
        int code;
        std::string pargen;  // empty: no ParGen.xml
        QString proposed;
    } cases[] = {
        // The last address used (10.9.8.7 in the settings), not the default.
        {13, "", "10.9.8.7"},
        {13,
         "<Par_Gen><EtherNetIP_IP1>10</EtherNetIP_IP1><EtherNetIP_IP2>1</EtherNetIP_IP2>"
         "<EtherNetIP_IP3>2</EtherNetIP_IP3><EtherNetIP_IP4>3</EtherNetIP_IP4></Par_Gen>",
         "10.1.2.3"},
        // Keys left out take their defaults, as in the image the device gets.
        {13, "<Par_Gen><EtherNetIP_IP1>10</EtherNetIP_IP1></Par_Gen>", "10.168.0.11"},
        {12,
         "<Par_Gen><PROFINET_IP1>172</PROFINET_IP1><PROFINET_IP2>16</PROFINET_IP2>"
         "<PROFINET_IP3>0</PROFINET_IP3><PROFINET_IP4>9</PROFINET_IP4></Par_Gen>",
         "172.16.0.9"},
        {10,
         "<Par_Gen><Modbus_TCP_Slave_IP1>192</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>168"
         "</Modbus_TCP_Slave_IP2><Modbus_TCP_Slave_IP3>7</Modbus_TCP_Slave_IP3>"
         "<Modbus_TCP_Slave_IP4>300</Modbus_TCP_Slave_IP4></Par_Gen>",
         "10.9.8.7"},  // no valid address: the last one
        {10,
         "<Par_Gen><Modbus_TCP_Slave_IP1>192</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>168"
         "</Modbus_TCP_Slave_IP2><Modbus_TCP_Slave_IP3>7</Modbus_TCP_Slave_IP3>"
         "<Modbus_TCP_Slave_IP4>30</Modbus_TCP_Slave_IP4></Par_Gen>",
         "192.168.7.30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pargen);
        test::Installation inst;
        std::string settings = test::read_text(inst.dir / "Vireon.xml");
        settings.insert(settings.rfind("</Conf_Settings>"),
                        "<lastipadd><ipaddress>10.9.8.7</ipaddress></lastipadd>");
        test::write_text(inst.dir / "Vireon.xml", settings);
        if (!c.pargen.empty()) test::write_text(inst.plant() / "ParGen.xml", c.pargen);
        Session s = inst.start(c.code);
        ASSERT_EQ(s.settings.Last_IP, "10.9.8.7");
        ASSERT_TRUE(s.conf.is_open());
        TFVireoneFirmWare w(s);
        auto* boot = w.findChild<TFBootTCP*>();
        boot->show();
        const QString shown = boot->E_IP1->text() + "." + boot->E_IP2->text() + "." +
                              boot->E_IP3->text() + "." + boot->E_IP4->text();
        EXPECT_EQ(shown.toStdString(), c.proposed.toStdString());
        boot->hide();
    }
}

TEST(StartingPoints, TheLastConfigurationReopensUnlessSwitchedOff) {
    struct Case {
        std::string stored;  // inside lastproj
        bool reopened;
    } cases[] = {{"", true}, {"<reopen>1</reopen>", true}, {"<reopen>0</reopen>", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        test::Installation inst("English", c.stored);
        Session s = inst.start(13);
        EXPECT_EQ(s.conf.is_open(), c.reopened);
        EXPECT_EQ(s.settings.Conf_Name, "Plant");  // remembered either way
        EXPECT_EQ(read_settings(s.folders.Settings_File).Reopen_Last, c.reopened);
    }

    // The option in Software Options, stored with OK.
    test::Installation inst;
    Session s = inst.start(13);
    TFVireoneFirmWare w(s);
    auto* options = w.findChild<TFSoftOptions*>();
    options->show();
    EXPECT_TRUE(options->CB_Reopen->isChecked());
    options->CB_Reopen->setChecked(false);
    options->Btn_OK->click();
    w.options_accepted();
    EXPECT_FALSE(read_settings(s.folders.Settings_File).Reopen_Last);
    EXPECT_FALSE(inst.start(13).conf.is_open());
    EXPECT_EQ(inst.start(13).settings.Conf_Name, "Plant");
}

}  // namespace
}  // namespace vireon::gui

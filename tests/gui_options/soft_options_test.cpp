#include "gui/soft_options.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <fstream>

#include "core/settings.h"
#include "core/text_table.h"
#include "gui/main_window.h"
#include "gui/windows.h"
#include "message_recorder.h"
#include "net/version_query.h"
#include "temp_dir.h"

namespace vireon::gui {
namespace {

using test::TempDir;

// A web service on loopback: answers the version query with `reply`, or
// never answers when `reply` is empty.
class FakeService : public QObject {
  public:
    explicit FakeService(QByteArray reply) : reply_(std::move(reply)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                request += s->readAll();
                if (!request.contains("\r\n\r\n") || reply_.isEmpty()) return;
                s->write(reply_);
                s->disconnectFromHost();
            });
        });
    }
    std::string endpoint() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort());
    }
    QByteArray request;

  private:
    QTcpServer server_;
    QByteArray reply_;
};

void wait_until(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct OptionsFixture {
    TempDir dir;
    Session session = Session::start(dir.path(), 13);
    OptionsFixture() { std::filesystem::create_directories(session.folders.Language_Dir); }
    void language(const std::string& name,
                  const std::string& body = "STR38 = \xC2\xB6Opzioni\xC2\xB6") {
        std::ofstream(session.folders.Language_Dir / (name + ".lng")) << body;
    }
};

TEST(SoftOptions, LanguagePagesOfSixSlots) {
    OptionsFixture f;
    for (const char* name : {"a1", "B2", "c3", "D4", "e5", "F6", "g7"}) f.language(name);
    f.language("Locked");
    std::filesystem::permissions(f.session.folders.Language_Dir / "Locked.lng",
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    std::ofstream(f.session.folders.Language_Dir / "DefaultFlag.bmp").close();  // no picture
    TFSoftOptions w(f.session, {});
    w.show();
    EXPECT_EQ(w.SL_Languages.size(), 7u);
    EXPECT_EQ(w.L_Page_Lang->text(), "Page 1 / 2");
    EXPECT_FALSE(w.Btn_Prev->isVisible());
    EXPECT_TRUE(w.Btn_Next->isVisible());
    EXPECT_EQ(w.L_L[0]->text(), "a1");
    EXPECT_EQ(w.L_L[5]->text(), "F6");
    EXPECT_FALSE(w.I_L[0]->isVisible());  // the fallback picture is no picture
    w.Btn_Next->click();
    EXPECT_EQ(w.L_Page_Lang->text(), "Page 2 / 2");
    EXPECT_TRUE(w.Btn_Prev->isVisible());
    EXPECT_FALSE(w.Btn_Next->isVisible());
    EXPECT_EQ(w.L_L[0]->text(), "g7");
    EXPECT_FALSE(w.L_L[1]->isVisible());
    w.Btn_Next->click();  // no page 3
    EXPECT_EQ(w.Show_Page, 2);
}

TEST(SoftOptions, PickingALanguageChangesTheTextsAtOnceAndOkStoresIt) {
    test::MessageRecorder messages;
    OptionsFixture f;
    f.language("English", "");
    f.language("Italiano", "STR38 = \xC2\xB6Opzioni Software\xC2\xB6");
    TFSoftOptions w(f.session, {});
    w.show();
    ASSERT_EQ(w.L_L[1]->text(), "Italiano");
    messages.answers = {false};
    w.LangClick(2);
    EXPECT_EQ(messages.last(), "Do you want to change the Language from English to Italiano?");
    EXPECT_EQ(w.windowTitle(), "Software Options");
    w.LangClick(2);
    EXPECT_EQ(w.windowTitle(), "Opzioni Software");
    EXPECT_EQ(f.session.settings.Lang_Name, "English");  // until OK
    w.Btn_OK->click();
    EXPECT_EQ(f.session.settings.Lang_Name, "Italiano");
}

TEST(SoftOptions, EnablingRule) {
    OptionsFixture f;
    f.session.settings.Enable_Internet = false;
    f.session.settings.Enable_Update = true;
    TFSoftOptions w(f.session, {});
    w.show();
    EXPECT_FALSE(w.CB_Update->isEnabled());
    EXPECT_TRUE(w.CB_Update->isChecked());
    EXPECT_FALSE(w.Btn_Check_Update->isEnabled());
    w.CB_En_Con->click();
    EXPECT_TRUE(w.CB_Update->isEnabled());
    EXPECT_TRUE(w.Btn_Check_Update->isEnabled());
    w.CB_Update->click();
    EXPECT_FALSE(w.Btn_Check_Update->isEnabled());
    // Partner editions have no connection page.
    TempDir dir;
    Session partner = Session::start(dir.path(), 1012);
    TFSoftOptions p(partner, {});
    EXPECT_EQ(p.PC_Options->count(), 1);
}

TEST(SoftOptions, CheckOnDemandAgainstALoopbackService) {
    struct Case {
        QByteArray reply;
        const char* shown;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\nVER. 9.999", "New Version Available. Click Here for more Details"},
        {"HTTP/1.0 200 OK\r\n\r\nVER. 0.000", "No Update Available"},
        // No version learnt is no "no update": the check says it could not be made, and why.
        {"HTTP/1.0 404 Not Found\r\n\r\nVER. 9.999",
         "The check for updates could not be made: the server's reply held no version"},
        // A page that answers 200 OK without a version is no answer either.
        {"HTTP/1.0 200 OK\r\n\r\n<html><body>Welcome</body></html>",
         "The check for updates could not be made: the server's reply held no version"},
        {"HTTP/1.0 200 OK\r\n\r\nhello",
         "The check for updates could not be made: the server's reply held no version"},
        {"HTTP/1.0 200 OK\r\n\r\n" + QByteArray(100000, 'V'),
         "The check for updates could not be made: the reply was larger than 16384 bytes"},
        {"", "The check for updates could not be made: the server did not answer within 0.5 s"},
    };
    for (const Case& c : cases) {
        FakeService service(c.reply);
        OptionsFixture f;
        f.session.settings.Web_Endpoint = service.endpoint();
        f.session.settings.Enable_Internet = f.session.settings.Enable_Update = true;
        TFSoftOptions w(f.session, {});
        w.query()->set_timeout_ms(500);
        w.show();
        w.Btn_Check_Update->click();
        EXPECT_TRUE(w.checking());
        EXPECT_FALSE(w.Btn_Check_Update->isEnabled());
        wait_until([&] { return !w.checking(); });
        EXPECT_FALSE(w.checking());
        EXPECT_FALSE(w.LL_Check_Update->isHidden());
        EXPECT_NE(w.LL_Check_Update->text().indexOf(QString::fromLatin1(c.shown)), -1)
            << w.LL_Check_Update->text().toStdString();
        EXPECT_TRUE(service.request.startsWith("GET /home/download/GetversionSW.asp?nomesw=" +
                                               QByteArray(f.session.info->sw_code.data()) +
                                               " HTTP/1.0\r\n"))
            << service.request.toStdString();
        if (c.reply.startsWith("HTTP/1.0 200 OK\r\n\r\nVER. 9")) {
            EXPECT_EQ(w.LL_Check_Update->property("link_target").toString().toStdString(),
                      service.endpoint() + download_page_path(13));
        }
    }
}

TEST(SoftOptions, MainWindowTimerShowsTheLink) {
    FakeService service("HTTP/1.0 200 OK\r\n\r\nVER. 9.999");
    TempDir dir;
    std::ofstream(dir.path() / "Vireon.xml")
        << "<Conf_Settings><lastinternet><enable_internet>1</enable_internet><enable_update>1</"
           "enable_update>"
           "<web_endpoint>" +
               service.endpoint() + "</web_endpoint></lastinternet></Conf_Settings>";
    Session s = Session::start(dir.path(), 13);
    TFVireoneFirmWare w(s);
    EXPECT_TRUE(w.Timer_Update.isActive());
    EXPECT_EQ(w.Timer_Update.interval(), 60000);
    w.Timer_UpdateTimer();
    EXPECT_FALSE(w.Timer_Update.isActive());  // off while the check runs
    wait_until([&] { return !w.update_query()->running(); });
    EXPECT_TRUE(w.Timer_Update.isActive());
    EXPECT_EQ(w.Timer_Update.interval(), 7200000);
    EXPECT_FALSE(w.update_link()->isHidden());
    EXPECT_NE(w.update_link()->text().indexOf("New Version Available"), -1);
}

}  // namespace
}  // namespace vireon::gui

namespace vireon::gui {
namespace {

TEST(SoftOptions, ShippedItalianReachesEveryWindowAtOnceAndTheNextStart) {
    test::MessageRecorder messages;  // Yes to the question
    TempDir dir;
    Session s = Session::start(dir.path(), 13);
    for (const char* file : {"English.lng", "Italiano.lng", "Italiano.bmp"}) {
        std::filesystem::copy_file(std::filesystem::path(VIREON_SOURCE_DIR) / "data" / file,
                                   s.folders.Language_Dir / file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    TextTable italian;
    std::string name = "Italiano";
    Set_Language(italian, s.folders.Language_Dir, name);
    ASSERT_EQ(name, "Italiano");

    TFVireoneFirmWare w(s);
    create_windows(w);
    auto* options = w.findChild<TFSoftOptions*>();
    auto* knx = w.findChild<QDialog*>(QStringLiteral("TFKNXAccess"));
    auto* par_gen = w.findChild<QDialog*>(QStringLiteral("TFParGen"));
    ASSERT_TRUE(options && knx && par_gen);
    options->show();
    ASSERT_EQ(options->L_L[1]->text(), "Italiano");
    EXPECT_FALSE(options->I_L[1]->isHidden());
    options->LangClick(2);
    // Every window follows at once, this one included.
    EXPECT_EQ(w.button("Btn_New")->text().toStdString(), italian[15]);
    EXPECT_EQ(knx->windowTitle().toStdString(), italian[168]);
    EXPECT_EQ(par_gen->windowTitle().toStdString(), italian[90]);
    EXPECT_EQ(options->windowTitle().toStdString(), italian[38]);
    options->Btn_OK->click();
    EXPECT_EQ(options->result(), QDialog::Accepted);
    w.options_accepted();
    EXPECT_EQ(s.settings.Lang_Name, "Italiano");
    EXPECT_EQ(read_settings(s.folders.Settings_File).Lang_Name, "Italiano");

    Session next = Session::start(dir.path(), 13);
    EXPECT_EQ(next.texts[15], italian[15]);
    EXPECT_NE(italian[15], TextTable()[15]);
}

}  // namespace
}  // namespace vireon::gui

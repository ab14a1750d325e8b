#include "gui/profinet_xml.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <fstream>
#include <sstream>

#include "core/configuration.h"
#include "message_recorder.h"
#include "temp_dir.h"

namespace vireon::gui {
namespace {

using test::TempDir;

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Types `user_part` into the name window once it shows, then presses OK.
void answer_name_window(TFProfinetFileName& w, const QString& user_part) {
    QTimer::singleShot(0, &w, [&w, user_part] {
        w.E_XML_User->setText(user_part);
        w.Btn_OK->click();
    });
}

struct ProfinetFixture {
    TempDir dir;
    Session session = Session::start(dir.path(), 12);
    std::filesystem::path out = dir.path() / "out";

    ProfinetFixture() {
        EXPECT_FALSE(create_configuration(session.folders.Projects_Dir, "Plant"));
        session.create("Plant");
        std::ofstream(session.conf.files.FileName_ParGen)
            << "<Par_Gen><PROFINET_NB_IN>10</PROFINET_NB_IN><PROFINET_NB_OUT>20</PROFINET_NB_OUT></"
               "Par_Gen>";
        std::filesystem::create_directories(out);
        // The dialog's choice of file name is ignored: only its folder counts.
        set_save_dialog_handler([this](const SaveRequest& r) {
            requests.push_back(r);
            return QString::fromStdString((out / "whatever.xml").string());
        });
    }
    ~ProfinetFixture() { set_save_dialog_handler({}); }
    std::vector<SaveRequest> requests;
};

TEST(ProfinetXml, NameWindowComposesAndKeepsTheUserPart) {
    test::MessageRecorder messages;
    ProfinetFixture f;
    TFProfinetFileName w(f.session);
    EXPECT_EQ(w.windowTitle(), "PROFINET XML File Name");
    EXPECT_EQ(w.L_XML_Fix1->text(), "GSDML-V2.31-Corvane-GWX-112");
    const std::string date = w.created.toString("yyyyMMdd").toStdString();
    EXPECT_EQ(w.L_XML_Fix2->text().toStdString(), "-" + date + ".xml");

    answer_name_window(w, "plant");
    ASSERT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_EQ(w.Name_File_XML, "GSDML-V2.31-Corvane-GWX-112_plant-" + date + ".xml");

    // Shown again, the edit still holds what was typed.
    QTimer::singleShot(0, &w, [&w] {
        EXPECT_EQ(w.E_XML_User->text(), "plant");
        w.Btn_Cancel->click();
    });
    EXPECT_EQ(w.exec(), QDialog::Rejected);

    // A part that would leave the folder is refused and the window stays.
    QTimer::singleShot(0, &w, [&w] {
        w.E_XML_User->setText("../up");
        w.Btn_OK->click();
        EXPECT_TRUE(w.isVisible());
        w.Btn_Cancel->click();
    });
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST(ProfinetXml, StepWritesIntoTheChosenFolderAndAsksBeforeOverwriting) {
    test::MessageRecorder messages;
    ProfinetFixture f;
    TFProfinetFileName w(f.session);
    const std::string date = w.created.toString("yyyyMMdd").toStdString();
    const auto target = f.out / ("GSDML-V2.31-Corvane-GWX-112-" + date + ".xml");

    answer_name_window(w, "");
    write_profinet_xml(nullptr, f.session, w);
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].folder.toStdString(), f.session.conf.Conf_Path.string());
    EXPECT_EQ(f.requests[0].file_name.toStdString(), target.filename().string());
    const std::string written = slurp(target);
    EXPECT_NE(
        written.find("<DataItem DataType=\"OctetString\" Length=\"20\" TextId=\"IDT_Input_1\"/>"),
        std::string::npos);
    // The user is told which file was written where.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last(), "The file " + target.filename().string() +
                                   " was written in the folder " + target.parent_path().string() +
                                   ".");
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    messages.shown.clear();

    // No to the overwrite question leaves the file as it was; Yes replaces it.
    std::ofstream(target) << "mine";
    messages.answers = {false};
    answer_name_window(w, "");
    write_profinet_xml(nullptr, f.session, w);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last(), "File already exists! Do you want to overwrite the file?");
    EXPECT_EQ(slurp(target), "mine");
    messages.answers = {true};
    answer_name_window(w, "");
    write_profinet_xml(nullptr, f.session, w);
    EXPECT_EQ(slurp(target), written);

    // A cancelled save dialog writes nothing.
    set_save_dialog_handler([](const SaveRequest&) { return QString(); });
    answer_name_window(w, "other");
    write_profinet_xml(nullptr, f.session, w);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.out), {}), 1);
}

}  // namespace
}  // namespace vireon::gui

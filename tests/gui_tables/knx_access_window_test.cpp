// The KNX access window driven through its grid and buttons.
#include <gtest/gtest.h>

#include <QComboBox>

#include "core/session.h"
#include "gui/knx_access.h"
#include "gui/main_window.h"
#include "table_driver.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using gui::TFKNXAccess;
using test::cell_text;
using test::click_cell;
using test::MessageRecorder;
using test::pick;
using test::read_text;
using test::TempDir;
using test::type_into;
using test::write_text;

// The file as the window writes it, for rows given as attribute strings.
std::string knx_file(const std::vector<std::string>& rows) {
    std::string out = "<BACnet_to_KNX>\n  <KNX_in_Read />\n";
    if (rows.empty()) {
        out += "  <KNX_in_Write />\n";
    } else {
        out += "  <KNX_in_Write>\n";
        for (const std::string& r : rows) out += "    <row " + r + " />\n";
        out += "  </KNX_in_Write>\n";
    }
    return out + "</BACnet_to_KNX>\n<!--SW_VERSION = 1.004-->\n";
}

std::string knx_row(const std::string& source, const std::string& enable = "Y",
                    const std::string& position = "0") {
    return "Enable=\"" + enable + "\" Source_Address=\"" + source +
           "\" Destination_Address=\"1/2/3\" APCI=\"Write\" Priority=\"Low\" Format=\"None\" "
           "MultiplicationFactor=\"\" Extended=\"N\" ReTest=\"N\" On_Command=\"N\" On_Change=\"Y\" "
           "On_Timer=\"N\" Poll_Time=\"\" Position=\"" +
           position + "\" Bit_Mode=\"No\" Length=\"2\" TimeOut=\"0\" Mnemonic=\"m\"";
}

class KnxWindow : public ::testing::Test {
  protected:
    void SetUp() override { use_variant(13); }

    void use_variant(int code) {
        session.info = &variant(code);
        session.conf.open(dir.path(), "Conf");
        std::filesystem::create_directories(dir / "Conf");
    }
    std::filesystem::path file() const { return session.conf.files.FileName_KNX_SetAccess; }
    void write_pargen(const std::string& body) {
        write_text(session.conf.files.FileName_ParGen, "<Par_Gen>" + body + "</Par_Gen>");
    }
    TFKNXAccess& show() {
        if (!window) window = std::make_unique<TFKNXAccess>(session);
        window->show();
        return *window;
    }
    gui::TableView* grid() { return window->ACG_KNX_in_Write(); }

    TempDir dir;
    Session session;
    MessageRecorder messages;
    std::unique_ptr<TFKNXAccess> window;
};

TEST_F(KnxWindow, ThreeRowsShowNumberedAndSaveUnchanged) {
    const std::string text = knx_file({knx_row("1.1.1"), knx_row("1.1.2", "N"), knx_row("1.1.3")});
    write_text(file(), text);
    show();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(grid()->model()->rowCount(), 1024);
    EXPECT_EQ(cell_text(grid(), 2, knx::Source), "1.1.2");
    EXPECT_EQ(cell_text(grid(), 1, knx::N), "1");
    EXPECT_EQ(cell_text(grid(), 2, knx::N), "");
    EXPECT_EQ(cell_text(grid(), 3, knx::N), "2");
    EXPECT_EQ(cell_text(grid(), 4, knx::Enable), "Y");
    EXPECT_EQ(grid()->model()->headerData(knx::Source, Qt::Horizontal).toString(), "Source Add");
    EXPECT_EQ(window->windowTitle(), "KNX Set Access");
    std::filesystem::remove(file());
    window->Btn_OK->click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(read_text(file()), text);
}

TEST_F(KnxWindow, RowEnteredThroughTheDelegatesIsSaved) {
    write_pargen("<EtherNetIP_NB_OUT>100</EtherNetIP_NB_OUT>");
    show();
    gui::TableView* g = grid();
    ASSERT_TRUE(type_into(g, 1, knx::Source, " 1.1.7"));
    ASSERT_TRUE(type_into(g, 1, knx::Dest, "31/7/255"));
    ASSERT_TRUE(type_into(g, 1, knx::APCI, "Write"));
    ASSERT_TRUE(pick(g, 1, knx::Priority, "Urgent"));
    ASSERT_TRUE(pick(g, 1, knx::Format, "Float16 to Int"));
    ASSERT_TRUE(type_into(g, 1, knx::MulFactor, "0,5"));
    ASSERT_TRUE(pick(g, 1, knx::BitMode, "3"));
    ASSERT_TRUE(type_into(g, 1, knx::Length, "4"));
    ASSERT_TRUE(type_into(g, 1, knx::TimeOut, "250"));
    ASSERT_TRUE(type_into(g, 1, knx::Mnemonic, "lamp"));
    click_cell(g, 1, knx::Extended);
    click_cell(g, 1, knx::OnTimer);
    ASSERT_TRUE(type_into(g, 1, knx::PollTime, "1000"));
    // The Position list holds the exchange memory; the write limit is 100.
    auto* combo = qobject_cast<QComboBox*>(test::open_editor(g, 1, knx::Position));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 1439);
    EXPECT_EQ(combo->itemText(1438), "1438");
    test::send_key(combo, Qt::Key_Escape);
    ASSERT_TRUE(pick(g, 1, knx::Position, "150"));

    window->Btn_OK->click();
    ASSERT_EQ(
        messages.texts(),
        std::vector<std::string>{"Error row 1!! [KNX in Write] Position must be between 0 and 99"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(file()));

    ASSERT_TRUE(pick(g, 1, knx::Position, "99"));
    window->Btn_OK->click();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(read_text(file()),
              knx_file({"Enable=\"Y\" Source_Address=\" 1.1.7\" Destination_Address=\"31/7/255\" "
                        "APCI=\"Write\" Priority=\"Urgent\" Format=\"Float16 to Int\" "
                        "MultiplicationFactor=\"0,5\" Extended=\"Y\" ReTest=\"\" On_Command=\"\" "
                        "On_Change=\"\" On_Timer=\"Y\" Poll_Time=\"1000\" Position=\"99\" "
                        "Bit_Mode=\"3\" Length=\"4\" TimeOut=\"250\" Mnemonic=\"lamp\""}));
}

TEST_F(KnxWindow, TypedTextStillInTheEditorIsCheckedAndSaved) {
    write_text(file(), knx_file({knx_row("1.1.1")}));
    show();
    QWidget* editor = test::open_editor(grid(), 1, knx::Length);
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_TRUE(line);
    line->setText("15");  // no Enter: OK must still see it
    window->Btn_OK->click();
    EXPECT_EQ(
        messages.texts(),
        std::vector<std::string>{"Error row 1!! [KNX in Write] Length must be between 1 and 14"});
}

TEST_F(KnxWindow, EnableClicksRenumber) {
    write_text(file(), knx_file({knx_row("1.1.1"), knx_row("1.1.2"), knx_row("1.1.3")}));
    show();
    click_cell(grid(), 2, knx::Enable);
    EXPECT_EQ(cell_text(grid(), 2, knx::Enable), "N");
    EXPECT_EQ(cell_text(grid(), 1, knx::N), "1");
    EXPECT_EQ(cell_text(grid(), 2, knx::N), "");
    EXPECT_EQ(cell_text(grid(), 3, knx::N), "2");
    EXPECT_EQ(grid()->model()->index(1, knx::Enable).data(Qt::CheckStateRole).toInt(),
              Qt::Unchecked);
    grid()->setCurrentIndex(test::cell_index(grid(), 2, knx::Enable));
    test::send_key(grid(), Qt::Key_Space);
    EXPECT_EQ(cell_text(grid(), 2, knx::Enable), "Y");
    EXPECT_EQ(cell_text(grid(), 3, knx::N), "3");
}

// Clearing or pasting over Enable renumbers the rows below; undo and redo
// bring their numbers back with the ticks.
TEST_F(KnxWindow, UndoOfAClearOrPasteOverEnableRestoresTheNumbers) {
    write_text(file(), knx_file({knx_row("1.1.1"), knx_row("1.1.2", "N"), knx_row("1.1.3")}));
    show();
    gui::TableView* g = grid();
    auto numbers = [&] {
        return std::vector<std::string>{cell_text(g, 1, knx::N), cell_text(g, 2, knx::N),
                                        cell_text(g, 3, knx::N)};
    };
    using Numbers = std::vector<std::string>;
    ASSERT_EQ(numbers(), (Numbers{"1", "", "2"}));
    // Delete on row 1's tick.
    g->setFocus();
    g->setCurrentIndex(test::cell_index(g, 1, knx::Enable));
    test::send_key(g, Qt::Key_Delete);
    EXPECT_EQ(numbers(), (Numbers{"", "", "1"}));
    g->undo();
    EXPECT_EQ(numbers(), (Numbers{"1", "", "2"}));
    g->redo();
    EXPECT_EQ(numbers(), (Numbers{"", "", "1"}));
    g->undo();
    // A block over Enable and Source pasted into row 2.
    g->setCurrentIndex(test::cell_index(g, 2, knx::Enable));
    messages.answer = true;
    ASSERT_TRUE(g->paste_text(QStringLiteral("Y\t1.1.9")));
    EXPECT_EQ(numbers(), (Numbers{"1", "2", "3"}));
    g->undo();
    EXPECT_EQ(numbers(), (Numbers{"1", "", "2"}));
    EXPECT_EQ(cell_text(g, 2, knx::Source), "1.1.2");
    g->redo();
    EXPECT_EQ(numbers(), (Numbers{"1", "2", "3"}));
}

TEST_F(KnxWindow, InsertAndDeleteRows) {
    write_text(file(), knx_file({knx_row("1.1.1"), knx_row("1.1.2"), knx_row("1.1.3")}));
    show();
    window->set_current_row(2);
    messages.answers = {false};
    window->Btn_DelRow->click();
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"Are you sure to delete the Row number 2"});
    EXPECT_TRUE(messages.shown[0].yes_no);
    EXPECT_EQ(cell_text(grid(), 2, knx::Source), "1.1.2");
    window->Btn_DelRow->click();  // Yes
    EXPECT_EQ(cell_text(grid(), 2, knx::Source), "1.1.3");
    EXPECT_EQ(cell_text(grid(), 3, knx::Source), "");

    // An inserted row is empty, Enable included, and ends the table.
    window->set_current_row(2);
    window->Btn_InsRow->click();
    EXPECT_EQ(cell_text(grid(), 2, knx::Enable), "");
    EXPECT_EQ(cell_text(grid(), 3, knx::Source), "1.1.3");
    EXPECT_EQ(cell_text(grid(), 2, knx::N), "2");          // row operations do not renumber
    ASSERT_TRUE(type_into(grid(), 3, knx::Length, "99"));  // below the end: never checked
    window->Btn_OK->click();
    // The two questions of Delete Row, then the one about the rows that the
    // empty row leaves out of the file (answered Yes).
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_TRUE(messages.shown[2].text.startsWith(
        "Row 2 ends the table because its \"Source Add\" cell is empty.\n1 row "))
        << messages.last();
    EXPECT_EQ(read_text(file()), knx_file({knx_row("1.1.1")}));
}

TEST_F(KnxWindow, CopyAndPasteRows) {
    write_text(file(), knx_file({knx_row("1.1.1"), knx_row("1.1.2")}));
    session.copy_buffer = std::vector<std::string>(18, "old");
    show();
    // A buffer from an earlier showing (or another window) does not count.
    window->set_current_row(4);
    window->Btn_PasteRow->click();
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"Error!!! Copy a valid row before Paste it"});
    EXPECT_EQ(cell_text(grid(), 4, knx::Source), "");

    window->set_current_row(1);
    window->Btn_CopyRow->click();
    EXPECT_TRUE(window->Do_Copy_In_Write());
    window->set_current_row(3);  // Enable ticked but otherwise empty: no question
    window->Btn_PasteRow->click();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(cell_text(grid(), 3, knx::Source), "1.1.1");
    EXPECT_EQ(cell_text(grid(), 3, knx::Mnemonic), "m");

    window->set_current_row(2);
    messages.answers = {false};
    window->Btn_PasteRow->click();
    EXPECT_EQ(messages.texts().back(), "Row Already used. Do you want to overwrite the values?");
    EXPECT_EQ(cell_text(grid(), 2, knx::Source), "1.1.2");
    window->Btn_PasteRow->click();  // Yes
    EXPECT_EQ(cell_text(grid(), 2, knx::Source), "1.1.1");

    session.copy_buffer.pop_back();
    window->set_current_row(5);
    window->Btn_PasteRow->click();
    EXPECT_EQ(messages.texts().back(),
              "Error in the Copy values!!! Copy a valid row before Paste it");
    EXPECT_EQ(cell_text(grid(), 5, knx::Source), "");

    // The next showing starts without a copy again.
    window->Btn_Cancel->click();
    show();
    EXPECT_FALSE(window->Do_Copy_In_Write());
}

TEST_F(KnxWindow, CancelWritesNothing) {
    const std::string text = knx_file({knx_row("1.1.1")});
    write_text(file(), text);
    show();
    ASSERT_TRUE(type_into(grid(), 1, knx::Source, "9.9.9"));
    window->Btn_Cancel->click();
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(read_text(file()), text);
    // The edit is given up only after the question.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Discard the changes?"});
    show();  // every showing reloads the file
    EXPECT_EQ(cell_text(grid(), 1, knx::Source), "1.1.1");
}

TEST_F(KnxWindow, LoadProblemsAreShown) {
    std::string rows = knx_row("1.1.1") + " /><row " + knx_row("1.1.2");
    rows.erase(rows.rfind("Length=\"2\" "), 11);
    write_text(file(), knx_file({rows}));
    show();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_NE(messages.texts()[0].find("row 2"), std::string::npos);
    EXPECT_NE(messages.texts()[0].find("\"Length\""), std::string::npos);
    EXPECT_EQ(cell_text(grid(), 1, knx::Source), "1.1.1");
    EXPECT_EQ(cell_text(grid(), 2, knx::Source), "");
}

TEST_F(KnxWindow, FailedWriteKeepsTheWindowOpen) {
    show();
    std::filesystem::remove_all(dir / "Conf");
    window->Btn_OK->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages.texts()[0].starts_with("Cannot write")) << messages.texts()[0];
    EXPECT_TRUE(window->isVisible());
}

TEST_F(KnxWindow, ClickOnRowNumberSelectsTheRow) {
    show();
    click_cell(grid(), 5, knx::N);
    EXPECT_EQ(window->current_row(), 5);
    const QModelIndexList selected = grid()->selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), knx::Count);
    for (const QModelIndex& i : selected) EXPECT_EQ(i.row(), 4);
}

TEST_F(KnxWindow, ColumnsAndWidthFollowVariantAndDirection) {
    struct Case {
        int variant;
        std::string pargen;
        std::vector<int> hidden;
        int width;
    };
    const std::vector<Case> cases{
        {13, "", {}, 1205},
        {11, "", {knx::APCI, knx::OnCMD, knx::OnChange}, 1062},
        {11, "<DMX_DMX>0</DMX_DMX>", {}, 1141},
        {1012, "", {knx::OnCMD}, 1205},
        {10, "", {knx::MulFactor}, 1205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        use_variant(c.variant);
        std::filesystem::remove(session.conf.files.FileName_ParGen);
        if (!c.pargen.empty()) write_pargen(c.pargen);
        window.reset();
        show();
        std::vector<int> hidden;
        for (int col = 0; col < knx::Count; ++col) {
            if (grid()->isColumnHidden(col)) hidden.push_back(col);
        }
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(window->width(), c.width);
        window->Btn_Cancel->click();
    }
}

TEST(KnxWindowInMainWindow, StepButtonShowsTheWindow) {
    TempDir dir;
    MessageRecorder messages;
    Session session = Session::start(dir.path(), 13);
    ASSERT_FALSE(create_configuration(session.folders.Projects_Dir, "Conf"));
    session.create("Conf");
    gui::TFVireoneFirmWare main(session);
    auto* knx = main.findChild<TFKNXAccess*>();
    ASSERT_TRUE(knx);
    bool shown = false;
    QTimer::singleShot(0, knx, [&] {
        shown = knx->isVisible();
        knx->Btn_Cancel->click();
    });
    main.button("Btn_KNX_Access")->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace vireon

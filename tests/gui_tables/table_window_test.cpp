// The generic table window with a window of two small grids, the shape of
// the editors that keep two tables in tabs.
#include "gui/table_window.h"

#include <gtest/gtest.h>

#include <QTabWidget>

#include "core/session.h"
#include "table_driver.h"

namespace vireon {
namespace {

using test::cell_text;
using test::MessageRecorder;

TableSchema schema(int data_cols) {
    TableSchema s;
    s.data_rows = 5;
    s.key_column = 2;
    s.columns.resize(std::size_t(data_cols + 1));
    s.columns[0].header_text = 191;
    s.columns[1].kind = CellKind::CheckBox;
    s.columns[1].reset_value = "Y";
    for (int c = 1; c <= data_cols; ++c)
        s.columns[std::size_t(c)].attribute = "A" + std::to_string(c);
    return s;
}

class TwoGrids : public gui::TableWindow {
  public:
    explicit TwoGrids(Session& s)
        : TableWindow(s, "TwoGrids", texts(), nullptr),
          first_schema(schema(3)),
          second_schema(schema(4)),
          first(make_grid(first_schema)),
          second(make_grid(second_schema)) {
        add_page("First", 236);
        add_page("Second", 237);
        set_page_table(0, &first_schema, &first);
        set_page_table(1, &second_schema, &second);
        Set_Lang();
    }
    ~TwoGrids() override { release_tables(); }
    static gui::TableWindowTexts texts() {
        gui::TableWindowTexts t;
        t.title = 230;
        t.delete_question = 280;
        return t;
    }

    TableSchema first_schema, second_schema;
    Grid first, second;
    std::optional<Message> fault;
    int saves = 0;
    std::vector<std::pair<int, int>> toggles;

  protected:
    void FormShow() override {
        reset_rows(first_schema, first);
        reset_rows(second_schema, second);
        first.set(1, 2, "a");
        second.set(1, 2, "b");
        model(0)->cells_changed();
        model(1)->cells_changed();
    }
    std::optional<Message> Controllo_dati() override { return fault; }
    WriteResult save() override {
        ++saves;
        return {};
    }
    void check_box_changed(int page, int row, int col) override {
        toggles.emplace_back(page, row * 100 + col);
    }
};

class TableWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { session.info = &variant(13); }
    Session session;
    MessageRecorder messages;
};

TEST_F(TableWindowTest, TabsCaptionsAndCopyFlagPerGrid) {
    TwoGrids w(session);
    w.show();
    auto* tabs = w.findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0), "Modbus Read");
    EXPECT_EQ(tabs->tabText(1), "Modbus Write");
    EXPECT_EQ(w.windowTitle(), "Set Modbus Access");
    EXPECT_EQ(w.view(0)->model()->headerData(0, Qt::Horizontal).toString(), "N");

    // A row copied from the first grid cannot be pasted into the second.
    w.Btn_CopyRow->click();
    w.set_current_page(1);
    w.set_current_row(3);
    w.Btn_PasteRow->click();
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"Error!!! Copy a valid row before Paste it"});
    // Copying in the second grid clears the first grid's flag.
    w.set_current_row(1);
    w.Btn_CopyRow->click();
    EXPECT_TRUE(w.copied(1));
    EXPECT_FALSE(w.copied(0));
    w.Btn_PasteRow->click();  // same row: asks, Yes
    EXPECT_EQ(messages.texts().back(), "Row Already used. Do you want to overwrite the values?");
    w.set_current_page(0);
    w.set_current_row(4);
    w.Btn_PasteRow->click();
    EXPECT_EQ(messages.texts().back(), "Error!!! Copy a valid row before Paste it");
    EXPECT_EQ(cell_text(w.view(0), 4, 2), "");
}

TEST_F(TableWindowTest, DeleteQuestionAndCheckBoxHook) {
    TwoGrids w(session);
    w.show();
    w.set_current_page(1);
    w.set_current_row(1);
    messages.answers = {true};
    w.Btn_DelRow->click();
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"Are you sure to delete the Row number 1"});
    EXPECT_EQ(cell_text(w.view(1), 1, 2), "");
    EXPECT_EQ(cell_text(w.view(0), 1, 2), "a");
    test::click_cell(w.view(1), 2, 1);
    EXPECT_EQ(w.toggles, (std::vector<std::pair<int, int>>{{1, 201}}));
    EXPECT_EQ(w.second.cell(2, 1), "N");
    test::click_cell(w.view(1), 2, 2);  // not a check box
    EXPECT_EQ(w.toggles.size(), 1u);
}

TEST_F(TableWindowTest, OkShowsTheFaultOrSavesAndCloses) {
    TwoGrids w(session);
    w.show();
    w.fault = Message(207).literal("3").text(262);
    w.Btn_OK->click();
    EXPECT_EQ(
        messages.texts(),
        std::vector<std::string>{"Error row 3!! [Modbus Read] Slave ID must be between 1 and 247"});
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(w.saves, 0);
    EXPECT_TRUE(w.isVisible());
    w.fault.reset();
    w.Btn_OK->click();
    EXPECT_EQ(w.saves, 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace vireon

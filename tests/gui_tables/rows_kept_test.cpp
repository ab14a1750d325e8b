// What every grid shares beyond the row operations: no typed row is left out
// of a save without a question, Insert Row never pushes data out of the
// grid, captions fit their columns, and the keyboard reaches everything.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>

#include "core/session.h"
#include "gui/knx_access.h"
#include "gui/table_window.h"
#include "table_driver.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::cell_text;
using test::MessageRecorder;
using test::type_into;

// Five rows: an "Enable" check box ticked by the reset, the key, a list
// whose reset value is "Low", and a free text.
TableSchema small_schema() {
    TableSchema s;
    s.data_rows = 5;
    s.key_column = 2;
    s.columns.resize(5);
    const int captions[] = {191, 339, 192, 195, 206};  // N, Enable, Source Add, Priority, Mnemonic
    const char* attributes[] = {"", "Enable", "Key", "Priority", "Text"};
    for (std::size_t c = 0; c < 5; ++c) {
        s.columns[c].header_text = captions[c];
        s.columns[c].attribute = attributes[c];
    }
    s.columns[1].kind = CellKind::CheckBox;
    s.columns[1].reset_value = "Y";
    s.columns[3].kind = CellKind::FixedList;
    s.columns[3].choices = {"Low", "High"};
    s.columns[3].reset_value = "Low";
    return s;
}

class Grids : public gui::TableWindow {
  public:
    explicit Grids(Session& s, int pages = 1)
        : TableWindow(s, "Grids", texts(), nullptr), schema(small_schema()) {
        for (int p = 0; p < pages; ++p) grids.push_back(make_grid(schema));
        for (int p = 0; p < pages; ++p) {
            add_page(QStringLiteral("Grid%1").arg(p), 236 + p);
            set_page_table(p, &schema, &grids[std::size_t(p)]);
        }
        Set_Lang();
    }
    ~Grids() override { release_tables(); }
    static gui::TableWindowTexts texts() {
        gui::TableWindowTexts t;
        t.title = 230;
        t.ok = 170;
        t.cancel = 171;
        t.delete_question = 227;
        return t;
    }
    // Rows given as {key, priority, text}; "" leaves the reset value.
    void fill(int page, int row, const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (!cells[i].empty()) grids[std::size_t(page)].set(row, int(i) + 2, cells[i]);
        }
        model(page)->cells_changed();
    }

    TableSchema schema;
    std::vector<Grid> grids;
    int saves = 0;

  protected:
    void FormShow() override {
        for (std::size_t p = 0; p < grids.size(); ++p) {
            reset_rows(schema, grids[p]);
            model(int(p))->cells_changed();
        }
    }
    std::optional<Message> Controllo_dati() override { return {}; }
    WriteResult save() override {
        ++saves;
        return {};
    }
};

class RowsKept : public ::testing::Test {
  protected:
    void SetUp() override { session.info = &variant(13); }
    Session session;
    MessageRecorder messages;
};

TEST_F(RowsKept, OkAsksBeforeLeavingOutRowsThatHoldData) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> rows;  // rows 1.. as {key, priority, text}
        std::string question;                        // empty: saved without a question
    };
    const std::vector<Case> cases{
        {"a row filled but its key",
         {{"a"}, {"", "High", "x"}, {"c"}},
         "Row 2 ends the table because its \"Source Add\" cell is empty.\n2 rows that hold data "
         "from row 2 down will not be saved.\n\nSave without them?"},
        {"an empty row in the middle",
         {{"a"}, {}, {}, {"d", "", "t"}},
         "Row 2 ends the table because its \"Source Add\" cell is empty.\n1 row that holds data "
         "from row 2 down will not be saved.\n\nSave without it?"},
        {"only reset values below", {{"a"}, {"b"}, {"", "Low", " "}}, ""},
        {"every row in the table", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grids w(session);
        w.show();
        for (std::size_t r = 0; r < c.rows.size(); ++r) w.fill(0, int(r) + 1, c.rows[r]);
        messages.shown.clear();
        messages.answers = {false};
        w.Btn_OK->click();
        if (c.question.empty()) {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(w.saves, 1);
            continue;
        }
        ASSERT_EQ(messages.texts(), std::vector<std::string>{c.question});
        EXPECT_TRUE(messages.shown[0].yes_no);
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Confirmation);
        EXPECT_EQ(w.saves, 0) << "No keeps the window open without saving";
        EXPECT_TRUE(w.isVisible());
        w.Btn_OK->click();  // Yes
        EXPECT_EQ(w.saves, 1);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(RowsKept, TheQuestionNamesTheGridWhenThereAreSeveral) {
    Grids w(session, 2);
    w.show();
    w.fill(0, 1, {"a"});
    w.fill(1, 2, {"b"});
    messages.answers = {false};
    w.Btn_OK->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        "[Modbus Write] Row 1 ends the table because its \"Source Add\" cell is empty."))
        << messages.last();
    EXPECT_EQ(w.saves, 0);
}

TEST_F(RowsKept, InsertRowIsRefusedWhileTheLastRowHoldsData) {
    Grids w(session);
    w.show();
    w.fill(0, 1, {"a"});
    // A last row holding only reset values, or an unticked box, is no data.
    w.grids[0].set(5, 1, "N");
    w.set_current_row(1);
    w.Btn_InsRow->click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(cell_text(w.view(0), 2, 2), "a");

    w.fill(0, 5, {"", "", "last"});
    w.set_current_row(1);
    w.Btn_InsRow->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(messages.shown[0].text.contains("last row (5)")) << messages.last();
    EXPECT_EQ(cell_text(w.view(0), 2, 2), "a") << "nothing moved";
    EXPECT_EQ(cell_text(w.view(0), 5, 4), "last");
}

// The KNX table read back from the window: rows below an inserted empty row
// stay in the file only as the user decides.
TEST_F(RowsKept, KnxRowsBelowAnEmptyKeyAreSavedOnlyAfterYes) {
    test::TempDir dir;
    session.conf.open(dir.path(), "Conf");
    std::filesystem::create_directories(dir / "Conf");
    gui::TFKNXAccess w(session);
    w.show();
    ASSERT_TRUE(type_into(w.ACG_KNX_in_Write(), 1, knx::Source, "1.1.1"));
    ASSERT_TRUE(type_into(w.ACG_KNX_in_Write(), 1, knx::Dest, "1/2/3"));
    ASSERT_TRUE(type_into(w.ACG_KNX_in_Write(), 1, knx::APCI, "Write"));
    ASSERT_TRUE(test::pick(w.ACG_KNX_in_Write(), 1, knx::Priority, "Low"));
    ASSERT_TRUE(test::pick(w.ACG_KNX_in_Write(), 1, knx::Format, "None"));
    ASSERT_TRUE(test::pick(w.ACG_KNX_in_Write(), 1, knx::Position, "0"));
    ASSERT_TRUE(test::pick(w.ACG_KNX_in_Write(), 1, knx::BitMode, "No"));
    ASSERT_TRUE(type_into(w.ACG_KNX_in_Write(), 1, knx::Length, "1"));
    ASSERT_TRUE(type_into(w.ACG_KNX_in_Write(), 1, knx::TimeOut, "0"));
    // The second row lacks its source address; the third is complete.
    ASSERT_TRUE(type_into(w.ACG_KNX_in_Write(), 2, knx::Mnemonic, "forgot the source"));
    ASSERT_TRUE(type_into(w.ACG_KNX_in_Write(), 3, knx::Source, "1.1.3"));
    messages.answers = {false};
    w.Btn_OK->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        "Row 2 ends the table because its \"Source Add\" cell is empty.\n2 rows"))
        << messages.last();
    EXPECT_FALSE(std::filesystem::exists(session.conf.files.FileName_KNX_SetAccess));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(RowsKept, CaptionsAndFourDigitRowNumbersFitTheirColumns) {
    test::TempDir dir;
    session.conf.open(dir.path(), "Conf");
    std::filesystem::create_directories(dir / "Conf");
    auto fits = [](gui::TableView* view) {
        QHeaderView* header = view->horizontalHeader();
        const int margin =
            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            if (view->isColumnHidden(c)) continue;
            const QString caption = view->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(c),
                      header->fontMetrics().horizontalAdvance(caption) + margin)
                << caption.toStdString();
        }
        EXPECT_GE(header->sectionSize(0), view->fontMetrics().horizontalAdvance("1024"));
    };
    for (int code : {13, 11, 10}) {
        SCOPED_TRACE(code);
        session.info = &variant(code);
        gui::TFKNXAccess w(session);
        w.show();
        fits(w.ACG_KNX_in_Write());
    }
    // Captions that a language makes longer widen their columns.
    session.info = &variant(13);
    session.texts.set(204, "Modalita di accesso ai singoli bit");
    session.texts.set(191, "Numero");
    gui::TFKNXAccess w(session);
    w.show();
    fits(w.ACG_KNX_in_Write());
    EXPECT_GT(w.ACG_KNX_in_Write()->horizontalHeader()->sectionSize(knx::BitMode), 64);
}

TEST_F(RowsKept, KeyboardEnterTabAndTheFirstField) {
    Grids w(session, 2);
    w.show();
    gui::TableView* grid = w.view(0);
    EXPECT_TRUE(w.Btn_OK->isDefault());
    EXPECT_EQ(w.focusWidget(), grid);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->currentIndex().column(), 1);

    // Tab: the tabs above the grid, the grid, then the strip from left to right.
    QStringList chain;
    QWidget* f = grid;
    for (int i = 0; i < 7; ++i, f = f->nextInFocusChain()) {
        while (!(f->focusPolicy() & Qt::TabFocus) || !f->isVisible()) f = f->nextInFocusChain();
        chain << f->objectName();
    }
    EXPECT_EQ(chain, (QStringList{"Grid0", "Btn_OK", "Btn_Cancel", "Btn_InsRow", "Btn_DelRow",
                                  "Btn_CopyRow", "Btn_PasteRow"}));

    // Enter in an open cell editor ends the edit only.
    ASSERT_TRUE(type_into(grid, 1, 2, "a"));
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.saves, 0);
    EXPECT_EQ(cell_text(grid, 1, 2), "a");
    // Enter anywhere else presses OK.
    w.fill(1, 1, {"b"});
    grid->setFocus();
    test::send_key(grid, Qt::Key_Return);
    EXPECT_EQ(w.saves, 1);
    EXPECT_FALSE(w.isVisible());

    // The next showing starts in the first field again.
    w.Btn_Cancel->setFocus();
    w.show();
    EXPECT_EQ(w.focusWidget(), grid);
    EXPECT_EQ(w.current_page(), 0);
}

}  // namespace
}  // namespace vireon

// The generic table: reset, extent, loading and saving rows of any schema,
// and the row operations on a table grid.
#include "editors/table.h"

#include <gtest/gtest.h>

#include "core/text_table.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

// A small table unlike the KNX one: 4 rows, key in column 2.
TableSchema small_schema() {
    TableSchema s;
    s.data_rows = 4;
    s.key_column = 2;
    ColumnSchema n;
    ColumnSchema enable;
    enable.attribute = "Enable";
    enable.kind = CellKind::CheckBox;
    enable.missing_value = "Y";
    enable.reset_value = "Y";
    ColumnSchema id;
    id.attribute = "Id";
    ColumnSchema kind;
    kind.attribute = "Kind";
    kind.kind = CellKind::FixedList;
    kind.choices = {"Alpha", "Beta"};
    kind.missing_value = "Alpha";
    kind.replace_unknown = true;
    ColumnSchema note;
    note.attribute = "Note";
    note.missing_value = "";
    s.columns = {n, enable, id, kind, note};
    return s;
}

std::vector<std::string> row(const Grid& g, int r) {
    std::vector<std::string> out;
    for (int c = 0; c < g.cols(); ++c) out.push_back(g.cell(r, c));
    return out;
}

using Row = std::vector<std::string>;

TEST(Table, MakeGridIsResetAndMarksCheckBoxColumns) {
    const TableSchema s = small_schema();
    Grid g = make_grid(s);
    EXPECT_EQ(g.rows(), 5);
    EXPECT_EQ(g.cols(), 5);
    EXPECT_TRUE(g.is_check_box_column(1));
    EXPECT_FALSE(g.is_check_box_column(3));
    EXPECT_EQ(row(g, 1), (Row{"1", "Y", "", "", ""}));
    EXPECT_EQ(row(g, 4), (Row{"4", "Y", "", "", ""}));
    g.set(2, 2, "x");
    g.set(2, 0, "");
    reset_rows(s, g);
    EXPECT_EQ(row(g, 2), (Row{"2", "Y", "", "", ""}));
}

TEST(Table, ExtentEndsAtFirstBlankKey) {
    const TableSchema s = small_schema();
    Grid g = make_grid(s);
    EXPECT_EQ(table_extent(s, g), 0);
    g.set(1, 2, "a");
    g.set(2, 2, " \t ");  // blank after trimming
    g.set(3, 2, "c");
    EXPECT_EQ(table_extent(s, g), 1);
    g.set(2, 2, "b");
    g.set(4, 2, "d");
    EXPECT_EQ(table_extent(s, g), 4);
}

struct LoadCase {
    const char* name;
    const char* xml;
    std::vector<Row> rows;  // expected rows 1..4
    int loaded;
    int not_loaded;
    int stopped_row;
};

TEST(Table, LoadRows) {
    const Row empty_row_3{"3", "Y", "", "", ""};
    const Row empty_row_4{"4", "Y", "", "", ""};
    // clang-format off
    const std::vector<LoadCase> cases{
        {"substitutes and untrimmed text",
         R"(<T><S><row Id=" a " Kind="Beta" Note="n"/><row Enable="N" Id="b"/></S></T>)",
         {{"1", "Y", " a ", "Beta", "n"}, {"2", "N", "b", "Alpha", ""}, empty_row_3, empty_row_4},
         2,
         0,
         0},
        {"unknown list word replaced, comments skipped",
         R"(<T><S><!-- c --><row Id="a" Kind="beta"/><x Id="b" Kind="Gamma"/></S></T>)",
         {{"1", "Y", "a", "Alpha", ""}, {"2", "Y", "b", "Alpha", ""}, empty_row_3, empty_row_4},
         2,
         0,
         0},
        {"missing required attribute stops, row untouched",
         R"(<T><S><row Id="a"/><row Kind="Beta" Note="lost"/><row Id="c"/></S></T>)",
         {{"1", "Y", "a", "Alpha", ""}, {"2", "Y", "", "", ""}, empty_row_3, empty_row_4},
         1,
         0,
         2},
        {"more rows than the table holds",
         R"(<T><S><row Id="1"/><row Id="2"/><row Id="3"/><row Id="4"/><row Id="5"/><row/></S></T>)",
         {{"1", "Y", "1", "Alpha", ""},
          {"2", "Y", "2", "Alpha", ""},
          {"3", "Y", "3", "Alpha", ""},
          {"4", "Y", "4", "Alpha", ""}},
         4,
         2,
         0},
        {"no section",
         R"(<T><Other><row Id="a"/></Other></T>)",
         {{"1", "Y", "", "", ""}, {"2", "Y", "", "", ""}, empty_row_3, empty_row_4},
         0,
         0,
         0},
    };
    // clang-format on
    const TableSchema s = small_schema();
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_text(dir / "t.xml", c.xml);
        Grid g = make_grid(s);
        const TableTarget targets[] = {{"S", &s, &g}};
        const TableLoad r = load_table_file(dir / "t.xml", targets);
        EXPECT_EQ(r.rows_loaded, c.loaded);
        EXPECT_EQ(r.rows_not_loaded, c.not_loaded);
        EXPECT_EQ(r.stopped_row, c.stopped_row);
        EXPECT_EQ(r.has_message(), c.not_loaded > 0 || c.stopped_row > 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(row(g, i + 1), c.rows[std::size_t(i)]) << "row " << i + 1;
    }
}

TEST(Table, LoadMessagesNameTheFileAndRow) {
    const TextTable texts;
    TableLoad stopped;
    stopped.stopped_row = 3;
    stopped.missing_attribute = "Length";
    EXPECT_EQ(stopped.message("K.xml").render(texts),
              "Error loading \"K.xml\": row 3 has no \"Length\" attribute. Loading stopped there; "
              "rows 1 to 2 are loaded.");
    EXPECT_EQ(stopped.message("K.xml").kind, MessageKind::Error);
    TableLoad over;
    over.rows_not_loaded = 7;
    over.capacity = 1024;
    EXPECT_EQ(over.message("K.xml").render(texts),
              "\"K.xml\" holds more rows than the table's 1024: 7 rows were not loaded.");
    EXPECT_FALSE(TableLoad{}.has_message());
}

TEST(Table, UnusableFilesLoadNothingAndAreReported) {
    const TableSchema s = small_schema();
    TempDir dir;
    write_text(dir / "broken.xml", "<T><S><row Id=\"a\"></S>");
    write_text(dir / "comment.xml", "<!-- first --><T><S><row Id=\"a\"/></S></T>");
    std::filesystem::create_directory(dir / "folder.xml");
    struct Case {
        const char* file;
        XmlLoad result;
        int rows;
    };
    // A comment before the root is no reason to lose the rows after it.
    for (const Case& c :
         {Case{"missing.xml", XmlLoad::Missing, 0}, Case{"broken.xml", XmlLoad::Malformed, 0},
          Case{"folder.xml", XmlLoad::Malformed, 0}, Case{"comment.xml", XmlLoad::Ok, 1}}) {
        SCOPED_TRACE(c.file);
        Grid g = make_grid(s);
        const TableTarget targets[] = {{"S", &s, &g}};
        const TableLoad r = load_table_file(dir / c.file, targets);
        EXPECT_EQ(r.file, c.result);
        EXPECT_EQ(r.has_message(), c.result == XmlLoad::Malformed);
        if (r.has_message()) {
            EXPECT_NE(r.message(c.file).render(TextTable()).find(c.file), std::string::npos);
        }
        EXPECT_EQ(table_extent(s, g), c.rows);
    }
}

TEST(Table, SaveWritesExtentInSchemaOrderWithForcedValues) {
    TableSchema s = small_schema();
    s.columns[4].forced = "fixed";
    Grid g = make_grid(s);
    g.set(1, 2, " a ");
    g.set(1, 3, "Beta");
    g.set(1, 4, "ignored");
    g.set(2, 1, "N");
    g.set(2, 2, "b");
    g.set(4, 2, "after the end");
    TempDir dir;
    const TableSection sections[] = {{"Empty", nullptr, nullptr}, {"S", &s, &g}};
    ASSERT_TRUE(save_table_file(dir / "t.xml", "T", "1.004", sections));
    EXPECT_EQ(read_text(dir / "t.xml"),
              "<T>\n"
              "  <Empty />\n"
              "  <S>\n"
              "    <row Enable=\"Y\" Id=\" a \" Kind=\"Beta\" Note=\"fixed\" />\n"
              "    <row Enable=\"N\" Id=\"b\" Kind=\"\" Note=\"fixed\" />\n"
              "  </S>\n"
              "</T>\n"
              "<!--SW_VERSION = 1.004-->\n");
}

TEST(Table, RowsDirectlyUnderTheRootAndSpecialTextRoundTrip) {
    const TableSchema s = small_schema();
    Grid g = make_grid(s);
    const std::vector<std::string> texts{"<&>\"'", "  two  blanks  ", "line\nbreak\ttab", "€ ü"};
    for (int r = 1; r <= 4; ++r) {
        g.set(r, 2, "id" + std::to_string(r));
        g.set(r, 3, "Beta");
        g.set(r, 4, texts[std::size_t(r - 1)]);
    }
    TempDir dir;
    const TableSection out[] = {{"", &s, &g}};
    ASSERT_TRUE(save_table_file(dir / "t.xml", "T", "1", out));
    Grid back = make_grid(s);
    const TableTarget in[] = {{"", &s, &back}};
    const TableLoad r = load_table_file(dir / "t.xml", in);
    EXPECT_EQ(r.rows_loaded, 4);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(row(back, i), row(g, i));
}

TEST(Table, SaveIntoMissingFolderFailsWithReason) {
    const TableSchema s = small_schema();
    const Grid g = make_grid(s);
    TempDir dir;
    const TableSection out[] = {{"S", &s, &g}};
    const WriteResult r = save_table_file(dir / "no" / "t.xml", "T", "1", out);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

// The row operations on a table grid.
TEST(TableRows, InsertAndDeleteKeepTheRowCount) {
    const TableSchema s = small_schema();
    Grid g = make_grid(s);
    for (int r = 1; r <= 4; ++r) g.set(r, 2, std::string(1, char('a' + r - 1)));
    Insert_Row(1, g);  // the last row's content is lost
    EXPECT_EQ(row(g, 1), (Row{"1", "", "", "", ""}));
    EXPECT_EQ(row(g, 2), (Row{"2", "Y", "a", "", ""}));
    EXPECT_EQ(row(g, 4), (Row{"4", "Y", "c", "", ""}));
    Insert_Row(4, g);  // inserting at the last row only empties it
    EXPECT_EQ(row(g, 4), (Row{"4", "", "", "", ""}));
    Delete_Row(1, g);
    EXPECT_EQ(row(g, 1), (Row{"1", "Y", "a", "", ""}));
    EXPECT_EQ(row(g, 3), (Row{"3", "", "", "", ""}));
    EXPECT_EQ(row(g, 4), (Row{"4", "", "", "", ""}));
    g.set(4, 2, "z");
    Delete_Row(4, g);  // deleting the last row only empties it
    EXPECT_EQ(row(g, 4), (Row{"4", "", "", "", ""}));
}

TEST(TableRows, PasteChecksInOrder) {
    const TableSchema s = small_schema();
    Grid g = make_grid(s);
    g.set(1, 2, "a");
    g.set(1, 3, "Beta");
    Row_Copy_Buffer buffer;
    Copy_Row(g, 1, buffer);
    EXPECT_EQ(buffer, (Row{"Y", "a", "Beta", ""}));
    EXPECT_EQ(check_paste(g, 2, false, buffer), PasteCheck::NotCopied);
    EXPECT_EQ(check_paste(g, 2, true, buffer), PasteCheck::Ready);  // only the check box is set
    EXPECT_EQ(check_paste(g, 1, true, buffer), PasteCheck::AskOverwrite);
    Row_Copy_Buffer wider = buffer;
    wider.push_back("extra");
    EXPECT_EQ(check_paste(g, 2, true, wider), PasteCheck::BadCopy);
    EXPECT_EQ(paste_message(PasteCheck::NotCopied)->render(TextTable()),
              "Error!!! Copy a valid row before Paste it");
    apply_paste(g, 3, buffer);
    EXPECT_EQ(row(g, 3), (Row{"3", "Y", "a", "Beta", ""}));
}

}  // namespace
}  // namespace vireon

// Tables as delimited text: the cell rules shared by typing, pasting and
// importing, CSV files of every table of every product (round trip through
// the file and the saved XML), and imports refused whole with their line.
#include "editors/table_csv.h"

#include <gtest/gtest.h>

#include "core/configuration.h"
#include "core/text_table.h"
#include "core/variants.h"
#include "editors/devicenet.h"
#include "editors/table_catalogue.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;

TEST(DelimitedText, QuotesLineEndsAndBrokenLines) {
    struct Case {
        std::string text;
        char delimiter;
        std::vector<std::vector<std::string>> records;
        std::vector<int> lines;
        int error_line;
    };
    const std::vector<Case> cases{
        {"a,b\r\nc,d\r\n", ',', {{"a", "b"}, {"c", "d"}}, {1, 2}, 0},
        {"a;\"b;c\"\n\"x\"\"y\";", ';', {{"a", "b;c"}, {"x\"y", ""}}, {1, 2}, 0},
        {"\"two\nlines\",z\nnext,1", ',', {{"two\nlines", "z"}, {"next", "1"}}, {1, 3}, 0},
        {"a\tb\tc\n1\t\t3\n", '\t', {{"a", "b", "c"}, {"1", "", "3"}}, {1, 2}, 0},
        {"a,b\rc,d", ',', {{"a", "b"}, {"c", "d"}}, {1, 2}, 0},
        {"ok,1\nbad,\"open\n", ',', {}, {}, 2},
        {"ok\n\"closed\"after,1\n", ',', {}, {}, 2},
    };
    for (const Case& c : cases) {
        const DelimitedText parsed = parse_delimited(c.text, c.delimiter);
        EXPECT_EQ(parsed.error_line, c.error_line) << c.text;
        if (c.error_line != 0) continue;
        ASSERT_EQ(parsed.records.size(), c.records.size()) << c.text;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(parsed.records[i].fields, c.records[i]) << c.text;
            EXPECT_EQ(parsed.records[i].line, c.lines[i]) << c.text;
        }
        // Writing what was read and reading it again gives the same records.
        const DelimitedText again = parse_delimited(
            write_delimited({c.records.begin(), c.records.end()}, c.delimiter), c.delimiter);
        ASSERT_EQ(again.records.size(), c.records.size());
        for (std::size_t i = 0; i < c.records.size(); ++i)
            EXPECT_EQ(again.records[i].fields, c.records[i]);
    }
    EXPECT_EQ(csv_delimiter("\xEF\xBB\xBF"
                            "A;B;\"x,y,z\"\n1,2,3"),
              ';');
    EXPECT_EQ(csv_delimiter("A,B;C,D"), ',');
}

TEST(CellRules, EachKindTakesItsWords) {
    ColumnSchema check;
    check.kind = CellKind::CheckBox;
    ColumnSchema list;
    list.kind = CellKind::FixedList;
    list.choices = {"Alpha", "Beta"};
    ColumnSchema position;
    position.kind = CellKind::FixedList;
    position.choices = number_choices(1439);
    ColumnSchema text;
    struct Case {
        const ColumnSchema* column;
        std::string typed;
        std::optional<std::string> stored;
    };
    const std::vector<Case> cases{
        {&check, "y", "Y"},
        {&check, "TRUE", "Y"},
        {&check, "1", "Y"},
        {&check, " no ", "N"},
        {&check, "0", "N"},
        {&check, "", "N"},
        {&check, "maybe", std::nullopt},
        {&list, "beta", "Beta"},
        {&list, "Alpha", "Alpha"},
        {&list, "", ""},
        {&list, "Gamma", std::nullopt},
        {&position, "1438", "1438"},
        {&position, "007", "7"},
        {&position, "1439", std::nullopt},
        {&position, "-1", std::nullopt},
        {&text, " any, text ", " any, text "},
    };
    for (const Case& c : cases) EXPECT_EQ(cell_from_text(*c.column, c.typed), c.stored) << c.typed;
    EXPECT_TRUE(numeric_choices(position));
    EXPECT_FALSE(numeric_choices(list));
    // A byte list ("None" and the positions) is a list of numbers too.
    const ColumnSchema& offset = dnet_byte_schema(false).column(dnet::ColOffset);
    EXPECT_TRUE(numeric_choices(offset));
    EXPECT_EQ(cell_from_text(offset, " none "), "None");
    EXPECT_EQ(cell_from_text(offset, "1438"), "1438");
    EXPECT_EQ(cell_from_text(offset, "1500"), std::nullopt);
    ColumnSchema only_none = list;
    only_none.choices = {"None"};
    EXPECT_FALSE(numeric_choices(only_none));
}

// A value every column takes; text cells carry the characters CSV quotes.
std::string sample(const ColumnSchema& col, int row, int c) {
    switch (col.kind) {
        case CellKind::CheckBox:
            return (row + c) % 2 ? "Y" : "N";
        case CellKind::FixedList:
            return col.choices.empty() ? ""
                                       : col.choices[std::size_t(row + c) % col.choices.size()];
        case CellKind::Text:
        case CellKind::EditableList:
            break;
    }
    if (row == 1 && c % 3 == 0) return "a,b;\"c\"";
    return std::to_string(row * 10 + c);
}

void fill(const TableSchema& schema, Grid& grid, int rows) {
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c < schema.cols(); ++c) grid.set(r, c, sample(schema.column(c), r, c));
    }
}

TEST(TableCsv, EveryTableOfEveryProductRoundTrips) {
    const TextTable english;
    int tables = 0;
    for (int code : valid_variant_codes()) {
        for (const std::string& name : product_table_names(code)) {
            SCOPED_TRACE(std::to_string(code) + " " + name);
            TempDir first_dir, second_dir;
            const auto first = open_table_file(code, Set_Files(first_dir.path()), name);
            const auto second = open_table_file(code, Set_Files(second_dir.path()), name);
            ASSERT_TRUE(first && second);
            first->load();
            second->load();
            const int rows = std::min(3, first->grid().rows() - 1);
            fill(first->schema(), first->grid(), rows);
            const std::string csv = write_table_csv(first->schema(), first->grid(), english);

            const CsvRows read = read_table_csv(second->schema(), csv, english);
            ASSERT_TRUE(read.ok()) << read.error->render(english);
            EXPECT_EQ(int(read.rows.size()), table_extent(first->schema(), first->grid()));
            const CsvPlacement place =
                place_table_csv(second->schema(), second->grid(), read, CsvMode::Replace);
            ASSERT_FALSE(place.error);
            apply_table_csv(second->schema(), second->grid(), read, place, CsvMode::Replace);
            EXPECT_EQ(write_table_csv(second->schema(), second->grid(), english), csv);

            // Saved, both files are the same byte for byte.
            ASSERT_TRUE(first->save());
            ASSERT_TRUE(second->save());
            for (const auto& entry : std::filesystem::directory_iterator(first_dir.path())) {
                const auto other = second_dir.path() / entry.path().filename();
                EXPECT_EQ(read_text(entry.path()), read_text(other)) << entry.path();
            }
            ++tables;
        }
    }
    EXPECT_GT(tables, 0);
    // The byte grids of Define Offset.
    for (bool input : {true, false}) {
        const TableSchema& schema = dnet_byte_schema(input);
        Grid grid = make_grid(schema);
        fill(schema, grid, std::min(3, grid.rows() - 1));
        const std::string csv = write_table_csv(schema, grid, english);
        Grid back = make_grid(schema);
        const CsvRows read = read_table_csv(schema, csv, english);
        ASSERT_TRUE(read.ok());
        apply_table_csv(schema, back, read, place_table_csv(schema, back, read, CsvMode::Replace),
                        CsvMode::Replace);
        EXPECT_EQ(write_table_csv(schema, back, english), csv);
    }
}

// Four rows: Enable (check box), Id (key), Kind (list), Note.
TableSchema small_schema() {
    TableSchema s;
    s.data_rows = 4;
    s.key_column = 2;
    ColumnSchema n;
    n.header_text = 191;  // "N"
    ColumnSchema enable = table_column(-1, "Enable", CellKind::CheckBox, 40);
    enable.reset_value = "Y";
    ColumnSchema id = table_column(-1, "Id", CellKind::Text, 40);
    ColumnSchema kind = table_column(-1, "Kind", CellKind::FixedList, 40);
    kind.choices = {"Alpha", "Beta"};
    ColumnSchema note = table_column(-1, "Note", CellKind::Text, 40);
    s.columns = {n, enable, id, kind, note};
    return s;
}

TEST(TableCsv, SpreadsheetFilesAreRead) {
    const TextTable english;
    const TableSchema schema = small_schema();
    // Semicolons, a BOM, CRLF, quoted fields, "N" and columns in another
    // order, a trailing delimiter and blank lines at the end.
    const std::string file =
        "\xEF\xBB\xBF"
        "N;Id;kind;Enable;Note;\r\n1;7;beta;n;\"x;\"\"y\"\"\";\r\n2;8;Alpha;1;;\r\n;;;;;\r\n\r\n";
    const CsvRows read = read_table_csv(schema, file, english);
    ASSERT_TRUE(read.ok()) << read.error->render(english);
    Grid grid = make_grid(schema);
    apply_table_csv(schema, grid, read, place_table_csv(schema, grid, read, CsvMode::Replace),
                    CsvMode::Replace);
    EXPECT_EQ(grid.cell(1, 1), "N");
    EXPECT_EQ(grid.cell(1, 2), "7");
    EXPECT_EQ(grid.cell(1, 3), "Beta");
    EXPECT_EQ(grid.cell(1, 4), "x;\"y\"");
    EXPECT_EQ(grid.cell(2, 1), "Y");
    EXPECT_EQ(table_extent(schema, grid), 2);

    // Appended: after the last row holding data.
    const CsvRows more = read_table_csv(schema, "Id,Note\n9,z\n", english);
    ASSERT_TRUE(more.ok());
    const CsvPlacement place = place_table_csv(schema, grid, more, CsvMode::Append);
    EXPECT_EQ(place.first, 3);
    apply_table_csv(schema, grid, more, place, CsvMode::Append);
    EXPECT_EQ(grid.cell(3, 2), "9");
    EXPECT_EQ(grid.cell(3, 1), "Y");  // a column the file lacks takes its reset value
    EXPECT_EQ(grid.cell(2, 2), "8");
    EXPECT_EQ(table_extent(schema, grid), 3);
}

// Excel's plain "CSV" is Windows-1252 on Windows; "Unicode text" is UTF-16.
// Every cell reaches the table as UTF-8.
TEST(TableCsv, FilesInOtherEncodingsAreReadAsUtf8) {
    const TextTable english;
    const TableSchema schema = small_schema();
    const std::string kitchen =
        "K\xC3\xBC"
        "che \xE2\x82\xAC";  // "Küche €" in UTF-8
    auto utf16 = [](const std::u16string& text, bool big_endian) {
        std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t ch : text) {
            const char hi = char(ch >> 8), lo = char(ch & 0xFF);
            out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    const std::u16string text16 = u"Id;Note\r\n1;K\u00FCche \u20AC\r\n";
    const std::vector<std::string> files{
        "Id;Note\r\n1;K\xFC"
        "che \x80\r\n",                                  // Windows-1252
        "\xEF\xBB\xBFId;Note\r\n1;" + kitchen + "\r\n",  // UTF-8 with a mark
        "Id;Note\r\n1;" + kitchen + "\r\n",              // UTF-8
        utf16(text16, false),
        utf16(text16, true),
    };
    for (const std::string& file : files) {
        const CsvRows read = read_table_csv(schema, file, english);
        ASSERT_TRUE(read.ok()) << read.error->render(english);
        ASSERT_EQ(read.rows.size(), 1u);
        EXPECT_EQ(read.rows[0], (std::vector<std::string>{"1", kitchen}));
    }
}

TEST(TableCsv, FaultyFilesAreRefusedWholeWithTheirLine) {
    const TextTable english;
    const TableSchema schema = small_schema();
    struct Case {
        std::string file;
        std::string says;
    };
    const std::vector<Case> cases{
        {"Id,Kind\n1,Alpha\n2,\"Beta\n", "Line 3: a quote is not closed"},
        {"Id,Kind\n1,Alpha\n2,Beta,x\n", "Line 3: the number of fields differs"},
        {"Id,Kind\n1\n", "Line 2: the number of fields differs"},
        {"Id,Colour\n1,red\n", "Line 1: unknown column \"Colour\""},
        {"Kind,Note\nAlpha,x\n", "Line 1: the file has no column \"Id\""},
        {"Id,Kind\n1,Alpha\n2,Gamma\n", "Line 3: value not accepted in column \"Kind\": \"Gamma\""},
        // Long field text is quoted short.
        {"Id,Kind\n1," + std::string(500, 'x') + "\n",
         "\"Kind\": \"" + std::string(40, 'x') + "...\"."},
        {"Id," + std::string(500, 'y') + "\n",
         "unknown column \"" + std::string(40, 'y') + "...\"."},
        {"Id,Enable\n1,perhaps\n", "Line 2: value not accepted in column \"Enable\""},
        {"Id\n1\n2\n3\n4\n5\n\n", "Line 6: the table has no room for this row; it holds 4 rows."},
        // An empty line between rows is a row: nothing moves up.
        {"Id\n1\n\n2\n3\n4\n", "Line 6: the table has no room"},
        {"", "the file has no header line"},
    };
    for (const Case& c : cases) {
        Grid grid = make_grid(schema);
        grid.set(1, 2, "kept");
        const CsvRows read = read_table_csv(schema, c.file, english);
        std::optional<Message> error = read.error;
        if (!error) {
            const CsvPlacement place = place_table_csv(schema, grid, read, CsvMode::Replace);
            error = place.error;
            apply_table_csv(schema, grid, read, place, CsvMode::Replace);
        }
        ASSERT_TRUE(error) << c.file;
        EXPECT_NE(error->render(english).find(c.says), std::string::npos) << error->render(english);
        EXPECT_EQ(grid.cell(1, 2), "kept");
    }
}

}  // namespace
}  // namespace vireon

// Turning group addresses into rows of the KNX access table: positions,
// bit sharing, what is already there, and everything that is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_table.h"
#include "editors/ga_import.h"

namespace vireon {
namespace {

GroupAddressEntry entry(const std::string& address, const std::string& dpt,
                        const std::string& name = "n", int line = 1) {
    GroupAddressEntry e;
    e.address = address;
    e.value = *group_address_value(address);
    e.dpt = dpt;
    e.name = name;
    e.line = line;
    return e;
}

std::string render(const Message& m) {
    static const TextTable texts;
    return m.render(texts);
}

// "Position/Bit Mode/Length" of a planned row.
std::string place(const ImportPlan::NewRow& r) {
    return r.cells[knx::Position] + "/" + r.cells[knx::BitMode] + "/" + r.cells[knx::Length];
}

void set_row(KnxAccessTable& t, int r, const std::string& dest, const std::string& apci,
             const std::string& position, const std::string& bit_mode, const std::string& length) {
    const char* cells[] = {"Y", "1.1.1", "",  "", "Low", "None", "", "N", "N",
                           "N", "Y",     "N", "", "",    "",     "", "0", "old"};
    for (int c = 1; c < knx::Count; ++c) t.grid.set(r, c, cells[c - 1]);
    t.grid.set(r, knx::Dest, dest);
    t.grid.set(r, knx::APCI, apci);
    t.grid.set(r, knx::Position, position);
    t.grid.set(r, knx::BitMode, bit_mode);
    t.grid.set(r, knx::Length, length);
}

TEST(ImportPlan, PlacesValuesInOrderAroundTheRowsAlreadyThere) {
    KnxAccessTable t(13, knx_sizes(13, {}));
    set_row(t, 1, "9/0/1", "Write", "11", "No", "2");  // bytes 11, 12
    set_row(t, 2, "9/0/2", "Read", "10", "3", "2");    // bits 3, 4 of byte 10
    const std::vector<GroupAddressEntry> chosen{
        entry("1/0/1", "DPST-1-1"),  entry("1/0/2", "DPST-1-1"),  entry("1/0/3", "DPST-3-7"),
        entry("1/0/4", "DPST-1-1"),  entry("1/0/5", "DPST-9-1"),  entry("1/0/6", "DPST-1-1"),
        entry("1/0/7", "DPST-23-1"), entry("1/0/8", "DPST-16-0"), entry("1/0/9", "DPST-2-1"),
    };
    ImportOptions options;
    options.start_position = 10;
    const ImportPlan plan = plan_import(t, chosen, options);
    EXPECT_TRUE(plan.notes.empty());
    std::vector<std::string> places;
    for (const auto& r : plan.rows) places.push_back(place(r));
    EXPECT_EQ(places, (std::vector<std::string>{
                          "10/0/1", "10/1/1",  // bits 0, 1 before the row's bits 3, 4
                          "13/0/4",            // 4 bits would cross into the row's bits
                          "13/4/1",            // next bit after them
                          "14/No/2", "16/0/1", "16/1/2", "17/No/14",
                          "31/0/2"}));  // never back into a hole the placing has passed
    // The new rows follow the table's last row and pass the window's check.
    EXPECT_EQ(plan.rows.front().row, 3);
    apply_import(t, plan);
    EXPECT_EQ(t.grid.cell(11, knx::Dest), "1/0/9");
    EXPECT_EQ(t.grid.cell(11, knx::N), "11");
    EXPECT_EQ(t.check(','), std::nullopt);
}

TEST(ImportPlan, NewRowCarriesTheAddressNameTypeAndDirection) {
    KnxAccessTable t(13, knx_sizes(13, {}));
    ImportOptions options;
    options.direction = "read";
    const ImportPlan plan = plan_import(t, {entry("2/1", "DPST-9-1", "Tempera\nture\t")}, options);
    ASSERT_EQ(plan.rows.size(), 1u);
    const std::vector<std::string> expected{
        "1", "Y", "0.0.0", "2/1", "Read", "Low", "None",         "", "N", "N", "N", "N",
        "N", "",  "0",     "No",  "2",    "0",   "Tempera ture "};
    EXPECT_EQ(plan.rows[0].cells, expected);

    // DMX direction "OUT" has no choice: every row reads.
    KnxSizes dmx = knx_sizes(11, {});
    EXPECT_EQ(plan_import(KnxAccessTable(11, dmx), {entry("1/1/1", "DPT-1")}, {})
                  .rows[0]
                  .cells[knx::APCI],
              "Read");
}

TEST(ImportPlan, ReportsWhatItCannotImportOrHadToChange) {
    KnxAccessTable t(13, knx_sizes(13, {}));
    set_row(t, 1, "1/515", "Write", "0", "No", "1");  // 1/2/3 written two-level
    set_row(t, 2, "1/2/4", "Read", "1", "No", "1");
    const std::vector<GroupAddressEntry> chosen{
        entry("1/2/3", "DPST-1-1", "in table", 3),
        entry("1/2/4", "DPST-1-1", "other direction", 4),
        entry("1/2/5", "", "untyped", 5),
        entry("1/2/6", "DPST-24-1", "unknown", 6),
        entry("1/2/4", "DPST-5-1", "again", 7),
        entry("1/2/7", "DPST-5-1", std::string(62, 'y') + "\xC3\xA9\xC3\xA9\xC3\xA9", 8),
    };
    const ImportPlan plan = plan_import(t, chosen, {});
    std::vector<std::string> notes;
    for (const Message& m : plan.notes) notes.push_back(render(m));
    EXPECT_EQ(notes,
              (std::vector<std::string>{
                  "1/2/3 \"in table\": already in the table in row 1",
                  "1/2/5 \"untyped\": datapoint type unknown or missing; complete "
                  "Position, Bit Mode and Length in row 4",
                  "1/2/6 \"unknown\": datapoint type unknown or missing; complete "
                  "Position, Bit Mode and Length in row 5",
                  "1/2/4 \"again\": listed more than once; not imported again from line 7",
                  "1/2/7 \"" + chosen[5].name + "\": name cut to fit the Mnemonic column in row 6",
              }));
    ASSERT_EQ(plan.rows.size(), 4u);
    EXPECT_EQ(plan.skipped, 2);
    EXPECT_EQ(place(plan.rows[0]), "2/0/1");
    EXPECT_EQ(place(plan.rows[1]), "//");
    EXPECT_TRUE(plan.rows[1].needs_completion);
    // Cut between characters, never inside one.
    EXPECT_EQ(plan.rows[3].cells[knx::Mnemonic], std::string(62, 'y') + "\xC3\xA9\xC3\xA9");
}

TEST(ImportPlan, StopsAtTheEndOfTheTableAndOfTheMemoryArea) {
    // Variant 13 with a write area of 3 bytes: a 2-byte value fits once,
    // then only bits fit into the last byte.
    KnxSizes sizes = knx_sizes(13, [](std::string_view key) -> std::optional<std::string> {
        if (key == "EtherNetIP_NB_OUT") return "3";
        return std::nullopt;
    });
    KnxAccessTable t(13, sizes);
    ImportOptions options;
    options.start_position = 1;
    const ImportPlan plan = plan_import(
        t, {entry("1/1/1", "DPST-9-1"), entry("1/1/2", "DPST-9-1"), entry("1/1/3", "DPST-1-1")},
        options);
    ASSERT_EQ(plan.rows.size(), 1u + 0u + 0u);
    EXPECT_EQ(place(plan.rows[0]), "1/No/2");
    ASSERT_EQ(plan.notes.size(), 2u);
    EXPECT_EQ(render(plan.notes[0]),
              "1/1/2 \"n\": not imported, no room left in the exchange memory from the start "
              "position");

    // A full table takes nothing more.
    KnxAccessTable full(13, knx_sizes(13, {}));
    for (int r = 1; r <= knx::Rows; ++r) set_row(full, r, "5/5/5", "Read", "", "", "");
    const ImportPlan none = plan_import(full, {entry("1/1/1", "DPST-1-1")}, {});
    EXPECT_TRUE(none.rows.empty());
    ASSERT_EQ(none.notes.size(), 1u);
    EXPECT_EQ(render(none.notes[0]), "1/1/1 \"n\": not imported, the table is full");
}

TEST(ImportPlan, NeverOverwritesTypedRowsBelowTheEndOfTheTable) {
    KnxAccessTable t(13, knx_sizes(13, {}));
    set_row(t, 1, "1/1/1", "Write", "0", "No", "1");
    set_row(t, 3, "1/1/3", "Write", "1", "No", "1");
    EXPECT_EQ(last_used_row(t), 3);
    ASSERT_TRUE(import_blocked(t));
    EXPECT_EQ(render(*import_blocked(t)),
              "The table ends at row 2 (empty Source Add) above rows that hold data, which "
              "saving would leave out; fill or delete that row before importing");
    // Filled, the row joins the table; the new row follows the last one
    // and keeps clear of its byte.
    set_row(t, 2, "1/1/2", "Write", "2", "No", "1");
    EXPECT_FALSE(import_blocked(t));
    const ImportPlan plan = plan_import(t, {entry("1/1/4", "DPST-5-1")}, {});
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(plan.rows[0].row, 4);
    EXPECT_EQ(place(plan.rows[0]), "3/No/1");
}

// Start position 0 is the first byte of the memory, holes before the last
// row included; "after the last row" continues behind the last row's value.
TEST(ImportPlan, StartPositionZeroOrAfterTheLastRow) {
    KnxAccessTable t(13, knx_sizes(13, {}));
    set_row(t, 1, "9/0/1", "Write", "20", "No", "2");  // bytes 20, 21
    set_row(t, 2, "9/0/2", "Write", "4", "No", "1");   // byte 4: the last row
    set_row(t, 3, "9/0/3", "Write", "", "", "");       // no place: passed over
    const struct {
        const char* what;
        int start;
        bool after_last_row;
        std::vector<std::string> places;
    } cases[] = {
        {"start 0", 0, false, {"0/No/1", "1/0/1", "2/No/2"}},
        {"start 3", 3, false, {"3/No/1", "5/0/1", "6/No/2"}},
        {"after the last row", 0, true, {"5/No/1", "6/0/1", "7/No/2"}},
        {"after the last row, start ignored", 30, true, {"5/No/1", "6/0/1", "7/No/2"}},
    };
    const std::vector<GroupAddressEntry> chosen{
        entry("1/0/1", "DPST-5-1"), entry("1/0/2", "DPST-1-1"), entry("1/0/3", "DPST-9-1")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportOptions options;
        options.start_position = c.start;
        options.after_last_row = c.after_last_row;
        const ImportPlan plan = plan_import(t, chosen, options);
        std::vector<std::string> places;
        for (const auto& r : plan.rows) places.push_back(place(r));
        EXPECT_EQ(places, c.places);
    }
    // A bit value as the last row: the next value may share its byte.
    set_row(t, 3, "9/0/3", "Write", "8", "2", "1");
    ImportOptions after;
    after.after_last_row = true;
    const ImportPlan plan = plan_import(t, {entry("1/0/4", "DPST-1-1")}, after);
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(place(plan.rows[0]), "8/3/1");
    // An empty table: from the first byte.
    KnxAccessTable empty(13, knx_sizes(13, {}));
    const ImportPlan first = plan_import(empty, {entry("1/0/4", "DPST-5-1")}, after);
    ASSERT_EQ(first.rows.size(), 1u);
    EXPECT_EQ(place(first.rows[0]), "0/No/1");
}

TEST(ImportPlan, RangeSelectsAMainOrMiddleGroup) {
    const std::vector<GroupAddressEntry> all{entry("1/2/3", ""), entry("1/3/0", ""),
                                             entry("2/2/3", ""), entry("1/600", "")};
    auto count = [&](const char* range) {
        const auto in = addresses_in_range(all, range);
        return in ? int(in->size()) : -1;
    };
    EXPECT_EQ(count("1"), 3);
    EXPECT_EQ(count("1/2"), 2);  // 1/600 is 1/2/88
    EXPECT_EQ(count("2/2"), 1);
    EXPECT_EQ(count("3"), 0);
    EXPECT_EQ(count("32"), -1);
    EXPECT_EQ(count("1/8"), -1);
    EXPECT_EQ(count("a"), -1);
}

}  // namespace
}  // namespace vireon

#pragma once
// The plain table that every grid of the product edits: row 0 is the header
// row and column 0 the row-number column "N"; data cells are columns 1 to
// cols - 1 of rows 1 to rows - 1. The row count never changes.

#include <optional>
#include <string>
#include <vector>

#include "core/message.h"

namespace vireon {

class Grid {
  public:
    Grid(int rows, int cols) : rows_(rows), cols_(cols), cells_(std::size_t(rows) * cols) {}

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    const std::string& cell(int row, int col) const { return cells_[index(row, col)]; }
    std::string& cell(int row, int col) { return cells_[index(row, col)]; }
    void set(int row, int col, std::string text) { cell(row, col) = std::move(text); }

    // Columns whose cells are check boxes ("Y"/"N").
    void set_check_box_column(int col, bool on = true);
    bool is_check_box_column(int col) const;

    void clear_row(int row);
    void copy_row(int from, int to);

  private:
    std::size_t index(int row, int col) const;
    int rows_;
    int cols_;
    std::vector<std::string> cells_;
    std::vector<bool> check_box_;
};

// The one copy buffer of the program: the data cells of the last copied row.
using Row_Copy_Buffer = std::vector<std::string>;

void Insert_Row(int k, Grid& grid);
void Delete_Row(int k, Grid& grid);
void Copy_Row(const Grid& grid, int k, Row_Copy_Buffer& buffer);

// What pasting into row k needs before it can happen.
enum class PasteCheck {
    Ready,         // paste at once
    NotCopied,     // message 348
    BadCopy,       // message 347
    AskOverwrite,  // ask message 346, paste only on Yes
};
PasteCheck check_paste(const Grid& grid, int k, bool copied, const Row_Copy_Buffer& buffer);
// The message that belongs to a check result (none for Ready).
std::optional<Message> paste_message(PasteCheck check);
// Writes the buffer into row k (check-box columns included).
void apply_paste(Grid& grid, int k, const Row_Copy_Buffer& buffer);

}  // namespace vireon

#include "core/grid.h"

#include <stdexcept>

#include "core/numbers.h"

namespace vireon {

std::size_t Grid::index(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) {
        throw std::out_of_range("grid cell " + std::to_string(row) + "," + std::to_string(col));
    }
    return std::size_t(row) * std::size_t(cols_) + std::size_t(col);
}

void Grid::set_check_box_column(int col, bool on) {
    if (check_box_.size() < std::size_t(cols_)) check_box_.resize(std::size_t(cols_), false);
    check_box_.at(std::size_t(col)) = on;
}

bool Grid::is_check_box_column(int col) const {
    return std::size_t(col) < check_box_.size() && check_box_[std::size_t(col)];
}

void Grid::clear_row(int row) {
    for (int c = 1; c < cols_; ++c) cell(row, c).clear();
}

void Grid::copy_row(int from, int to) {
    for (int c = 1; c < cols_; ++c) cell(to, c) = cell(from, c);
}

void Insert_Row(int k, Grid& grid) {
    if (k < 1 || k >= grid.rows()) return;
    for (int r = grid.rows() - 2; r >= k; --r) grid.copy_row(r, r + 1);
    grid.clear_row(k);
}

void Delete_Row(int k, Grid& grid) {
    if (k < 1 || k >= grid.rows()) return;
    for (int r = k; r <= grid.rows() - 2; ++r) grid.copy_row(r + 1, r);
    grid.clear_row(grid.rows() - 1);
}

void Copy_Row(const Grid& grid, int k, Row_Copy_Buffer& buffer) {
    buffer.clear();
    for (int c = 1; c < grid.cols(); ++c) buffer.push_back(grid.cell(k, c));
}

PasteCheck check_paste(const Grid& grid, int k, bool copied, const Row_Copy_Buffer& buffer) {
    if (!copied) return PasteCheck::NotCopied;
    if (std::size_t(grid.cols()) != buffer.size() + 1) return PasteCheck::BadCopy;
    for (int c = 1; c < grid.cols(); ++c) {
        if (!grid.is_check_box_column(c) && !trim(grid.cell(k, c)).empty()) {
            return PasteCheck::AskOverwrite;
        }
    }
    return PasteCheck::Ready;
}

std::optional<Message> paste_message(PasteCheck check) {
    switch (check) {
        case PasteCheck::NotCopied:
            return Message(348);
        case PasteCheck::BadCopy:
            return Message(347);
        case PasteCheck::AskOverwrite:
            return Message(346, MessageKind::Confirmation);
        case PasteCheck::Ready:
            break;
    }
    return std::nullopt;
}

void apply_paste(Grid& grid, int k, const Row_Copy_Buffer& buffer) {
    for (int c = 1; c < grid.cols() && std::size_t(c - 1) < buffer.size(); ++c) {
        grid.cell(k, c) = buffer[std::size_t(c - 1)];
    }
}

}  // namespace vireon

#include "gui/table_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/finding_place.h"
#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

constexpr int kCellPadding = 6;
constexpr int kDiscardQuestion = 1250;

QPushButton* strip_button(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(96, 28);
    // Enter presses the button that has the focus, otherwise OK.
    b->setAutoDefault(true);
    return b;
}

}  // namespace

TableWindow::TableWindow(Session& session, const QString& object_name,
                         const TableWindowTexts& texts, QWidget* parent)
    : QDialog(parent), session_(session), texts_(texts) {
    setObjectName(object_name);
    apply_window_style(this);
    // Long tables want room: the window resizes and maximises, the grid grows.
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("P_Top"));
    auto* top_layout = new QVBoxLayout(top);
    top_layout->setContentsMargins(8, 4, 8, 4);
    top_layout->setSpacing(0);
    L_SW_Code = make_sw_code_label(top, session.info->sw_code);
    L_Title = new QLabel(top);
    L_Title->setObjectName(QStringLiteral("L_Title"));
    QFont bold = L_Title->font();
    bold.setBold(true);
    L_Title->setFont(bold);
    top_layout->addWidget(L_SW_Code);
    top_layout->addWidget(L_Title);

    tabs_ = new QTabWidget(this);
    tabs_->setTabBarAutoHide(true);
    tabs_->setDocumentMode(true);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("P_Bottom"));
    auto* bottom_layout = new QHBoxLayout(bottom);
    bottom_layout->setContentsMargins(8, 6, 8, 6);
    Btn_OK = strip_button(bottom, "Btn_OK");
    Btn_Cancel = strip_button(bottom, "Btn_Cancel");
    Btn_InsRow = strip_button(bottom, "Btn_InsRow");
    Btn_DelRow = strip_button(bottom, "Btn_DelRow");
    Btn_CopyRow = strip_button(bottom, "Btn_CopyRow");
    Btn_PasteRow = strip_button(bottom, "Btn_PasteRow");
    Btn_OK->setDefault(true);
    bottom_layout->addWidget(Btn_OK);
    bottom_layout->addWidget(Btn_Cancel);
    bottom_layout->addStretch(1);
    for (QPushButton* b : {Btn_InsRow, Btn_DelRow, Btn_CopyRow, Btn_PasteRow}) {
        bottom_layout->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(tabs_, 1);
    layout->addWidget(bottom);

    connect(Btn_OK, &QPushButton::clicked, this, &TableWindow::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TableWindow::Btn_CancelClick);
    connect(Btn_InsRow, &QPushButton::clicked, this, &TableWindow::Btn_InsRowClick);
    connect(Btn_DelRow, &QPushButton::clicked, this, &TableWindow::Btn_DelRowClick);
    connect(Btn_CopyRow, &QPushButton::clicked, this, &TableWindow::Btn_CopyRowClick);
    connect(Btn_PasteRow, &QPushButton::clicked, this, &TableWindow::Btn_PasteRowClick);
}

int TableWindow::add_page(const QString& grid_name, int tab_text) {
    const int index = page_count();
    Page page;
    page.tab_text = tab_text;
    page.view = new TableView(tabs_);
    page.view->setObjectName(grid_name);
    page.view->set_texts(&session_.texts);
    page.model = new TableModel(page.view);
    page.view->setModel(page.model);
    tabs_->addTab(page.view, QString());
    connect(page.view, &QAbstractItemView::clicked, this,
            [this, index](const QModelIndex& i) { row_number_clicked(index, i); });
    connect(page.model, &TableModel::check_box_changed, this,
            [this, index](int row, int col) { check_box_changed(index, row, col); });
    pages_.push_back(page);
    order_tabs();
    return index;
}

void TableWindow::order_tabs() {
    // Top to bottom, left to right: the tabs, the grid, then the strip.
    QWidget* previous = tabs_;
    for (const Page& page : pages_) {
        setTabOrder(previous, page.view);
        previous = page.view;
    }
    for (QPushButton* b : {Btn_OK, Btn_Cancel, Btn_InsRow, Btn_DelRow, Btn_CopyRow, Btn_PasteRow}) {
        setTabOrder(previous, b);
        previous = b;
    }
}

void TableWindow::fit_columns(Page& page, bool from_schema) {
    if (!page.schema || !page.grid) return;
    QHeaderView* header = page.view->horizontalHeader();
    for (int c = 0; c < page.schema->cols() && c < page.grid->cols(); ++c) {
        if (page.view->isColumnHidden(c)) continue;
        // The widths of the table are minimums: a caption (in the font in
        // use, after a language change too) and, in "N", four digits fit.
        int width = from_schema ? page.schema->column(c).width : header->sectionSize(c);
        width = std::max(width, header->sectionSizeHint(c));
        if (c == 0) {
            width =
                std::max(width, page.view->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
                                    2 * kCellPadding);
        }
        header->resizeSection(c, width);
    }
}

void TableWindow::set_page_table(int index, const TableSchema* schema, Grid* grid) {
    Page& page = pages_.at(std::size_t(index));
    page.schema = schema;
    page.grid = grid;
    page.model->set_table(schema, grid);
    apply_headers(page);
    if (!schema) return;
    QHeaderView* header = page.view->horizontalHeader();
    for (int c = 0; c < schema->cols(); ++c) {
        page.view->setColumnHidden(c, schema->column(c).hidden);
    }
    fit_columns(page, true);
    header->setStretchLastSection(true);
}

void TableWindow::release_tables() {
    for (Page& page : pages_) {
        page.schema = nullptr;
        page.grid = nullptr;
        page.model->set_table(nullptr, nullptr);
    }
}

void TableWindow::apply_headers(Page& page) {
    if (!page.schema || !page.grid) return;
    for (int c = 0; c < page.schema->cols() && c < page.grid->cols(); ++c) {
        const int text = page.schema->column(c).header_text;
        page.grid->set(0, c, text >= 0 ? session_.texts[text] : std::string());
    }
    page.model->headers_changed();
}

void TableWindow::Set_Lang() {
    const TextTable& t = session_.texts;
    auto text = [&t](int index) { return index >= 0 ? qs(t[index]) : QString(); };
    setWindowTitle(text(texts_.title));
    L_Title->setText(text(texts_.subtitle));
    Btn_OK->setText(text(texts_.ok));
    Btn_Cancel->setText(text(texts_.cancel));
    Btn_DelRow->setText(text(texts_.delete_row));
    Btn_InsRow->setText(text(texts_.insert_row));
    Btn_CopyRow->setText(text(texts_.copy_row));
    Btn_PasteRow->setText(text(texts_.paste_row));
    for (int i = 0; i < page_count(); ++i) {
        Page& page = pages_[std::size_t(i)];
        tabs_->setTabText(i, text(page.tab_text));
        apply_headers(page);
        fit_columns(page, true);
    }
}

int TableWindow::current_page() const {
    return tabs_->currentIndex();
}
void TableWindow::set_current_page(int page) {
    tabs_->setCurrentIndex(page);
}

TableWindow::Page& TableWindow::front() {
    return pages_.at(std::size_t(current_page()));
}
const TableWindow::Page& TableWindow::front() const {
    return pages_.at(std::size_t(current_page()));
}

int TableWindow::current_row() const {
    const QModelIndex i = front().view->currentIndex();
    return i.isValid() ? TableModel::grid_row(i.row()) : 1;
}

void TableWindow::set_current_row(int row) {
    const Page& page = front();
    const int col = page.view->currentIndex().isValid() ? page.view->currentIndex().column() : 1;
    page.view->setCurrentIndex(page.model->index(TableModel::model_row(row), col));
}

void TableWindow::row_number_clicked(int index, const QModelIndex& i) {
    if (i.column() != 0) return;
    const Page& page = pages_.at(std::size_t(index));
    const QModelIndex first = page.model->index(i.row(), 0);
    const QModelIndex last = page.model->index(i.row(), page.model->columnCount() - 1);
    page.view->selectionModel()->select(QItemSelection(first, last),
                                        QItemSelectionModel::ClearAndSelect);
}

void TableWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        for (Page& page : pages_) page.copied = false;
        set_current_page(0);
        FormShow();
        for (Page& page : pages_) {
            // What the user changes from here on can be undone and is asked
            // about before it is discarded.
            page.model->mark_loaded();
            fit_columns(page, false);
            if (page.model->rowCount() > 0) {
                page.view->setCurrentIndex(page.model->index(0, first_field(page)));
            }
            page.view->scrollToTop();
        }
        // Every showing starts in the first field of the first grid.
        if (!pages_.empty()) pages_.front().view->setFocus(Qt::OtherFocusReason);
        restore_place();
    }
    QDialog::showEvent(event);
}

void TableWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) remember_place();
    QDialog::hideEvent(event);
}

void WindowPlaceKeeper::restore(QWidget& window, Settings& settings) {
    const auto& places = settings.Window_Places;
    const auto it = places.find(window.objectName().toStdString());
    if (it != places.end()) {
        QSize size(it->second.width, it->second.height);
        // A size from a larger screen is cut to the screen in use.
        if (const QScreen* s =
                window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
            size = size.boundedTo(s->availableGeometry().size());
        }
        window.resize(size.expandedTo(window.minimumSizeHint()));
        window.setWindowState(it->second.maximised ? (window.windowState() | Qt::WindowMaximized)
                                                   : (window.windowState() & ~Qt::WindowMaximized));
    }
    shown_size_ = window.size();
    shown_maximised_ = window.isMaximized();
}

void WindowPlaceKeeper::remember(const QWidget& window, Settings& settings) const {
    const bool maximised = window.isMaximized();
    // A window the user left as it opened keeps what was remembered, or
    // its own size, which follows the product and the language.
    if (maximised == shown_maximised_ && (maximised || window.size() == shown_size_)) return;
    const QSize size = maximised ? window.normalGeometry().size() : window.size();
    if (size.width() <= 0 || size.height() <= 0) return;
    settings.Window_Places[window.objectName().toStdString()] =
        WindowPlace{size.width(), size.height(), maximised};
}

void TableWindow::restore_place() {
    place_.restore(*this, session_.settings);
}

void TableWindow::remember_place() {
    place_.remember(*this, session_.settings);
}

int TableWindow::first_field(const Page& page) const {
    for (int c = 1; c < page.model->columnCount(); ++c) {
        if (!page.view->isColumnHidden(c)) return c;
    }
    return 0;
}

void TableWindow::show_finding_place(const Message& finding) {
    if (pages_.empty()) return;
    const int index = std::clamp(finding_page(finding), 0, page_count() - 1);
    Page& page = pages_[std::size_t(index)];
    const FindingPlace place = finding_place(finding, page.schema);
    if (place.row < 1 || place.row >= page.model->rowCount() + 1) return;
    set_current_page(index);
    const int row = TableModel::model_row(place.row);
    const bool cell = place.column >= 0 && !page.view->isColumnHidden(place.column);
    const int col = cell ? place.column : first_field(page);
    const QModelIndex at = page.model->index(row, col);
    page.view->setCurrentIndex(at);
    if (cell) {
        page.view->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
    } else {
        const QModelIndex first = page.model->index(row, 0);
        const QModelIndex last = page.model->index(row, page.model->columnCount() - 1);
        page.view->selectionModel()->select(QItemSelection(first, last),
                                            QItemSelectionModel::ClearAndSelect);
    }
    page.view->scrollTo(at, QAbstractItemView::EnsureVisible);
    page.view->setFocus(Qt::OtherFocusReason);
}

bool TableWindow::confirm_rows_left_out() {
    for (const Page& page : pages_) {
        if (!page.schema || !page.grid) continue;
        const RowsLeftOut left_out = rows_left_out(*page.schema, *page.grid);
        if (!left_out.any()) continue;
        Message question = rows_left_out_question(*page.schema, left_out);
        if (page_count() > 1 && page.tab_text >= 0) {
            // Several grids: say which one.
            question.pieces.insert(question.pieces.begin(), std::string("["));
            question.pieces.insert(question.pieces.begin() + 1, page.tab_text);
            question.pieces.insert(question.pieces.begin() + 2, std::string("] "));
        }
        if (!show_message(this, question, session_.texts, true)) return false;
    }
    return true;
}

void TableWindow::Btn_OKClick() {
    for (Page& page : pages_) page.view->commit_edit();
    if (const std::optional<Message> fault = Controllo_dati()) {
        show_finding_place(*fault);
        show_message(this, *fault, session_.texts);
        return;
    }
    // Rows under the row that ends the table are not saved: the user says
    // whether that is what they want.
    if (!confirm_rows_left_out()) return;
    const WriteResult written = save();
    if (!written) {
        show_message(this, MessageKind::Error, qs(written.error));
        return;
    }
    accept();
}

bool TableWindow::changed() const {
    return std::any_of(pages_.begin(), pages_.end(),
                       [](const Page& page) { return page.model->changed(); });
}

void TableWindow::reject() {
    // Cancel, Escape and the close button: edits are never dropped in silence.
    for (Page& page : pages_) page.view->commit_edit();
    if (isVisible() && changed() &&
        !show_message(this, Message(kDiscardQuestion, MessageKind::Confirmation), session_.texts,
                      true)) {
        return;
    }
    QDialog::reject();
}

void TableWindow::Btn_InsRowClick() {
    Page& page = front();
    if (!page.grid) return;
    page.view->commit_edit();
    if (page.schema && insert_would_lose_row(*page.schema, *page.grid)) {
        show_message(this, insert_refused_message(*page.grid), session_.texts);
        return;
    }
    const int row = current_row();
    page.model->record(row, page.grid->rows() - 1, [&] { Insert_Row(row, *page.grid); });
}

void TableWindow::Btn_DelRowClick() {
    Page& page = front();
    if (!page.grid) return;
    page.view->commit_edit();
    const int row = current_row();
    Message question(texts_.delete_question, MessageKind::Confirmation);
    question.literal(std::to_string(row));
    if (!show_message(this, question, session_.texts, true)) return;
    page.model->record(row, page.grid->rows() - 1, [&] { Delete_Row(row, *page.grid); });
}

void TableWindow::Btn_CopyRowClick() {
    Page& page = front();
    if (!page.grid) return;
    page.view->commit_edit();
    Copy_Row(*page.grid, current_row(), session_.copy_buffer);
    for (Page& other : pages_) other.copied = false;
    page.copied = true;
}

void TableWindow::Btn_PasteRowClick() {
    Page& page = front();
    if (!page.grid) return;
    page.view->commit_edit();
    const int row = current_row();
    const PasteCheck check = check_paste(*page.grid, row, page.copied, session_.copy_buffer);
    if (const std::optional<Message> m = paste_message(check)) {
        const bool yes_no = check == PasteCheck::AskOverwrite;
        if (!show_message(this, *m, session_.texts, yes_no) || !yes_no) return;
    }
    page.model->record(row, row, [&] {
        apply_paste(*page.grid, row, session_.copy_buffer);
        // Hidden cells that are not stored belong to the row, not to its
        // data (where a DeviceNet slave was at loading, which its offsets
        // follow): the pasted row is a new one there.
        if (!page.schema) return;
        for (int c = 1; c < page.schema->cols() && c < page.grid->cols(); ++c) {
            const ColumnSchema& col = page.schema->column(c);
            if (col.row_bookkeeping()) page.grid->set(row, c, col.reset_value);
        }
    });
}

}  // namespace vireon::gui

#pragma once
// What every window shares: message boxes that tests can answer, the
// product's colours and fonts, the title strip with the product code, and
// the button pictures.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "core/message.h"

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace vireon {
class TextTable;
}

namespace vireon::gui {

inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Every message box goes through here. Tests install a handler that
// records the message and answers without showing anything.
struct ShownMessage {
    MessageKind kind;
    QString text;
    bool yes_no;
};
using MessageHandler = std::function<bool(const ShownMessage&)>;
void set_message_handler(MessageHandler handler);  // empty: real message boxes

// Shows `text`; returns true for OK/Yes.
bool show_message(QWidget* parent, MessageKind kind, const QString& text, bool yes_no = false);
bool show_message(QWidget* parent, const Message& m, const TextTable& texts, bool yes_no = false);

// A question with a way back: Yes, No or Cancel (Escape and the close button
// cancel too). It goes to the same handler, which answers true for Yes and
// false for No.
enum class QuestionAnswer { Yes, No, Cancel };
QuestionAnswer show_question(QWidget* parent, MessageKind kind, const QString& text);

// "The file NAME was written in the folder FOLDER." (information).
Message file_written_message(const std::filesystem::path& file);

// Every save dialog goes through here too. The handler gets the caption,
// the folder, the proposed file name and the filter, and returns the chosen
// path (empty: cancelled). Tests install one; empty: the real dialog.
struct SaveRequest {
    QString caption;
    QString folder;
    QString file_name;
    QString filter;
};
using SaveDialogHandler = std::function<QString(const SaveRequest&)>;
void set_save_dialog_handler(SaveDialogHandler handler);
QString ask_save_path(QWidget* parent, const SaveRequest& request);

const QColor kCream(248, 247, 237);
const QColor kGrey(110, 110, 110);
QString flat_button_style();
void apply_window_style(QWidget* w);

// The title strip of the windows: the product code in large grey letters.
QLabel* make_sw_code_label(QWidget* parent, std::string_view sw_code);

// The frame of the small dialogs: product code strip, bold heading, a
// caption label and OK / Cancel buttons at the bottom corners.
struct DialogFrame {
    QLabel* heading;
    QLabel* label;
    QPushButton* ok;
    QPushButton* cancel;
};
DialogFrame make_dialog_frame(QDialog* dialog, std::string_view sw_code, int width, int height);

// Tab goes through the window's controls in reading order: top to bottom,
// then left to right, as they lie now.
void set_visual_tab_order(QWidget* window);
// The first shown control in that order that takes input (an edit field, a
// list, a drop-down, a check box); none when there is none.
QWidget* first_input(QWidget* window);

// A label whose text is cut with "..." to fit its width; the whole text then
// shows as its tooltip.
void set_elided_text(QLabel* label, const QString& text);

// Small pictures drawn by the program itself.
enum class Picture { New, Open, Settings, Table, Update, Info, Options, Close, Scan, File };
QIcon picture(Picture p, int size = 20);
QPixmap maker_logo(int w, int h);
QPixmap partner_logo(int w, int h);
QString maker_web_address();

}  // namespace vireon::gui

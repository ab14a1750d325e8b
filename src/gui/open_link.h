#pragma once
// Opens a web address with the system's browser; when none can be started
// the user is told so, with the address to open by hand.

#include <QString>
#include <functional>

class QWidget;

namespace vireon {
class TextTable;
}

namespace vireon::gui {

// Returns whether the address was handed to a browser.
bool open_link(QWidget* parent, const QString& url, const TextTable& texts);

// Tests replace the system's opener; empty: the system's.
using UrlOpener = std::function<bool(const QString&)>;
void set_url_opener(UrlOpener opener);

}  // namespace vireon::gui

#include "gui/open_link.h"

#include "core/message.h"
#include "core/text_table.h"
#include "gui/ui_common.h"
#include "net/platform.h"

namespace vireon::gui {
namespace {
UrlOpener& opener() {
    static UrlOpener o;
    return o;
}
}  // namespace

void set_url_opener(UrlOpener o) { opener() = std::move(o); }

bool open_link(QWidget* parent, const QString& url, const TextTable& texts) {
    const bool opened = opener() ? opener()(url) : net::open_url(url.toStdString());
    if (!opened) {
        Message m(1748, MessageKind::Warning);
        m.literal(url.toStdString());
        show_message(parent, m, texts);
    }
    return opened;
}

}  // namespace vireon::gui

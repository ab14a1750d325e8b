#include "net/platform.h"

#include <QDesktopServices>
#include <QLocale>
#include <QSerialPortInfo>
#include <QUrl>
#include <algorithm>

namespace vireon::net {

char Get_Decimal_Separator() {
    const QString point = QLocale::system().decimalPoint();
    if (point == QStringLiteral(".")) return '.';
    return ',';
}

std::vector<std::string> Get_COM_Ports() {
    std::vector<std::string> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.push_back(info.portName().toStdString());
    }
    // Natural order, so that COM2 comes before COM10.
    std::sort(ports.begin(), ports.end(), [](const std::string& a, const std::string& b) {
        auto split = [](const std::string& s) {
            std::size_t p = s.find_last_not_of("0123456789") + 1;
            return std::pair{s.substr(0, p), p < s.size() ? std::stoul(s.substr(p, 9)) : 0UL};
        };
        return split(a) < split(b);
    });
    return ports;
}

bool open_url(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace vireon::net

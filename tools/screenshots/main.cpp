// Renders every window of shots.h offscreen, with a sample configuration, to
// PNG files in the folder given as the only argument.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/atomic_file.h"
#include "core/session.h"
#include "gui/boot_tcp.h"
#include "gui/main_window.h"
#include "gui/ui_common.h"
#include "scan_pages.h"
#include "shots.h"

namespace {

using namespace vireon;
namespace fs = std::filesystem;

void write_text(const fs::path& p, const std::string& text) {
    if (!write_file_atomic(p, text)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", p.string().c_str());
        std::exit(1);
    }
}

std::string knx_row(const char* source, const char* dest, const char* apci, const char* format,
                    const char* timer, const char* position, const char* length,
                    const char* mnemonic) {
    return std::string("<row Enable=\"Y\" Source_Address=\"") + source +
           "\" Destination_Address=\"" + dest + "\" APCI=\"" + apci +
           "\" Priority=\"Low\" Format=\"" + format +
           "\" MultiplicationFactor=\"\" Extended=\"N\" ReTest=\"N\" On_Command=\"N\" "
           "On_Change=\"Y\" On_Timer=\"" +
           timer + "\" Poll_Time=\"" + (timer[0] == 'Y' ? "60000" : "") + "\" Position=\"" +
           position + "\" Bit_Mode=\"No\" Length=\"" + length + "\" TimeOut=\"0\" Mnemonic=\"" +
           mnemonic + "\"/>";
}

// A configurator folder with a configuration "Boiler Room" as an installer
// would leave it: a few KNX rows and the firmware image in MASTER.
// The KNX table of a plant room with a few hundred bytes in use: room
// temperatures read from the bus, set points and commands sent to it, and one
// value placed twice by mistake, as the Memory Map window shows it.
std::string plant_knx_table() {
    std::string rows;
    auto add = [&](const std::string& dest, const char* apci, int position, int length,
                   const std::string& mnemonic) {
        const std::string pos = std::to_string(position), len = std::to_string(length);
        rows += knx_row("1.1.10", dest.c_str(), apci, "None", "N", pos.c_str(), len.c_str(),
                        mnemonic.c_str());
    };
    for (int room = 0; room < 48; ++room)
        add("4/1/" + std::to_string(room + 1), "Read", 2 * room, 2,
            "Room " + std::to_string(room + 1) + " temperature");
    add("4/2/1", "Read", 40, 2, "Outside temperature");  // lands on room 21
    for (int k = 0; k < 24; ++k)
        add("5/1/" + std::to_string(k + 1), "Read", 128 + 4 * k, 4,
            "Meter " + std::to_string(k + 1) + " energy");
    for (int room = 0; room < 48; ++room)
        add("4/3/" + std::to_string(room + 1), "Write", 500 + 2 * room, 2,
            "Room " + std::to_string(room + 1) + " set point");
    for (int k = 0; k < 32; ++k)
        add("6/0/" + std::to_string(k + 1), "Write", 700 + k, 1,
            "Valve " + std::to_string(k + 1) + " command");
    return "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>" + rows + "</KNX_in_Write></BACnet_to_KNX>";
}

fs::path sample_installation(int code, const std::string& page) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() /
                         ("vireon-shots-" + std::to_string(code) + "-" + std::to_string(rd()));
    const fs::path conf = dir / "PROJECTS" / "Boiler Room";
    fs::create_directories(conf / "bin");
    fs::create_directories(dir / "MASTER");
    const VariantInfo& v = variant(code);
    if (!v.firmware_image.empty()) write_text(dir / "MASTER" / std::string(v.firmware_image), "-");
    write_text(dir / "Vireon.xml",
               "<Conf_Settings><lastproj><projectname>Boiler Room</projectname></lastproj>"
               "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd></Conf_Settings>");
    write_text(conf / "KNX_SetAccess.xml",
               "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>" +
                   knx_row("1.1.10", "2/1/1", "Write", "None", "N", "0", "1", "Boiler on/off") +
                   knx_row("1.1.10", "2/1/2", "Write", "Float16 to Float32", "N", "2", "2",
                           "Flow temperature") +
                   knx_row("1.1.10", "2/1/3", "Read", "Swap16", "Y", "4", "2", "Set point") +
                   knx_row("1.1.11", "3/0/7", "Write", "None", "N", "6", "4", "Energy counter") +
                   "</KNX_in_Write></BACnet_to_KNX>");
    if (page == "plant") write_text(conf / "KNX_SetAccess.xml", plant_knx_table());
    return dir;
}

void prepare_page(QWidget* window, const std::string& page) {
    auto* boot = qobject_cast<gui::TFBootTCP*>(window);
    if (!boot || page != "options") return;
    boot->set_echo([](const std::string&) { return EchoResult{EchoReply::Replied, {}}; });
    boot->Btn_Ping->click();
    boot->Btn_Next->click();
}

bool render(const screenshots::Shot& shot, const QDir& out) {
    const fs::path dir = sample_installation(shot.variant, shot.page);
    bool ok = false;
    {
        Session session = Session::start(dir, shot.variant);
        gui::TFVireoneFirmWare main(session);
        QWidget* window = &main;
        // The scan window's pages need a line to scan: a window of its own
        // over the simulated gateway.
        const std::unique_ptr<QWidget> scan = screenshots::scan_window_at(session, shot.page);
        if (scan) {
            window = scan.get();
        } else if (std::string(shot.window) != main.objectName().toStdString()) {
            window = main.findChild<QWidget*>(QString::fromLatin1(shot.window));
        }
        if (!window) {
            std::fprintf(stderr, "%s: no window %s\n", shot.file, shot.window);
        } else {
            window->show();
            if (!scan) prepare_page(window, shot.page);
            QApplication::processEvents();
            const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB888);
            ok = image.save(out.filePath(QString::fromLatin1(shot.file)), "PNG", 9);
            if (!ok) std::fprintf(stderr, "%s: cannot be written\n", shot.file);
            window->hide();
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots <output folder>\n");
        return 2;
    }
    // A window that reports something while shown prints it instead.
    gui::set_message_handler([](const gui::ShownMessage& m) {
        std::fprintf(stderr, "message: %s\n", m.text.toLocal8Bit().constData());
        return true;
    });
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    int failed = 0;
    for (const screenshots::Shot& shot : screenshots::kShots) {
        if (render(shot, out)) {
            std::printf("%s\n", shot.file);
        } else {
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

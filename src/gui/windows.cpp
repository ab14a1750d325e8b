#include "gui/windows.h"

#include "gui/boot_tcp.h"
#include "gui/frame_tables.h"
#include "gui/knx_access.h"
#include "gui/main_window.h"
#include "gui/meter_bus.h"
#include "gui/par_gen.h"
#include "gui/profinet_xml.h"
#include "gui/scan_decode.h"
#include "gui/soft_options.h"

namespace vireon::gui {

void create_windows(TFVireoneFirmWare& main) {
    // Each window: create it with `main` as parent, join the language list
    // with main.register_language_window("TF...", ...) where it follows a
    // language change, and give its button an action with main.set_action.
    Session& session = main.session();

    auto* boot = new TFBootTCP(session, &main);
    main.register_language_window("TFBootTCP", [boot] { boot->Set_Lang(); });
    // "Update Device" compiles and writes the bank files first (main window),
    // then opens the update window.
    main.set_action("Btn_CreateBin", [&main] { open_update_window(main); });

    auto* options = new TFSoftOptions(session, [&main] { main.Change_Language(); }, &main);
    main.register_language_window("TFSoftOptions", [options] { options->Set_Lang(); });
    main.set_action("Btn_Opz", [&main, options] {
        if (options->exec() == QDialog::Accepted) main.options_accepted();
    });

    auto* par_gen = new TFParGen(session, &main);
    main.register_language_window("TFParGen", [par_gen] { par_gen->Set_Lang(); });
    main.set_action("Btn_Prm_Gen", [par_gen] { par_gen->exec(); });

    auto* knx_access = new TFKNXAccess(session, &main);
    main.register_language_window("TFKNXAccess", [knx_access] { knx_access->Set_Lang(); });
    main.set_action("Btn_KNX_Access", [knx_access] { knx_access->exec(); });

    auto* profinet_name = new TFProfinetFileName(session, &main);
    main.register_language_window("TFProfinetFileName",
                                  [profinet_name] { profinet_name->Set_Lang(); });
    main.set_action("Btn_PROFINET_XML", [&main, &session, profinet_name] {
        write_profinet_xml(&main, session, *profinet_name);
    });

    // "Receive Frames" and "Send Frames": the J1939 tables in variant 9, the
    // NMEA 2000 tables in variant 25.
    FrameTableWindow* receive = nullptr;
    FrameTableWindow* transmit = nullptr;
    if (session.code() == 9) {
        receive = new TFReceiveJ1939(session, &main);
        transmit = new TFTransmitJ1939(session, &main);
    } else if (session.code() == 25) {
        receive = new TFReceiveNMEA(session, &main);
        transmit = new TFTransmitNMEA(session, &main);
    }
    for (FrameTableWindow* w : {receive, transmit}) {
        if (!w) continue;
        main.register_language_window(w->objectName().toStdString(), [w] { w->Set_Lang(); });
    }
    if (receive) main.set_action("Btn_J1939_Rec_Frame", [receive] { receive->exec(); });
    if (transmit) main.set_action("Btn_J1939_Send_Frame", [transmit] { transmit->exec(); });

    auto* meter_bus = new TFMeter_Bus(session, &main);
    main.register_language_window("TFMeter_Bus", [meter_bus] { meter_bus->Set_Lang(); });
    main.set_action("Btn_MBus", [meter_bus] { meter_bus->exec(); });

    // "Scan & Decode" (M-Bus products only): the window and its engine thread
    // live from here to the end of the program.
    if (Is_MBus_Variant(session.code())) {
        auto* scan = new TFScanDecode(session, &main);
        main.register_language_window("TFScanDecode", [scan] { scan->Set_Lang(); });
        main.set_action("Btn_ScanDecode", [&session, scan] {
            scan->XML_Code_Dev = MBus_Dev_Code(session.code());
            scan->FileName_MBus = session.conf.files.FileName_M_Bus;
            scan->Form_Type = Is_MBus_Variant(session.code());
            scan->exec();
        });
    }
}

}  // namespace vireon::gui

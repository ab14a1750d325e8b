#include "gui/windows.h"

#include <QFileInfo>

#include "descriptors/eds.h"
#include "editors/config_check.h"
#include "gui/boot_tcp.h"
#include "gui/can_frames.h"
#include "gui/canopen_access.h"
#include "gui/devicenet.h"
#include "gui/dmx_defaults.h"
#include "gui/frame_tables.h"
#include "gui/knx_access.h"
#include "gui/main_window.h"
#include "gui/memory_map.h"
#include "gui/meter_bus.h"
#include "gui/modbus_access.h"
#include "gui/par_gen.h"
#include "gui/profinet_xml.h"
#include "gui/scan_decode.h"
#include "gui/soft_options.h"
#include "gui/ui_common.h"

namespace vireon::gui {

// "EDS File": asks for the file name in the configuration's folder (the
// configuration's name proposed) and writes the EDS there; the user is told
// which file was written where, a failure is shown, a cancelled dialog
// writes nothing.
void Build_EDS_File(TFVireoneFirmWare& main) {
    Session& session = main.session();
    QString chosen = ask_save_path(
        &main, {qs(session.texts[875]), QString::fromStdString(session.conf.Conf_Path.string()),
                qs(session.conf.Conf_Name) + QStringLiteral(".eds"),
                QStringLiteral("Electronic Data Sheet (*.eds)")});
    if (chosen.isEmpty()) return;
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".eds");
    const std::filesystem::path target = chosen.toStdString();
    // A folder the checks refuse gets no EDS, as it gets no image.
    const auto findings = check_configuration(session.code(), session.conf.Conf_Path);
    if (!findings.empty()) {
        show_message(&main, MessageKind::Error,
                     qs(session.texts[kEdsNotWritten] + findings_lines(findings, session.texts)));
        return;
    }
    const WriteResult written = write_eds_file(session.conf.Conf_Path, target, eds_local_now(),
                                               session.info->eds_product_number, session.texts);
    if (!written) {
        show_message(&main, MessageKind::Error, qs(written.error));
        return;
    }
    show_message(&main, file_written_message(target), session.texts);
}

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

    auto* options = new TFSoftOptions(
        session, [&main] { main.Change_Language(); }, &main);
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

    // The DeviceNet master's network and offsets, side by side in one step.
    if (session.code() == 7) {
        auto* net = new TFDNet(session, &main);
        main.register_language_window("TFDNet", [net] { net->Set_Lang(); });
        main.set_action("Btn_DNet_Net", [net] { net->exec(); });
        auto* offsets = new TFDefOffset(session, &main);
        main.register_language_window("TFDefOffset", [offsets] { offsets->Set_Lang(); });
        main.set_action("Btn_DNet_Offset", [offsets] { offsets->exec(); });
    }

    if (base_variant(session.code()) == 11) {
        auto* dmx = new TFDMXDefVal(session, &main);
        main.register_language_window("TFDMXDefVal", [dmx] { dmx->Set_Lang(); });
        main.set_action("Btn_DMX_Default", [dmx] { dmx->exec(); });
    }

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

    auto* set_access = new TFSetAccess(session, &main);
    main.register_language_window("TFSetAccess", [set_access] { set_access->Set_Lang(); });
    auto* tcp_access = new TFModbus_TCP_Master_Set_Access(session, &main);
    main.register_language_window("TFModbus_TCP_Master_Set_Access",
                                  [tcp_access] { tcp_access->Set_Lang(); });
    // "Set Access" opens the table of the product's Modbus link.
    main.set_action("Btn_ModM_SetAccess", [&session, set_access, tcp_access] {
        if (modbus_link(session.code()) == ModbusLink::Tcp) {
            tcp_access->exec();
        } else {
            set_access->exec();
        }
    });

    auto* receive_can = new TFReceiveCAN(session, &main);
    main.register_language_window("TFReceiveCAN", [receive_can] { receive_can->Set_Lang(); });
    main.set_action("Btn_CAN_Rec_Frame", [receive_can] { receive_can->exec(); });

    auto* transmit_can = new TFTransmitCAN(session, &main);
    main.register_language_window("TFTransmitCAN", [transmit_can] { transmit_can->Set_Lang(); });
    main.set_action("Btn_CAN_Send_Frame", [transmit_can] { transmit_can->exec(); });

    auto* sdo_server = new TFSet_SDO_Server_Access(session, &main);
    main.register_language_window("TFSet_SDO_Server_Access",
                                  [sdo_server] { sdo_server->Set_Lang(); });
    main.set_action("Btn_SDO_Server_CANopen", [sdo_server] { sdo_server->exec(); });

    auto* sdo_client = new TFSet_SDO_Client_Access(session, &main);
    main.register_language_window("TFSet_SDO_Client_Access",
                                  [sdo_client] { sdo_client->Set_Lang(); });
    main.set_action("Btn_SDO_Client_CANopen", [sdo_client] { sdo_client->exec(); });

    auto* pdo = new TFSet_PDO_Access(session, &main);
    main.register_language_window("TFSet_PDO_Access", [pdo] { pdo->Set_Lang(); });
    main.set_action("Btn_PDO_CANopen", [pdo] { pdo->exec(); });

    main.set_action("Btn_CANopen_EDS", [&main] { Build_EDS_File(main); });

    add_memory_map(main);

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

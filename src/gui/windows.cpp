#include "gui/windows.h"

#include <QFileDialog>

#include "descriptors/eds.h"
#include "gui/boot_tcp.h"
#include "gui/can_frames.h"
#include "gui/canopen_access.h"
#include "gui/knx_access.h"
#include "gui/main_window.h"
#include "gui/par_gen.h"
#include "gui/ui_common.h"

namespace vireon::gui {

// "EDS File": asks for the file name in the configuration's folder and writes
// the EDS there; a failure is shown, a cancelled dialog writes nothing.
void Build_EDS_File(TFVireoneFirmWare& main) {
    Session& session = main.session();
    QFileDialog dialog(&main);
    dialog.setObjectName(QStringLiteral("SaveEDS"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Electronic Data Sheet (*.eds)"));
    dialog.setDefaultSuffix(QStringLiteral("eds"));
    dialog.setDirectory(QString::fromStdString(session.conf.Conf_Path.string()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::filesystem::path target = dialog.selectedFiles().front().toStdString();
    const WriteResult written = write_eds_file(session.conf.Conf_Path, target, eds_local_now(),
                                               session.info->eds_product_number);
    if (!written) show_message(&main, MessageKind::Error, qs(written.error));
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

    auto* par_gen = new TFParGen(session, &main);
    main.register_language_window("TFParGen", [par_gen] { par_gen->Set_Lang(); });
    main.set_action("Btn_Prm_Gen", [par_gen] { par_gen->exec(); });

    auto* knx_access = new TFKNXAccess(session, &main);
    main.register_language_window("TFKNXAccess", [knx_access] { knx_access->Set_Lang(); });
    main.set_action("Btn_KNX_Access", [knx_access] { knx_access->exec(); });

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
}

}  // namespace vireon::gui

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>

#include "cli/cli.h"
#include "cli/export_options.h"
#include "cli/hex_input.h"
#include "cli/mbus_json.h"
#include "core/numbers.h"
#include "core/text_table.h"
#include "mbus/wireless_scan_plan.h"
#include "net/scan_worker.h"
#include "update/ip_address.h"

namespace vireon::cli {
namespace {

constexpr int kMaxSeconds = 24 * 3600;

std::atomic<bool> interrupted{false};
extern "C" void on_wscan_interrupt(int) {
    interrupted = true;
}

struct WscanOptions {
    WirelessScanSettings settings;
    std::optional<RadioModule> module;
    int seconds = 0;
    std::map<std::uint32_t, AesKey> keys;  // by application-layer identification number
};

std::string read_options(Args& args, WscanOptions& o) {
    std::string error;
    const auto gateway = args.take_option("gateway", error);
    if (!error.empty()) return error;
    if (!gateway) return "--gateway IP is required";
    if (!parse_ipv4(*gateway)) return "--gateway needs a dotted IPv4 address: " + *gateway;
    o.settings.IP_Address = *gateway;
    if (const auto module = args.take_option("module", error)) {
        if (*module == "telit")
            o.module = RadioModule::rmTelit;
        else if (*module == "radiocrafts")
            o.module = RadioModule::rmRadioCrafts;
        else
            return "--module is telit or radiocrafts";
    }
    const auto mode = args.take_option("mode", error);
    if (!error.empty()) return error;
    if (!mode) return "--mode S|T|N1|N2|C is required";
    static const std::map<std::string, WirelessMode> kModes = {{"S", WirelessMode::S},
                                                               {"T", WirelessMode::T},
                                                               {"N1", WirelessMode::N1},
                                                               {"N2", WirelessMode::N2},
                                                               {"C", WirelessMode::C}};
    const auto m = kModes.find(*mode);
    if (m == kModes.end()) return "--mode is S, T, N1, N2 or C";
    o.settings.wMBusMode = m->second;
    const auto channel = args.take_option("channel", error);
    if (!error.empty()) return error;
    if (channel) {
        const auto n = parse_int(*channel);
        if (!n || *n < 0 || *n > 8) return "--channel is a position from 0 to 8";
        o.settings.wMBusRadioChannel = int(*n);
    }
    const auto seconds = args.take_option("seconds", error);
    if (!error.empty()) return error;
    if (!seconds) return "--seconds N is required";
    const auto s = parse_int(*seconds);
    if (!s || *s < 1 || *s > kMaxSeconds)
        return "--seconds is from 1 to " + std::to_string(kMaxSeconds);
    o.seconds = int(*s);
    for (;;) {
        const auto key = args.take_option("key", error);
        if (!error.empty()) return error;
        if (!key) break;
        // Messages never repeat the key text: it may be most of a key.
        const auto eq = key->find('=');
        if (eq != 8) return "--key is ADDRESS=KEY: 8 hexadecimal digits, '=', 32 digits";
        std::vector<std::uint8_t> address;
        if (!parse_hex_words({key->substr(0, 8)}, address) || address.size() != 4)
            return "--key is ADDRESS=KEY: 8 hexadecimal digits, '=', 32 digits";
        std::uint8_t raw[16];
        if (!parse_key_text(std::string_view(*key).substr(9), raw))
            return "--key is ADDRESS=KEY: 8 hexadecimal digits, '=', 32 digits";
        AesKey k;
        std::copy(std::begin(raw), std::end(raw), k.begin());
        const std::uint32_t id = std::uint32_t(address[0]) << 24 | std::uint32_t(address[1]) << 16 |
                                 std::uint32_t(address[2]) << 8 | address[3];
        o.keys[id] = k;
    }
    o.settings.Remote = args.take_flag("remote");
    if (!args.words.empty()) return "unexpected argument " + args.words.front();
    return {};
}

}  // namespace

int cmd_wscan(Args& args, std::ostream& out, std::ostream& err) {
    WscanOptions o;
    ExportRequest request;
    std::string export_problem = take_export_options(args, request);
    if (const std::string problem =
            export_problem.empty() ? read_options(args, o) : std::move(export_problem);
        !problem.empty()) {
        err << "vireon-cli wscan: " << problem << "\n";
        return kExitUsage;
    }
    int argc = 1;
    char name[] = "vireon-cli";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const TextTable texts;
    net::ScanWorker worker;
    TMBusScanDecode& engine = worker.engine();
    worker.set_run_event(true);

    // Keys wait until their meter is heard and the engine listens; each is
    // registered once per scan (see KeyRegistrations).
    KeyRegistrations keys(o.keys);
    auto enter_keys = [&] {
        const KeyRegistrations::Outcome step = keys.step(engine);
        if (step.refused) {
            err << "vireon-cli wscan: the key of meter " << *step.refused << " was refused\n";
        }
        for (const std::uint32_t number : step.failed) {
            err << "vireon-cli wscan: the module did not take the key of meter " << number
                << "; its telegrams stay encrypted\n";
        }
    };
    if (!worker.start_wireless_scan(o.settings, &app, [&](std::size_t) { enter_keys(); })) {
        err << "vireon-cli wscan: " << texts[1226] << "\n";
        return kExitFailed;
    }
    interrupted = false;
    const auto previous_int = std::signal(SIGINT, on_wscan_interrupt);
    const auto previous_term = std::signal(SIGTERM, on_wscan_interrupt);
    bool stopping = false;
    bool aborted = false;
    // --seconds is the whole time the module listens (see ListeningClock).
    ListeningClock listening(qint64(o.seconds) * 1000);
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        listening.advance(clock.elapsed(), engine.Wireless_Listening());
        enter_keys();
        if (!stopping && interrupted) {
            stopping = aborted = true;
            engine.Abort_Scan();
        }
        if (!stopping && listening.expired()) {
            stopping = true;
            engine.Stop_Scan();
        }
        if (!engine.InScan()) app.quit();
    });
    poll.start(50);
    app.exec();
    QCoreApplication::sendPostedEvents();
    worker.set_run_event(false);
    std::signal(SIGINT, previous_int);
    std::signal(SIGTERM, previous_term);

    if (engine.Result() == 2) {
        const bool module_silent = engine.Wireless_Failed_Step() >= WirelessState::WaitModule;
        err << "vireon-cli wscan: " << texts[1229] << "\n"
            << texts[1528] << o.settings.IP_Address << texts[module_silent ? 1530 : 1592] << "\n";
        return kExitFailed;
    }
    const RadioModule module = engine.Radio_Module();
    {
        std::lock_guard lock(engine.Wireless_Meters().mutex());
        Object top(out);
        top.text("module", module == RadioModule::rmTelit ? "telit" : "radiocrafts");
        top.flag("complete", !aborted);
        std::ostream& list = top.key("meters");
        list << '[';
        const auto& meters = engine.Wireless_Meters().meters();
        for (std::size_t i = 0; i < meters.size(); ++i) {
            if (i) list << ", ";
            const TSlave_wMBus& m = meters[i];
            Object mo(list);
            mo.number("c", m.Message_Type);
            put_wireless_identity(mo.key("lla"), m.lla);
            put_wireless_identity(mo.key("ala"), m.ala);
            mo.number("rssi", m.RSSI);
            mo.flag("encrypted", m.Cripted);
            mo.flag("key", m.Enable_Key);  // whether a key was entered; never the key
            put_records(mo.key("records"), m.List_Var, true);
            mo.flag("authentication_failed", m.Authentication_Failed);
            mo.number("authentication_failures", m.Authentication_Failures);
        }
        list << ']';
    }
    out << "\n";
    if (o.module && *o.module != module) {
        err << "vireon-cli wscan: the gateway carries a "
            << (module == RadioModule::rmTelit ? "Telit" : "Radiocrafts") << " module\n";
        return kExitFailed;
    }
    if (aborted) return kExitFailed;
    if (request.file) {
        std::vector<TSlave_wMBus> meters;
        {
            std::lock_guard lock(engine.Wireless_Meters().mutex());
            meters = engine.Wireless_Meters().meters();
        }
        return export_outcome(
            export_wireless(*request.file, meters, request.bcd_to_int, request.mode), request,
            "wscan", err);
    }
    return kExitOk;
}

}  // namespace vireon::cli

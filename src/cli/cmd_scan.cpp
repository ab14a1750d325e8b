#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <ostream>

#include "cli/cli.h"
#include "cli/export_options.h"
#include "cli/mbus_json.h"
#include "core/numbers.h"
#include "core/text_table.h"
#include "mbus/cut_after.h"
#include "mbus/scan_progress.h"
#include "net/scan_worker.h"
#include "update/ip_address.h"

namespace vireon::cli {
namespace {

constexpr std::uint32_t kBaudRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
// M_Bus.xml keeps at most this many telegrams per meter.
constexpr int kMaxCutAfter = kMaxMeterFrames;

std::atomic<bool> interrupted{false};
extern "C" void on_interrupt(int) {
    interrupted = true;
}

int usage(std::ostream& err, const std::string& problem) {
    err << "vireon-cli scan: " << problem << "\n";
    return kExitUsage;
}

// Takes the scan options out of `args`; an empty result means `args` held
// no fault.
std::string read_settings(Args& args, WiredScanSettings& s) {
    std::string error;
    const auto gateway = args.take_option("gateway", error);
    if (!error.empty()) return error;
    if (!gateway) return "--gateway IP is required";
    if (!parse_ipv4(*gateway)) return "--gateway needs a dotted IPv4 address: " + *gateway;
    s.IP_Address = *gateway;
    if (args.take_flag("secondary")) s.ScanType = TScanType::saSecondaryAddress;
    if (const auto baud = args.take_option("baud", error)) {
        const auto n = parse_int(*baud);
        if (!n ||
            std::find(std::begin(kBaudRates), std::end(kBaudRates), *n) == std::end(kBaudRates))
            return "--baud is one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400";
        s.Baudrate = std::uint32_t(*n);
    }
    if (const auto parity = args.take_option("parity", error)) {
        if (*parity == "none")
            s.Parity = LineParity::None;
        else if (*parity == "even")
            s.Parity = LineParity::Even;
        else if (*parity == "odd")
            s.Parity = LineParity::Odd;
        else
            return "--parity is none, even or odd";
    }
    if (const auto cut = args.take_option("cut-after", error)) {
        const auto n = parse_int(*cut);
        if (!n || *n < 1 || *n > kMaxCutAfter)
            return "--cut-after needs a number of telegrams from 1 to " +
                   std::to_string(kMaxCutAfter) + " (a meter of the network reads at most " +
                   std::to_string(kMaxCutAfter) + ")";
        s.Cut_After = int(*n);
    }
    if (const auto c = args.take_option("fixed-c", error)) {
        if (*c != "5x" && *c != "7x") return "--fixed-c is 5x or 7x";
        s.Fix_C_Field = true;
        s.Fix_C_Field_Value = *c == "5x" ? FixedC::C5x : FixedC::C7x;
    }
    if (const auto range = args.take_option("addresses", error)) {
        // "FIRST-LAST" or one address.
        const std::string& r = *range;
        const auto dash = r.find('-');
        const auto first = parse_int(r.substr(0, dash));
        const auto last = dash == std::string::npos ? first : parse_int(r.substr(dash + 1));
        if (!first || !last || *first < kFirstPrimaryAddress || *last > kLastPrimaryAddress ||
            *first > *last)
            return "--addresses needs FIRST-LAST within 0-250, FIRST not above LAST: " + r;
        s.First_Address = int(*first);
        s.Last_Address = int(*last);
    }
    if (!error.empty()) return error;
    s.SND_NKE = args.take_flag("snd-nke");
    s.App_Reset = args.take_flag("app-reset");
    s.Remote = args.take_flag("remote");
    if (!args.words.empty()) return "unexpected argument " + args.words.front();
    return {};
}

// The address lines, and a progress line under them: redrawn in place on a
// terminal, one plain line per step otherwise (a log keeps every step).
class ProgressPrinter {
  public:
    ProgressPrinter(std::ostream& err, const TextTable& texts, const WiredScanSettings& s,
                    bool terminal)
        : err_(err), texts_(texts), terminal_(terminal) {
        meter_.begin(s.ScanType, s.First_Address, s.Last_Address);
    }

    void take(const ScanReport& r) {
        meter_.take(r);
        const bool secondary = r.scan == TScanType::saSecondaryAddress;
        std::string line;
        switch (r.kind) {
            case ReportKind::Start:
                line = secondary ? texts_[1227] : "Start Scan By Primary Address";
                break;
            case ReportKind::Address:
                if (secondary) {
                    char id[9];
                    std::snprintf(id, sizeof id, "%08X", unsigned(r.value));
                    line = std::string("ID = ") + id;
                } else {
                    line = "ID = " + std::to_string(r.value) + (r.found ? "" : "\t[NOT FOUND]");
                }
                break;
            case ReportKind::End:
                line = secondary ? texts_[1228] : "Finish Scan By Primary Address";
                break;
            case ReportKind::Select:
                break;
        }
        if (!line.empty()) {
            clear();
            err_ << line << "\n";
        }
        // A terminal redraws at every step; a log gets a line per address.
        if (r.kind != ReportKind::End && (terminal_ || r.kind == ReportKind::Address)) {
            const std::string progress = progress_message(meter_.view(r.tick)).render(texts_);
            if (terminal_) {
                err_ << "\r" << progress << "\x1b[K";
                shown_ = true;
            } else {
                err_ << progress << "\n";
            }
        }
        err_.flush();
    }
    // Takes the progress line off the terminal.
    void clear() {
        if (shown_) err_ << "\r\x1b[K";
        shown_ = false;
    }

  private:
    std::ostream& err_;
    const TextTable& texts_;
    bool terminal_;
    bool shown_ = false;
    ScanProgressMeter meter_;
};

}  // namespace

int cmd_scan(Args& args, std::ostream& out, std::ostream& err) {
    WiredScanSettings settings;
    ExportRequest request;
    if (std::string problem = take_export_options(args, request); !problem.empty())
        return usage(err, problem);
    if (const std::string problem = read_settings(args, settings); !problem.empty())
        return usage(err, problem);

    int argc = 1;
    char name[] = "vireon-cli";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const TextTable texts;
    net::ScanWorker worker;
    worker.set_run_event(true);
    const bool terminal = &err == &std::cerr && isatty(STDERR_FILENO);
    ProgressPrinter printer(err, texts, settings, terminal);
    if (!worker.start_scan(settings, &app, [&](const ScanReport& r) { printer.take(r); })) {
        err << "vireon-cli scan: " << texts[1226] << "\n";
        return kExitFailed;
    }
    // Ctrl-C aborts: the scan still leaves the gateway's analyzer mode.
    interrupted = false;
    const auto previous_int = std::signal(SIGINT, on_interrupt);
    const auto previous_term = std::signal(SIGTERM, on_interrupt);
    bool aborted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (interrupted && !aborted) {
            aborted = true;
            worker.engine().Abort_Scan();
        }
        if (!worker.engine().InScan()) app.quit();
    });
    poll.start(50);
    app.exec();
    QCoreApplication::sendPostedEvents();  // the last progress reports
    worker.set_run_event(false);
    std::signal(SIGINT, previous_int);
    std::signal(SIGTERM, previous_term);
    printer.clear();

    if (worker.engine().Result() == 2) {
        err << "vireon-cli scan: " << texts[1229] << "\n"
            << texts[1528] << settings.IP_Address << texts[1529] << "\n";
        return kExitFailed;
    }
    const ScanOutcome outcome =
        judge_scan(settings, worker.engine().End(), worker.engine().Failed_Meters(),
                   worker.engine().Slave_List(), {});
    for (const Message& m : outcome_messages(outcome, settings.ScanType))
        err << m.render(texts) << "\n";
    {
        Object o(out);
        o.text("scan",
               settings.ScanType == TScanType::saSecondaryAddress ? "secondary" : "primary");
        // Complete only when every address was covered and every meter read
        // whole; "outcome" says which of the other endings it was.
        o.flag("complete", outcome_word(outcome) == "complete");
        o.text("outcome", outcome_word(outcome));
        std::ostream& failed = o.key("failed_meters");
        failed << '[';
        for (std::size_t i = 0; i < outcome.failed_meters.size(); ++i) {
            if (i) failed << ", ";
            if (settings.ScanType == TScanType::saSecondaryAddress) {
                char id[11];
                std::snprintf(id, sizeof id, "\"%08X\"", unsigned(outcome.failed_meters[i]));
                failed << id;
            } else {
                failed << outcome.failed_meters[i];
            }
        }
        failed << ']';
        o.flag("suggest_longer_timeouts", outcome.suggest_longer_timeouts);
        std::ostream& list = o.key("meters");
        list << '[';
        const auto& meters = worker.engine().Slave_List();
        for (std::size_t i = 0; i < meters.size(); ++i) {
            if (i) list << ", ";
            put_meter(list, meters[i]);
        }
        list << ']';
    }
    out << "\n";
    if (aborted) {
        err << "vireon-cli scan: aborted\n";
        return kExitFailed;
    }
    if (request.file) {
        std::vector<WiredExportMeter> meters;
        for (const TSlave_MBus& m : worker.engine().Slave_List()) meters.push_back({m, true});
        WiredExportOptions options;
        options.scan = settings.ScanType;
        options.snd_nke = settings.SND_NKE;
        options.app_reset = settings.App_Reset;
        options.cut_after = settings.Cut_After;
        options.bcd_to_int = request.bcd_to_int;
        return export_outcome(export_wired(*request.file, meters, options, request.mode), request,
                              "scan", err);
    }
    return kExitOk;
}

}  // namespace vireon::cli

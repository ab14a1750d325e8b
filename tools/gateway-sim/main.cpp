// gateway-sim: a simulated gateway on one IPv4 address (loopback unless told
// otherwise), for tests and demonstrations without the hardware.

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "analyzer_service.h"
#include "core/atomic_file.h"
#include "gateway.h"
#include "radio_service.h"
#include "update/ip_address.h"

namespace {
std::atomic<bool> stop_requested{false};
extern "C" void request_stop(int) {
    stop_requested = true;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const vireon::sim::ParsedOptions parsed =
        vireon::sim::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(vireon::sim::usage_text(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "gateway-sim: %s\n%s", parsed.error.c_str(),
                     vireon::sim::usage_text());
        return 2;
    }
    const vireon::sim::SimOptions& o = *parsed.options;
    vireon::sim::Gateway gateway(o);
    std::string error;
    if (!o.mbus_line.empty()) {
        std::string text;
        if (!vireon::read_file(o.mbus_line, text)) {
            std::fprintf(stderr, "gateway-sim: cannot read %s\n", o.mbus_line.c_str());
            return 2;
        }
        auto line = vireon::sim::parse_mbus_line(text);
        if (!line.error.empty()) {
            std::fprintf(stderr, "gateway-sim: %s: %s\n", o.mbus_line.c_str(), line.error.c_str());
            return 2;
        }
        gateway.add_application_service(std::make_unique<vireon::sim::AnalyzerService>(
            gateway, std::move(line.meters), o.verbose));
    }
    if (!gateway.start(error)) {
        std::fprintf(stderr, "gateway-sim: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<vireon::sim::RadioService> radio;
    if (!o.wireless_meters.empty()) {
        std::string text;
        if (!vireon::read_file(o.wireless_meters, text)) {
            std::fprintf(stderr, "gateway-sim: cannot read %s\n", o.wireless_meters.c_str());
            return 2;
        }
        auto parsed = vireon::sim::parse_wireless_meters(text);
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "gateway-sim: %s: %s\n", o.wireless_meters.c_str(),
                         parsed.error.c_str());
            return 2;
        }
        radio = std::make_unique<vireon::sim::RadioService>(
            o.radio_module == "radiocrafts" ? vireon::sim::SimModule::Radiocrafts
                                            : vireon::sim::SimModule::Telit,
            std::move(parsed.meters), o.air_interval_ms, o.verbose);
        if (!radio->start(o.address, o.radio_port, error)) {
            std::fprintf(stderr, "gateway-sim: %s\n", error.c_str());
            return 2;
        }
    }

    int exit_code = 0;
    auto finish = [&] {
        if (!gateway.write_dump(error)) {
            std::fprintf(stderr, "gateway-sim: %s\n", error.c_str());
            exit_code = 1;
        }
        QCoreApplication::exit(exit_code);
    };
    gateway.on_application_started = [&] {
        if (!gateway.write_dump(error)) std::fprintf(stderr, "gateway-sim: %s\n", error.c_str());
        if (o.exit_after_update) QTimer::singleShot(0, &app, finish);
    };
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (stop_requested) finish();
    });
    poll.start(50);
    if (o.lifetime_seconds > 0) QTimer::singleShot(o.lifetime_seconds * 1000, &app, finish);

    std::printf(
        "gateway-sim: ready on %s, boot loader on ports %u and %u, application on port %u\n",
        vireon::format_ipv4(o.address).c_str(), o.boot_port, o.boot_port_sec, o.application_port);
    std::fflush(stdout);
    return app.exec();
}

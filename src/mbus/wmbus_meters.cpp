#include "mbus/wmbus_meters.h"

#include <algorithm>

namespace vireon {

std::optional<DatagramOutcome> process_datagram(std::span<const std::uint8_t> datagram,
                                                RadioModule module,
                                                std::vector<TSlave_wMBus>& meters,
                                                std::chrono::system_clock::time_point now,
                                                const DecodeOptions& options) {
    const auto telegram = split_datagram(datagram, module);
    if (!telegram) return std::nullopt;
    const auto identity = identify_frame(telegram->frame);
    if (!identity) return std::nullopt;

    DatagramOutcome outcome;
    const auto found = std::find_if(meters.begin(), meters.end(), [&](const TSlave_wMBus& m) {
        return m.ala.same_meter(identity->ala);
    });
    const AesKey* key = nullptr;
    if (found == meters.end()) {
        TSlave_wMBus meter;
        meter.Message_Type = identity->c;
        meter.lla = identity->lla;
        meter.ala = identity->ala;
        meter.RSSI = telegram->rssi;
        meters.push_back(std::move(meter));
        outcome.position = meters.size() - 1;
        outcome.added = true;
    } else {
        outcome.position = static_cast<std::size_t>(found - meters.begin());
        if (found->Enable_Key) key = &found->Key;
    }

    ProcessedTelegram processed = process_frame(telegram->frame, key, options);
    TSlave_wMBus& meter = meters[outcome.position];
    if (processed.dropped) {
        outcome.dropped = true;
        if (processed.authentication_failed) {
            outcome.authentication_failed = true;
            ++meter.Authentication_Failures;
            meter.Authentication_Failed = true;
        }
        return outcome;
    }
    meter.Authentication_Failed = false;
    meter.DateTime = now;
    meter.RSSI = telegram->rssi;
    meter.Cripted = processed.encrypted;
    meter.List_Var = std::move(processed.records);
    return outcome;
}

WirelessMeterStatus wireless_meter_status(const TSlave_wMBus& meter) {
    if (meter.Authentication_Failed) return WirelessMeterStatus::AuthenticationFailed;
    return meter.Cripted ? WirelessMeterStatus::Encrypted : WirelessMeterStatus::Readable;
}

}  // namespace vireon

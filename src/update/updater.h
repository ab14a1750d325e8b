#pragma once
// The updater's work: every operation of the parameter file performed
// against the device over the boot-loader protocol (boot_protocol.h). The
// datagram transport is injected, so the same code runs over a UDP socket in
// the updater program and over an in-memory device in tests.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "update/boot_protocol.h"
#include "update/update_outcome.h"
#include "update/update_plan.h"

namespace vireon::boot {

struct Endpoint {
    std::uint32_t address = 0;  // IPv4, host order
    std::uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

struct Datagram {
    Endpoint from;
    Bytes bytes;
};

class DatagramLink {
  public:
    virtual ~DatagramLink() = default;
    // False with `error` set when the datagram could not be sent at all.
    virtual bool send(const Endpoint& to, std::span<const std::uint8_t> bytes,
                      std::string& error) = 0;
    // The next datagram received within `timeout`, from anyone.
    virtual std::optional<Datagram> receive(std::chrono::milliseconds timeout) = 0;
};

// What the updater's window is told while the work goes on. Called on the
// thread that runs the update.
class UpdateObserver {
  public:
    virtual ~UpdateObserver() = default;
    virtual void operation_started(const PlannedOperation&) {}
    // `done` of `total` bytes of the current step ("Writing", "Reading back").
    virtual void progress(const PlannedOperation&, const std::string& /*step*/,
                          std::size_t /*done*/, std::size_t /*total*/) {}
    virtual void operation_finished(const PlannedOperation&, bool /*ok*/) {}
};

struct UpdaterTiming {
    std::chrono::milliseconds attempt_timeout{300};
    int attempts = 8;              // per request before the device counts as silent
    int hello_attempts = 4;        // per boot port when a device is first addressed
    int boot_start_attempts = 20;  // Hello attempts while a boot loader starts up
    std::size_t chunk = 512;       // data bytes per Write or Read
    // The first sequence number; random unless given (tests give it).
    std::optional<std::uint16_t> first_sequence = std::nullopt;
    // At most this many waiting datagrams are discarded before a request,
    // so that a flood cannot hold the updater in the discarding.
    int discard_limit = 4096;
};

struct UpdateResult {
    bool ok = false;
    std::string message;                             // the final result for the user
    UpdateFailure failure = UpdateFailure::Unknown;  // why it failed
};

UpdateResult run_update(const UpdatePlan& plan, DatagramLink& link, UpdateObserver& observer,
                        const std::atomic<bool>* cancel = nullptr,
                        const UpdaterTiming& timing = {});

}  // namespace vireon::boot

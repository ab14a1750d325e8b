#include "update/updater.h"

#include <algorithm>
#include <array>
#include <random>

#include "update/ip_address.h"
#include "update/update_params.h"

namespace vireon::boot {
namespace {

// A failed step: its kind, and the message that says what went wrong.
struct Failure {
    UpdateFailure kind;
    std::string message;
};

class Session {
  public:
    Session(DatagramLink& link, const UpdaterTiming& timing, const std::atomic<bool>* cancel)
        : link_(link), timing_(timing), cancel_(cancel) {
        // A fresh number each run: a reply queued or forged for an earlier
        // run, or guessed from one, does not match.
        sequence_ = timing.first_sequence ? std::uint16_t(*timing.first_sequence - 1)
                                          : static_cast<std::uint16_t>(std::random_device{}());
    }

    // Sends `req` to `to` until a matching reply arrives; nullopt when the
    // device stays silent for `attempts` attempts. A send error is a Failure.
    std::optional<Frame> exchange(const Endpoint& to, Command c, Bytes payload, int attempts) {
        const Frame req = request(c, ++sequence_, std::move(payload));
        const Bytes bytes = encode(req);
        // What waits already was sent before this request existed: it cannot
        // be its answer. Repeats of this request keep what came in between,
        // since a late reply to an earlier attempt is a valid answer.
        discard_queued();
        for (int attempt = 0; attempt < attempts; ++attempt) {
            check_cancel();
            std::string error;
            if (!link_.send(to, bytes, error)) {
                throw Failure{UpdateFailure::CannotSend,
                              "cannot send to " + describe(to) + ": " + error};
            }
            const auto deadline = std::chrono::steady_clock::now() + timing_.attempt_timeout;
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                const std::optional<Datagram> d = link_.receive(left);
                if (!d) break;
                // Only the device we talk to, and only the answer to this request.
                if (!(d->from == to)) continue;
                const std::optional<Frame> f = decode(d->bytes);
                if (!f || !f->is_reply() || f->sequence != req.sequence || f->base_command() != c) {
                    continue;
                }
                return f;
            }
        }
        return std::nullopt;
    }

    // Like exchange, but silence and any status but Ok are failures.
    Frame call(const Endpoint& to, Command c, Bytes payload, const std::string& what) {
        const std::optional<Frame> f = exchange(to, c, std::move(payload), timing_.attempts);
        if (!f) {
            throw Failure{UpdateFailure::NoAnswer,
                          "the device " + describe(to) + " stopped answering while " + what};
        }
        if (f->status != BootStatus::Ok) {
            throw Failure{UpdateFailure::Refused,
                          "the device refused " + what + ": " + status_text(f->status)};
        }
        return *f;
    }

    void discard_queued() {
        for (int i = 0; i < timing_.discard_limit; ++i) {
            if (!link_.receive(std::chrono::milliseconds(0))) return;
        }
    }

    void check_cancel() const {
        if (cancel_ && cancel_->load())
            throw Failure{UpdateFailure::Stopped, "the update was stopped"};
    }

    static std::string describe(const Endpoint& e) {
        return format_ipv4(e.address) + " port " + std::to_string(e.port);
    }

    const UpdaterTiming& timing() const { return timing_; }

    // The boot port that answered last: the next operation on the same
    // device asks it first.
    std::optional<Endpoint> last_boot_loader;

  private:
    DatagramLink& link_;
    const UpdaterTiming& timing_;
    const std::atomic<bool>* cancel_;
    std::uint16_t sequence_ = 0;
};

class OperationRun {
  public:
    OperationRun(Session& s, const UpdatePlan& plan, const PlannedOperation& op,
                 UpdateObserver& observer)
        : s_(s), plan_(plan), op_(op), observer_(observer) {}

    void run() {
        if (op_.go_to_app_before) leave_boot_loader_if_running();
        if (op_.go_to_boot_before) enter_boot_loader();
        find_boot_loader();
        if (op_.unlock) unlock();
        if (op_.erase) {
            Bytes p;
            put_u32(p, op_.start);
            put_u32(p, static_cast<std::uint32_t>(op_.image.size()));
            put_u8(p, op_.memory_type);
            s_.call(boot_, Command::Erase, std::move(p), "erasing " + range_text());
        }
        write_image();
        if (op_.read_back) read_back();
        verify_written();
        if (op_.write_css) write_checksum();
        if (op_.write_internal_data) write_internal_data();
        if (op_.go_to_app_after) {
            s_.call(boot_, Command::RunApplication, {}, "returning to its application");
        }
    }

  private:
    void leave_boot_loader_if_running() {
        // Only a running boot loader can be told to leave; a device already
        // in its application does not answer on the boot ports.
        const Endpoint primary{op_.device, op_.port};
        if (auto f = s_.exchange(primary, Command::Hello, {}, s_.timing().hello_attempts);
            f && f->status == BootStatus::Ok) {
            s_.call(primary, Command::RunApplication, {}, "returning to its application");
        }
    }

    void enter_boot_loader() {
        const Endpoint app{op_.device, plan_.application_port};
        s_.call(app, Command::EnterBoot, {}, "starting its boot loader");
    }

    void find_boot_loader() {
        const int attempts =
            op_.go_to_boot_before ? s_.timing().boot_start_attempts : s_.timing().hello_attempts;
        std::array<std::uint16_t, 2> ports{op_.port, op_.port_sec};
        if (s_.last_boot_loader && s_.last_boot_loader->address == op_.device &&
            s_.last_boot_loader->port == op_.port_sec) {
            std::swap(ports[0], ports[1]);
        }
        for (std::uint16_t port : ports) {
            const Endpoint e{op_.device, port};
            const std::optional<Frame> f = s_.exchange(e, Command::Hello, {}, attempts);
            if (!f) continue;
            Reader r(f->payload);
            const auto mode = r.u8();
            r.u8();
            const auto max_data = r.u16();
            const auto size = r.u32();
            if (f->status != BootStatus::Ok || !size) {
                throw Failure{UpdateFailure::Protocol,
                              "the device " + Session::describe(e) + " gave an unusable answer"};
            }
            if (*mode != static_cast<std::uint8_t>(Mode::BootLoader)) {
                throw Failure{UpdateFailure::NotInBootLoader,
                              "the device " + Session::describe(e) + " is not in its boot loader"};
            }
            boot_ = e;
            s_.last_boot_loader = e;
            chunk_ = std::clamp<std::size_t>(std::min<std::size_t>(*max_data, s_.timing().chunk), 1,
                                             kMaxData);
            if (std::uint64_t(op_.start) + op_.image.size() > *size) {
                throw Failure{UpdateFailure::ImageTooLarge,
                              range_text() + " does not fit in the device memory (" +
                                  std::to_string(*size) + " bytes)"};
            }
            return;
        }
        throw Failure{UpdateFailure::NoAnswer,
                      "the device " + format_ipv4(op_.device) + " does not answer on boot port " +
                          std::to_string(op_.port) + " or " + std::to_string(op_.port_sec)};
    }

    void unlock() {
        for (std::uint16_t word : plan_.protections) {
            Bytes p;
            put_u32(p, plan_.address_protection);
            put_u16(p, word);
            const std::optional<Frame> f =
                s_.exchange(boot_, Command::Unlock, std::move(p), s_.timing().attempts);
            if (!f) {
                throw Failure{UpdateFailure::NoAnswer,
                              "the device " + Session::describe(boot_) + " stopped answering"};
            }
            if (f->status == BootStatus::Ok) return;
            if (f->status != BootStatus::WrongProtection) {
                throw Failure{UpdateFailure::Refused,
                              "the device refused to unlock: " + status_text(f->status)};
            }
        }
        std::string words;
        for (std::uint16_t w : plan_.protections)
            words += (words.empty() ? "" : ", ") + hex_text(w);
        throw Failure{UpdateFailure::OtherProduct,
                      "the device refused the protection word " + words +
                          ": it is not the product this update is made for"};
    }

    void write_image() {
        const std::size_t total = op_.image.size();
        for (std::size_t done = 0; done < total;) {
            const std::size_t n = std::min(chunk_, total - done);
            Bytes p;
            put_u32(p, op_.start + static_cast<std::uint32_t>(done));
            put_u8(p, op_.memory_type);
            put_u8(p, op_.bank_type);
            p.insert(p.end(), op_.image.begin() + std::ptrdiff_t(done),
                     op_.image.begin() + std::ptrdiff_t(done + n));
            s_.call(boot_, Command::Write, std::move(p),
                    "writing at " + hex_text(op_.start + std::uint32_t(done)));
            done += n;
            observer_.progress(op_, "Writing", done, total);
        }
    }

    void read_back() {
        const std::size_t total = op_.image.size();
        for (std::size_t done = 0; done < total;) {
            const std::size_t n = std::min(chunk_, total - done);
            const std::uint32_t at = op_.start + static_cast<std::uint32_t>(done);
            Bytes p;
            put_u32(p, at);
            put_u16(p, static_cast<std::uint16_t>(n));
            const Frame f =
                s_.call(boot_, Command::Read, std::move(p), "reading at " + hex_text(at));
            if (f.payload.size() != n) {
                throw Failure{UpdateFailure::Protocol,
                              "the device answered the read at " + hex_text(at) + " with " +
                                  std::to_string(f.payload.size()) + " bytes instead of " +
                                  std::to_string(n)};
            }
            const auto written = op_.image.begin() + std::ptrdiff_t(done);
            const auto [mine, theirs] =
                std::mismatch(written, written + std::ptrdiff_t(n), f.payload.begin());
            if (mine != written + std::ptrdiff_t(n)) {
                const auto offset = static_cast<std::uint32_t>(mine - op_.image.begin());
                throw Failure{UpdateFailure::MemoryDiffers,
                              "read-back differs from " + op_.file.filename().string() +
                                  " at device address " + hex_text(op_.start + offset) +
                                  ": written " + hex_text(*mine, 2) + ", read " +
                                  hex_text(*theirs, 2)};
            }
            done += n;
            observer_.progress(op_, "Reading back", done, total);
        }
    }

    // The device's CRC-32 over the whole written range must be the image's:
    // only then is the image there whole, whatever the write replies said.
    void verify_written() {
        Bytes p;
        put_u32(p, op_.start);
        put_u32(p, static_cast<std::uint32_t>(op_.image.size()));
        const Frame f = s_.call(boot_, Command::Checksum, std::move(p), "checking " + range_text());
        Reader r(f.payload);
        const auto held = r.u32();
        if (!held || r.left() != 0) {
            throw Failure{UpdateFailure::Protocol, "the device " + Session::describe(boot_) +
                                                       " gave an unusable checksum answer"};
        }
        const std::uint32_t expected = crc32(op_.image);
        if (*held != expected) {
            throw Failure{UpdateFailure::MemoryDiffers,
                          "the device memory does not hold " + op_.file.filename().string() +
                              " after writing: its checksum differs (CRC-32 " + hex_text(*held) +
                              " in the device, " + hex_text(expected) + " in the file)"};
        }
    }

    void write_checksum() {
        Bytes p;
        put_u32(p, op_.css_address);
        put_u8(p, op_.css_command);
        put_u32(p, op_.start);
        put_u32(p, static_cast<std::uint32_t>(op_.image.size()));
        put_u32(p, crc32(op_.image));
        const std::optional<Frame> f =
            s_.exchange(boot_, Command::WriteChecksum, std::move(p), s_.timing().attempts);
        if (!f) {
            throw Failure{UpdateFailure::NoAnswer,
                          "the device stopped answering while writing the checksum"};
        }
        if (f->status == BootStatus::ChecksumMismatch) {
            throw Failure{UpdateFailure::MemoryDiffers, "the device memory does not hold " +
                                                            op_.file.filename().string() +
                                                            " after writing: its checksum differs"};
        }
        if (f->status != BootStatus::Ok) {
            throw Failure{UpdateFailure::Refused,
                          "the device refused the checksum: " + status_text(f->status)};
        }
    }

    void write_internal_data() {
        Bytes p;
        put_u32(p, op_.wid_address);
        put_u8(p, op_.wid_command);
        p.insert(p.end(), op_.wid_data.begin(), op_.wid_data.end());
        s_.call(boot_, Command::WriteInternalData, std::move(p),
                "writing its internal data at " + hex_text(op_.wid_address));
    }

    std::string range_text() const {
        return op_.file.filename().string() + " at " + hex_text(op_.start);
    }

    Session& s_;
    const UpdatePlan& plan_;
    const PlannedOperation& op_;
    UpdateObserver& observer_;
    Endpoint boot_;
    std::size_t chunk_ = 512;
};

}  // namespace

UpdateResult run_update(const UpdatePlan& plan, DatagramLink& link, UpdateObserver& observer,
                        const std::atomic<bool>* cancel, const UpdaterTiming& timing) {
    if (plan.operations.empty()) {
        return {true, "Nothing to do: the parameter file lists no operation."};
    }
    Session session(link, timing, cancel);
    for (const PlannedOperation& op : plan.operations) {
        observer.operation_started(op);
        try {
            OperationRun(session, plan, op, observer).run();
        } catch (const Failure& f) {
            observer.operation_finished(op, false);
            return {false,
                    "Update failed. Operation " + std::to_string(op.number) + " (" +
                        op.description() + "): " + f.message + ".",
                    f.kind};
        }
        observer.operation_finished(op, true);
    }
    return {true, "Update completed: " + std::to_string(plan.operations.size()) +
                      (plan.operations.size() == 1 ? " operation" : " operations") + " done."};
}

}  // namespace vireon::boot

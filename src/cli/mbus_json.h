#pragma once
// The JSON form of decoded M-Bus meters and records, shared by the commands
// that print them (decode, scan).

#include <ostream>
#include <string_view>
#include <vector>

#include "mbus/mbus_types.h"
#include "mbus/wmbus_telegram.h"

namespace vireon::cli {

// A JSON string with its escapes.
void put_string(std::ostream& out, std::string_view s);

// Writes "key": with the separator of the key before it.
class Object {
  public:
    explicit Object(std::ostream& out) : out_(out) { out_ << '{'; }
    ~Object() { out_ << '}'; }
    std::ostream& key(std::string_view name) {
        if (!first_) out_ << ", ";
        first_ = false;
        put_string(out_, name);
        return out_ << ": ";
    }
    void text(std::string_view name, std::string_view value) { put_string(key(name), value); }
    template <typename Number>
    void number(std::string_view name, Number value) {
        key(name) << +value;
    }
    void flag(std::string_view name, bool value) { key(name) << (value ? "true" : "false"); }

  private:
    std::ostream& out_;
    bool first_ = true;
};

void put_header(std::ostream& out, const TSlave_MBus& s);
// `wireless` adds "real": false for the idle fillers kept in wireless telegrams.
void put_record(std::ostream& out, const TVariable_MBus& r, bool wireless = false);
// A JSON array of records.
void put_records(std::ostream& out, const std::vector<TVariable_MBus>& records,
                 bool wireless = false);
// {"manufacturer", "manufacturer_code", "address": 8 hexadecimal digits, "version",
// "device_type"}
void put_wireless_identity(std::ostream& out, const WirelessIdentity& id);
// {"header": ..., "application_error": {"code", "text"} (only when the meter
// answered with one), "records": [...]}
void put_meter(std::ostream& out, const TSlave_MBus& meter);

}  // namespace vireon::cli

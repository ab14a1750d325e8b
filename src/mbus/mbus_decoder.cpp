#include "mbus/mbus_decoder.h"

#include <array>
#include <new>
#include <type_traits>

#include "mbus/mbus_tables.h"

namespace vireon {
namespace {

// Reads forward through the record area and refuses to step past its end.
class Cursor {
  public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ >= bytes_.size(); }
    std::size_t pos() const { return pos_; }

    bool take(std::uint8_t& byte) {
        if (pos_ >= bytes_.size()) return false;
        byte = bytes_[pos_++];
        return true;
    }
    bool take(std::size_t count, std::span<const std::uint8_t>& out) {
        if (count > bytes_.size() - pos_) return false;
        out = bytes_.subspan(pos_, count);
        pos_ += count;
        return true;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

enum class Read : std::uint8_t { Ok, Truncated, TooManyExtensions };

// Reads extension bytes after `last` while it has its extension bit: at most
// `max`; one more extension bit means the record cannot be followed.
template <std::size_t N>
Read read_extensions(Cursor& in, std::uint8_t last, std::array<std::uint8_t, N>& out,
                     std::uint8_t& count) {
    while (last & 0x80) {
        if (count == N) return Read::TooManyExtensions;
        if (!in.take(last)) return Read::Truncated;
        out[count++] = last;
    }
    return Read::Ok;
}

// Reads DIFEs, VIF, plain-text unit, VIFEs, LVAR and data after the DIF.
// The data field code comes from the caller's register: reading it back from
// the record just written would stall on the byte-wise writes.
Read read_record(Cursor& in, RawRecord& raw, std::uint8_t data_field) {
    if (const Read r = read_extensions(in, raw.dif, raw.dife, raw.n_dife); r != Read::Ok) return r;
    if (!in.take(raw.vif)) return Read::Truncated;
    if ((raw.vif & 0x7F) == 0x7C) {
        std::uint8_t length;
        if (!in.take(length) || !in.take(length, raw.unit_text)) return Read::Truncated;
    }
    if (const Read r = read_extensions(in, raw.vif, raw.vife, raw.n_vife); r != Read::Ok) return r;
    const DataFieldRow& field = data_field_row(data_field);
    std::size_t length = field.length;
    if (field.kind == DataFieldKind::Variable) {
        std::uint8_t lvar;
        if (!in.take(lvar)) return Read::Truncated;
        raw.lvar = lvar;
        length = lvar_info(lvar).length;
    }
    return in.take(length, raw.data) ? Read::Ok : Read::Truncated;
}

// One step of the record loop.
enum class Step : std::uint8_t { Keep, Filler, Skip, Stop };

// Reads the next record. On Stop, `result` tells why and where.
Step next_record(Cursor& in, RawRecord& raw, RecordsResult& result) {
    const std::size_t start = in.pos();
    in.take(raw.dif);
    if (raw.dif == 0x0F || raw.dif == 0x1F) {
        result = {raw.dif == 0x0F, DecodeEnd::EndMark, start};
        return Step::Stop;
    }
    if (raw.dif == 0x2F) return Step::Filler;
    const std::uint8_t data_field = raw.dif & 0x0F;
    if (data_field == 0x08 || (data_field == 0x0F && raw.dif <= 0x7F)) {
        result = {true, DecodeEnd::StopRecord, start};
        return Step::Stop;
    }
    switch (read_record(in, raw, data_field)) {
        case Read::Ok:
            break;
        case Read::Truncated:
            result = {true, DecodeEnd::Truncated, start};
            return Step::Stop;
        case Read::TooManyExtensions:
            result = {true, DecodeEnd::TooManyExtensions, start};
            return Step::Stop;
    }
    if (data_field == 0x0F) return Step::Skip;  // special function with DIFEs
    if ((raw.vif & 0x7F) == 0x7E) {
        result = {true, DecodeEnd::StopRecord, start};
        return Step::Stop;
    }
    return Step::Keep;
}

// The records of one area, split but not yet interpreted. Most telegrams fit
// the fixed part, so splitting allocates nothing; a slot is constructed only
// when a record needs it.
class RawRecords {
  public:
    RawRecords() = default;
    RawRecords(const RawRecords&) = delete;
    RawRecords& operator=(const RawRecords&) = delete;

    RawRecord& next() {
        if (count_ < kFixed) return *::new (&fixed_[count_++]) RawRecord;
        ++count_;
        return more_.emplace_back();
    }
    void drop_last() {
        if (count_ > kFixed) more_.pop_back();
        --count_;
    }
    std::size_t size() const { return count_; }
    const RawRecord& operator[](std::size_t i) const {
        return i < kFixed ? *std::launder(reinterpret_cast<const RawRecord*>(&fixed_[i]))
                          : more_[i - kFixed];
    }

  private:
    static_assert(std::is_trivially_destructible_v<RawRecord>);
    static constexpr std::size_t kFixed = 32;
    struct alignas(RawRecord) Slot {
        unsigned char bytes[sizeof(RawRecord)];
    };
    Slot fixed_[kFixed];
    std::vector<RawRecord> more_;
    std::size_t count_ = 0;
};

}  // namespace

RecordsResult decode_records(std::span<const std::uint8_t> area, std::vector<TVariable_MBus>& list,
                             const DecodeOptions& options) {
    // Splitting first lets the list grow once instead of moving its records
    // at every doubling.
    Cursor in(area);
    RawRecords raws;
    RecordsResult result{true, DecodeEnd::AreaEnd, area.size()};
    while (!in.at_end()) {
        RawRecord& raw = raws.next();
        const Step step = next_record(in, raw, result);
        if (step == Step::Stop || step == Step::Skip || (step == Step::Filler && !options.wireless))
            raws.drop_last();
        if (step == Step::Stop) break;
        if (step == Step::Keep && raw.lvar >= 251) {
            result = {true, DecodeEnd::ReservedLength, in.pos()};
            break;
        }
    }
    list.reserve(list.size() + raws.size());
    for (std::size_t i = 0; i < raws.size(); ++i) {
        const RawRecord& raw = raws[i];
        if (raw.dif == 0x2F)
            list.push_back(idle_filler_record());
        else
            interpret_record(raw, options, list.emplace_back());
    }
    return result;
}

std::string_view decode_end_text(DecodeEnd end) {
    switch (end) {
        case DecodeEnd::AreaEnd:
        case DecodeEnd::EndMark:
            return {};
        case DecodeEnd::StopRecord:
            return "a record that ends the data records";
        case DecodeEnd::Truncated:
            return "a record runs past the end of the telegram";
        case DecodeEnd::TooManyExtensions:
            return "a record has more than 10 DIFEs or VIFEs";
        case DecodeEnd::ReservedLength:
            return "a variable-length record has a reserved length";
    }
    return {};
}

}  // namespace vireon

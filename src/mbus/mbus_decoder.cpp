#include "mbus/mbus_decoder.h"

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

// Reads DIFEs, VIF, plain-text unit, VIFEs, LVAR and data after the DIF.
// False when any of them lies beyond the area.
bool read_record(Cursor& in, RawRecord& raw) {
    std::uint8_t last = raw.dif;
    while ((last & 0x80) && raw.n_dife < kMaxDife) {
        if (!in.take(last)) return false;
        raw.dife[raw.n_dife++] = last;
    }
    if (!in.take(raw.vif)) return false;
    if ((raw.vif & 0x7F) == 0x7C) {
        std::uint8_t length;
        if (!in.take(length) || !in.take(length, raw.unit_text)) return false;
    }
    last = raw.vif;
    while ((last & 0x80) && raw.n_vife < kMaxVife) {
        if (!in.take(last)) return false;
        raw.vife[raw.n_vife++] = last;
    }
    const DataFieldRow& field = data_field_row(raw.dif & 0x0F);
    std::size_t length = field.length;
    if (field.kind == DataFieldKind::Variable) {
        std::uint8_t lvar;
        if (!in.take(lvar)) return false;
        raw.lvar = lvar;
        const LvarRange& range = lvar_range(lvar);
        length = range.kind == LvarKind::Reserved ? 0 : lvar - range.base;
    }
    return in.take(length, raw.data);
}

// One step of the record loop.
enum class Step : std::uint8_t { Keep, Filler, Skip, Stop };

// Reads the next record. On Stop, `result` tells why and where.
Step next_record(Cursor& in, RawRecord& raw, RecordsResult& result) {
    const std::size_t start = in.pos();
    raw = RawRecord{};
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
    if (!read_record(in, raw)) {
        result = {true, DecodeEnd::Truncated, start};
        return Step::Stop;
    }
    if (data_field == 0x0F) return Step::Skip;  // special function with DIFEs
    if ((raw.vif & 0x7F) == 0x7E) {
        result = {true, DecodeEnd::StopRecord, start};
        return Step::Stop;
    }
    return Step::Keep;
}

// Walks the record area and calls on_keep(step, raw) for every record kept.
template <typename OnKeep>
RecordsResult walk_records(std::span<const std::uint8_t> area, bool wireless, OnKeep on_keep) {
    Cursor in(area);
    RawRecord raw;
    RecordsResult result{true, DecodeEnd::AreaEnd, area.size()};
    while (!in.at_end()) {
        const Step step = next_record(in, raw, result);
        if (step == Step::Stop) return result;
        if (step == Step::Skip || (step == Step::Filler && !wireless)) continue;
        on_keep(step, raw);
        if (raw.lvar >= 251) return {true, DecodeEnd::ReservedLength, in.pos()};
    }
    return result;
}

}  // namespace

RecordsResult decode_records(std::span<const std::uint8_t> area, std::vector<TVariable_MBus>& list,
                             const DecodeOptions& options) {
    // Counting first lets the list grow once instead of moving its records
    // at every doubling.
    std::size_t count = 0;
    walk_records(area, options.wireless, [&](Step, const RawRecord&) { ++count; });
    list.reserve(list.size() + count);
    return walk_records(area, options.wireless, [&](Step step, const RawRecord& raw) {
        if (step == Step::Filler)
            list.push_back(idle_filler_record());
        else
            interpret_record(raw, options, list.emplace_back());
    });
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
        case DecodeEnd::ReservedLength:
            return "a variable-length record has a reserved length";
    }
    return {};
}

}  // namespace vireon

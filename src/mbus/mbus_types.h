#pragma once
// What the decoder produces: one meter (`TSlave_MBus`) with the decoded data
// records of its telegrams (`TVariable_MBus`). Texts are UTF-8; characters
// that come from a telegram are taken as Latin-1.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vireon {

// A text of a decoded record: either one of the decoder's fixed texts (no
// copy, no allocation) or a text built for this record. Reads like a
// std::string_view and converts to std::string where one is needed.
class MbusText {
  public:
    MbusText() = default;

    // Points at a text that outlives every record (the decoder's tables).
    void set_fixed(std::string_view fixed) {
        fixed_ = fixed;
        built_.clear();
        is_built_ = false;
    }
    // Starts a built text with `start`; append to the returned string.
    std::string& build(std::string_view start) {
        built_.clear();
        built_.append(start);
        is_built_ = true;
        return built_;
    }

    std::string_view view() const { return is_built_ ? std::string_view(built_) : fixed_; }
    operator std::string_view() const { return view(); }          // NOLINT: reads like a string
    operator std::string() const { return std::string(view()); }  // NOLINT
    std::string str() const { return std::string(view()); }

    const char* data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return view().empty(); }

    friend bool operator==(const MbusText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const MbusText& a, const MbusText& b) { return a.view() == b.view(); }
    friend std::string operator+(std::string a, const MbusText& b) { return a.append(b.view()); }
    friend std::string operator+(const MbusText& a, std::string_view b) {
        return std::string(a.view()).append(b);
    }
    friend std::ostream& operator<<(std::ostream& out, const MbusText& t) {
        return out << t.view();
    }

  private:
    std::string_view fixed_;
    std::string built_;
    bool is_built_ = false;
};

// One decoded data record.
struct TVariable_MBus {
    // Provided so that a value-initialised record (a list's emplace_back())
    // only runs the member initialisers below instead of zero-filling the
    // whole record first.
    TVariable_MBus() noexcept {}  // NOLINT(modernize-use-equals-default)

    std::uint8_t dimension = 0;      // data field code, DIF & 0x0F
    std::uint8_t function_fild = 0;  // (DIF >> 4) & 3
    std::int64_t storage_number = 0;
    std::uint32_t tarif = 0;           // up to 20 bits with ten DIFEs
    std::uint16_t device = 0;          // unit (sub-device) number
    std::uint16_t type_data = 65535;   // type index; 65535 when none applies
    std::uint16_t Type_Data_Vife = 0;  // VIFE index; 0 when none
    int nbyte = 0;                     // number of data bytes
    std::uint8_t VIF = 0;
    std::string DIF;          // "$04"
    std::string DIFE;         // "$91 $12 "
    std::string VIFE;         // "$3C "
    std::string totdati;      // data bytes in received order, two hex digits each
    std::string VIF_ASCII;    // plain-text unit, reversed to reading order
    MbusText Desc_Type_Data;  // a fixed table text unless VIFEs add to it
    std::string ValueStr;
    std::string_view FunctionFieldStr;  // points into a static table
    MbusText DataFieldStr;              // always a fixed table text
    bool Is_BCD = false;
    bool Enable = true;
    bool Real_Wireless_Var = true;  // false only for idle fillers kept in wireless telegrams

    double value = 0;  // the scaled numeric value behind ValueStr
    // False when the data hold no number (BCD with non-decimal digits):
    // ValueStr then says so and value is 0.
    bool value_valid = true;

    // Diagnostics: the first eight data bytes as two little-endian words,
    // the number of DIFEs and VIFEs and the first VIFE.
    std::uint32_t data_lo = 0;
    std::uint32_t data_hi = 0;
    std::uint8_t num_dife = 0;
    std::uint8_t num_vife = 0;
    std::uint8_t first_vife = 0;
};

// One meter, described by the fixed data header of its first telegram.
struct TSlave_MBus {
    std::uint16_t Primary_Addresss = 0;  // A field; the primary scan puts the address polled
    std::uint16_t Answer_Address = 0;    // A field of the meter's first answer
    std::string Secondary_Addresss;      // identification number, e.g. "12345678"
    std::int32_t Manufacture = 0;        // 16-bit manufacturer field
    std::int32_t Version = 0;
    std::int32_t Medium = 0;
    std::int32_t Status = 0;
    std::string descManufacture;  // three letters
    std::string descmedium;
    std::string description;
    std::vector<TVariable_MBus> List_Var;
    // The application error the meter answered with (CI 0x70, or 0x6E/0x6F):
    // its code (-1 when it sent none) and text. Empty text: no error.
    int Application_Error = -1;
    std::string Application_Error_Text;
};

}  // namespace vireon

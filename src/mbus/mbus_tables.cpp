#include "mbus/mbus_tables.h"

#include <array>
#include <span>
#include <string>

namespace vireon {
namespace {

// The tables keep one line per entry.
// clang-format off

constexpr auto kNone = VifUnitSuffix::None;
constexpr auto kPlural = VifUnitSuffix::Plural;
constexpr auto kBrackets = VifUnitSuffix::Brackets;
constexpr auto kLong = VifUnitSuffix::Long;

// Primary VIF (VIF & 0x7F): first, last, text, unit suffix, exponent mask,
// exponent offset, type index, kind.
constexpr VifRow kPrimaryVif[] = {
    {0x00, 0x07, "Energy Wh", kNone, 7, -3, 0},
    {0x08, 0x0F, "Energy J", kNone, 7, 0, 1},
    {0x10, 0x17, "Volume m3", kNone, 7, -6, 2},
    {0x18, 0x1F, "Mass kg", kNone, 7, -3, 3},
    {0x20, 0x23, "On Time ", kPlural, 0, 0, 4},
    {0x24, 0x27, "Operating Time ", kPlural, 0, 0, 5},
    {0x28, 0x2F, "Power W", kNone, 7, -3, 6},
    {0x30, 0x37, "Power J/h", kNone, 7, 0, 7},
    {0x38, 0x3F, "Volume Flow m3/h", kNone, 7, -6, 8},
    {0x40, 0x47, "Volume Flow ext. m3/min", kNone, 7, -7, 9},
    {0x48, 0x4F, "Volume Flow ext. m3/s", kNone, 7, -9, 10},
    {0x50, 0x57, "Mass Flow kg/h", kNone, 7, -3, 11},
    {0x58, 0x5B, "Flow Temperature °C", kNone, 3, -3, 12},
    {0x5C, 0x5F, "Return Temperature °C", kNone, 3, -3, 13},
    {0x60, 0x63, "Temperature Difference K", kNone, 3, -3, 14},
    {0x64, 0x67, "External Temperature °C", kNone, 3, -3, 15},
    {0x68, 0x6B, "Pressure bar", kNone, 3, -3, 16},
    {0x6C, 0x6D, "", kNone, 0, 0, 20, VifKind::TimePoint},
    {0x6E, 0x6E, "Units for H.C.A.", kNone, 0, 0, 22},
    {0x6F, 0x6F, "", kNone, 0, 0, -1},
    {0x70, 0x73, "Averaging Duration ", kPlural, 0, 0, 17},
    {0x74, 0x77, "Actuality Duration ", kPlural, 0, 0, 18},
    {0x78, 0x78, "Fabrication No", kNone, 0, 0, 23},
    {0x79, 0x79, "Identification", kNone, 0, 0, 24},
    {0x7A, 0x7A, "Bus Address", kNone, 0, 0, 25},
    {0x7B, 0x7B, "", kNone, 0, 0, 19, VifKind::Extension},
    {0x7C, 0x7C, "Vif in following String", kNone, 0, 0, 21, VifKind::PlainText},
    {0x7D, 0x7D, "", kNone, 0, 0, 19, VifKind::Extension},
    {0x7E, 0x7E, "Any VIF", kNone, 0, 0, -1},
    {0x7F, 0x7F, "Manufacturer Specific", kNone, 0, 0, -1},
};

// First VIFE after VIF 0xFD: first, last, text, unit suffix, exponent mask,
// exponent offset, VIFE index.
constexpr VifRow kExtensionFd[] = {
    {0x00, 0x03, "Credit of (currency units)", kNone, 3, -3, 1},
    {0x04, 0x07, "Debit of (currency units)", kNone, 3, -3, 2},
    {0x08, 0x08, "Unique message Identification", kNone, 0, 0, 3},
    {0x09, 0x09, "Device Type", kNone, 0, 0, 4},
    {0x0A, 0x0A, "Manufacturer", kNone, 0, 0, 5},
    {0x0B, 0x0B, "Parameter Set Identification", kNone, 0, 0, 6},
    {0x0C, 0x0C, "Model Version", kNone, 0, 0, 7},
    {0x0D, 0x0D, "Hardware Version Number", kNone, 0, 0, 8},
    {0x0E, 0x0E, "Metrology (Firmware) Version Number", kNone, 0, 0, 9},
    {0x0F, 0x0F, "Other Software Version Number", kNone, 0, 0, 10},
    {0x10, 0x10, "Customer LOcation", kNone, 0, 0, 11},
    {0x11, 0x11, "Customer", kNone, 0, 0, 12},
    {0x12, 0x12, "Access Code User", kNone, 0, 0, 13},
    {0x13, 0x13, "Access Code Operator", kNone, 0, 0, 14},
    {0x14, 0x14, "Access Code System Operator", kNone, 0, 0, 15},
    {0x15, 0x15, "Access Code Developer", kNone, 0, 0, 16},
    {0x16, 0x16, "Password", kNone, 0, 0, 17},
    {0x17, 0x17, "Error Flag (Binary)", kNone, 0, 0, 18},
    {0x18, 0x18, "Error Mask", kNone, 0, 0, 19},
    {0x19, 0x19, "Security Key", kNone, 0, 0, 126},
    {0x1A, 0x1A, "Digital Output (Binary)", kNone, 0, 0, 20},
    {0x1B, 0x1B, "Digital Input (Binary)", kNone, 0, 0, 21},
    {0x1C, 0x1C, "Baudrate [Baud]", kNone, 0, 0, 22},
    {0x1D, 0x1D, "Responce Delay Time [Bit-Times]", kNone, 0, 0, 23},
    {0x1E, 0x1E, "Retry", kNone, 0, 0, 24},
    {0x1F, 0x1F, "Remote Control (Device Specific e.g. Gas Value)", kNone, 0, 0, 127},
    {0x20, 0x20, "First Storage Number for Cyclic Storage", kNone, 0, 0, 25},
    {0x21, 0x21, "Last Storage Number for Cyclic Storage", kNone, 0, 0, 26},
    {0x22, 0x22, "Size of Storage Block", kNone, 0, 0, 27},
    {0x24, 0x27, "Storage Interval ", kBrackets, 0, 0, 28},
    {0x28, 0x28, "Storage Interval Month(s)", kNone, 0, 0, 29},
    {0x29, 0x29, "Storage Interval Year(s)", kNone, 0, 0, 30},
    {0x2A, 0x2A, "Operator Specific Data", kNone, 0, 0, 128},
    {0x2B, 0x2B, "Time Point Second (0 to 59)", kNone, 0, 0, 129},
    {0x2C, 0x2F, "Duration Since Last Readout ", kBrackets, 0, 0, 31},
    {0x30, 0x30, "Start (Date/Time) of Tariff", kNone, 0, 0, 32},
    {0x31, 0x33, "Duration of Tariff ", kBrackets, 0, 0, 33},
    {0x34, 0x37, "Period of Tariff ", kBrackets, 0, 0, 34},
    {0x38, 0x38, "Period of Tariff Month(s)", kNone, 0, 0, 35},
    {0x39, 0x39, "Period of Tariff Year(s)", kNone, 0, 0, 36},
    {0x3A, 0x3A, "Dimensionless / No VIF", kNone, 0, 0, 37},
    {0x3B, 0x3B, "Data Container for Wireless M-Bus Protocol", kNone, 0, 0, 130},
    {0x3C, 0x3F, "Period of Nominal Data Transmissions ", kBrackets, 0, 0, 131},
    {0x40, 0x4F, "Electric Units Volts", kNone, 15, -9, 38},
    {0x50, 0x5F, "Electric Units A", kNone, 15, -12, 39},
    {0x60, 0x60, "Reset Counter", kNone, 0, 0, 40},
    {0x61, 0x61, "Cumulation Counter", kNone, 0, 0, 41},
    {0x62, 0x62, "Control Signal", kNone, 0, 0, 42},
    {0x63, 0x63, "Day of Week", kNone, 0, 0, 43},
    {0x64, 0x64, "Week Number", kNone, 0, 0, 44},
    {0x65, 0x65, "Time Point of Day Change", kNone, 0, 0, 45},
    {0x66, 0x66, "State of Parameter Activation", kNone, 0, 0, 46},
    {0x67, 0x67, "Special Supplier Information", kNone, 0, 0, 47},
    {0x68, 0x6B, "Duration Since Last Cumulation ", kLong, 0, 0, 48},
    {0x6C, 0x6F, "Operating Time Battery ", kLong, 0, 0, 49},
    {0x70, 0x70, "Date and Time of Battery Change", kNone, 0, 0, 50},
    {0x71, 0x71, "RF Level Units: dBm", kNone, 0, 0, 132},
    {0x72, 0x72, "Daylight Savings (Beginning, Ending, Deviation) Data Type K", kNone, 0, 0, 133},
    {0x73, 0x73, "Listening Window Management Data Type L", kNone, 0, 0, 134},
    {0x74, 0x74, "Remaining Battery Life Time (Days)", kNone, 0, 0, 135},
    {0x75, 0x75, "Number Times the Meter Was Stopped", kNone, 0, 0, 136},
};

// First VIFE after VIF 0xFB, same columns.
constexpr VifRow kExtensionFb[] = {
    {0x00, 0x01, "Energy MWh", kNone, 1, -1, 51},
    {0x02, 0x03, "Reactive Energy kVARh", kNone, 1, 0, 137},
    {0x04, 0x05, "Apparent Energy kVAh", kNone, 1, 0, 138},
    {0x08, 0x09, "Energy GJ", kNone, 1, -1, 52},
    {0x0C, 0x0F, "Energy MCal", kNone, 3, -1, 139},
    {0x10, 0x11, "Volume m3", kNone, 1, 2, 53},
    {0x14, 0x17, "Reactive Power kVAR", kNone, 3, -3, 140},
    {0x18, 0x19, "Volume t", kNone, 1, 2, 54},
    {0x1A, 0x1B, "Relative Humidity %", kNone, 1, -1, 141},
    {0x20, 0x20, "Volume Feet 3", kNone, 0, 0, 142},
    {0x21, 0x21, "Volume 0,1 Feet 3", kNone, 0, 0, 55},
    {0x22, 0x22, "Volume 0,1 American Gallon", kNone, 0, 0, 56},
    {0x23, 0x23, "Volume 1 American Gallon", kNone, 0, 0, 57},
    {0x24, 0x24, "Volume Flow 0,001 American Gallon/min", kNone, 0, 0, 58},
    {0x25, 0x25, "Volume Flow 1 American Gallon/min", kNone, 0, 0, 59},
    {0x26, 0x26, "Volume Flow 1 American Gallon/h", kNone, 0, 0, 60},
    {0x28, 0x29, "Power MW", kNone, 1, -1, 61},
    {0x2A, 0x2A, "Phase U-U (Volt. to Volt.)", kNone, 0, 0, 143},
    {0x2B, 0x2B, "Phase U-I (Volt. to Current)", kNone, 0, 0, 144},
    {0x2C, 0x2F, "Frequency Hz", kNone, 3, -3, 145},
    {0x30, 0x31, "Power GJ/h", kNone, 1, -1, 62},
    {0x34, 0x37, "Apparent Power kVA", kNone, 3, -3, 146},
    {0x58, 0x5B, "Flow Temperature °F", kNone, 3, -3, 63},
    {0x5C, 0x5F, "Return Temperature °F", kNone, 3, -3, 64},
    {0x60, 0x63, "Temperature Difference °F", kNone, 3, -3, 65},
    {0x64, 0x67, "External Temperature °F", kNone, 3, -3, 66},
    {0x70, 0x73, "Cold / Warm Temperature Limit °F", kNone, 3, -3, 67},
    {0x74, 0x77, "Cold / Warm Temperature Limit °C", kNone, 3, -3, 68},
    {0x78, 0x7F, "Cum. Max. of Active Power W", kNone, 7, -3, 69},
};

constexpr auto kDate = CombinableKind::Date;

// Combinable VIFEs (VIFE & 0x7F): code, appended text, VIFE index (-1 keeps
// the index), scale exponent, kind.
constexpr CombinableVifeRow kCombinable[] = {
    {0x00, " - None", 108, 0},
    {0x01, " - Too Many DIFEs", 109, 0},
    {0x02, " - Storage Number not Implemented", 110, 0},
    {0x03, " - Unit Number not Implemented", 111, 0},
    {0x04, " - Tariff Number not Implemented", 112, 0},
    {0x05, " - Function not Implemented", 113, 0},
    {0x06, " - Data Class not Implemented", 114, 0},
    {0x07, " - Data Size not Implemented", 115, 0},
    {0x0B, " - Too Many VIFEs", 116, 0},
    {0x0C, " - Illegal VIF-Group", 117, 0},
    {0x0D, " - Illegal VIF-Exponent", 118, 0},
    {0x0E, " - VIF / DIF Mismatch", 119, 0},
    {0x0F, " - Unimplemented Action", 120, 0},
    {0x15, " - No Data Available (Undefined Value)", 121, 0},
    {0x16, " - Data Overflow", 122, 0},
    {0x17, " - Data Underflow", 123, 0},
    {0x18, " - Data Error", 124, 0},
    {0x1C, " - Premature End of Record", 125, 0},
    {0x20, " - Per Second", 70, 0},
    {0x21, " - Per Minute", 71, 0},
    {0x22, " - Per Hour", 72, 0},
    {0x23, " - Per Day", 73, 0},
    {0x24, " - Per Week", 74, 0},
    {0x25, " - Per Month", 75, 0},
    {0x26, " - Per Year", 76, 0},
    {0x27, " - Per Revolution / Measurement", 77, 0},
    {0x28, " - Increment per Input Pulse on Input Channel 0", 78, 0},
    {0x29, " - Increment per Input Pulse on Input Channel 1", 78, 0},
    {0x2A, " - Increment per Output Pulse on Output Channel 0", 79, 0},
    {0x2B, " - Increment per Output Pulse on Output Channel 1", 79, 0},
    {0x2C, " - Per Liter", 80, 0},
    {0x2D, " - Per m3", 81, 0},
    {0x2E, " - Per kg", 82, 0},
    {0x2F, " - Per K (Kelvin)", 83, 0},
    {0x30, " - Per kWh", 84, 0},
    {0x31, " - Per GJ", 85, 0},
    {0x32, " - Per kW", 86, 0},
    {0x33, " - Per (K*l)(Kelvin * Litre)", 87, 0},
    {0x34, " - Per V (Volt)", 88, 0},
    {0x35, " - Per (A) (Ampere)", 89, 0},
    {0x36, " - Multiplied by s", 90, 0},
    {0x37, " - Multiplied by s / V", 91, 0},
    {0x38, " - Multiplied by s / A", 92, 0},
    {0x39, " - Start Date (/Time) of", 93, 0},
    {0x3A, " - VIF Contains Uncorrect Unit or Value at Metering Conditions Instead of Converted Unit", 94, 0},
    {0x3B, " - Accumulation Only if Positive Contributions (Forward Flow Contribution)", 95, 0},
    {0x3C, " - Accumulation of abs Value Only if Negative Contributions (Backward Flow)", 96, 0},
    {0x3D, " - Reserved for Alternate non-metric Unit System (according to Annex C)", 147, 0},
    {0x3E, " - Value at Base Conditions", 148, 0},
    {0x40, " - Lower Limit Value", 97, 0},
    {0x41, " - # of Exceeds of Lower Limit", 98, 0},
    {0x42, " - Date(/Time) of Begin of First Lower Limit Exceed", 99, 0, kDate},
    {0x43, " - Date(/Time) of End of First Lower Limit Exceed", 99, 0, kDate},
    {0x46, " - Date(/Time) of Begin of Last Lower Limit Exceed", 99, 0, kDate},
    {0x47, " - Date(/Time) of End of Last Lower Limit Exceed", 99, 0, kDate},
    {0x48, " - Upper Limit Value", 97, 0},
    {0x49, " - # of Exceeds of Upper Limit", 98, 0},
    {0x4A, " - Date(/Time) of Begin of First Upper Limit Exceed", 99, 0, kDate},
    {0x4B, " - Date(/Time) of End of First Upper Limit Exceed", 99, 0, kDate},
    {0x4E, " - Date(/Time) of Begin of Last Upper Limit Exceed", 99, 0, kDate},
    {0x4F, " - Date(/Time) of End of Last Upper Limit Exceed", 99, 0, kDate},
    {0x50, " - Duration 00 of First Lower Limit Exceed", 100, 0},
    {0x51, " - Duration 01 of First Lower Limit Exceed", 100, 0},
    {0x52, " - Duration 02 of First Lower Limit Exceed", 100, 0},
    {0x53, " - Duration 03 of First Lower Limit Exceed", 100, 0},
    {0x54, " - Duration 00 of Last Lower Limit Exceed", 100, 0},
    {0x55, " - Duration 01 of Last Lower Limit Exceed", 100, 0},
    {0x56, " - Duration 02 of Last Lower Limit Exceed", 100, 0},
    {0x57, " - Duration 03 of Last Lower Limit Exceed", 100, 0},
    {0x58, " - Duration 00 of First Upper Limit Exceed", 100, 0},
    {0x59, " - Duration 01 of First Upper Limit Exceed", 100, 0},
    {0x5A, " - Duration 02 of First Upper Limit Exceed", 100, 0},
    {0x5B, " - Duration 03 of First Upper Limit Exceed", 100, 0},
    {0x5C, " - Duration 00 of Last Upper Limit Exceed", 100, 0},
    {0x5D, " - Duration 01 of Last Upper Limit Exceed", 100, 0},
    {0x5E, " - Duration 02 of Last Upper Limit Exceed", 100, 0},
    {0x5F, " - Duration 03 of Last Upper Limit Exceed", 100, 0},
    {0x60, " - Duration 00 of First", 101, 0},
    {0x61, " - Duration 01 of First", 101, 0},
    {0x62, " - Duration 02 of First", 101, 0},
    {0x63, " - Duration 03 of First", 101, 0},
    {0x64, " - Duration 00 of Last", 101, 0},
    {0x65, " - Duration 01 of Last", 101, 0},
    {0x66, " - Duration 02 of Last", 101, 0},
    {0x67, " - Duration 03 of Last", 101, 0},
    {0x68, " - Value During Lower Limit Exceed", 149, 0},
    {0x69, " - Leakage Values", 150, 0},
    {0x6A, " - Date(/Time) of Begin of First", 102, 0, kDate},
    {0x6B, " - Date(/Time) of End of First", 102, 0, kDate},
    {0x6C, " - Value During Upper Limit Exceed", 149, 0},
    {0x6D, " - Overflow Values", 151, 0},
    {0x6E, " - Date(/Time) of Begin of Last", 102, 0, kDate},
    {0x6F, " - Date(/Time) of End of Last", 102, 0, kDate},
    {0x70, " - Moltiplicative Correction Factor: 10^(-6)", 103, -6},
    {0x71, " - Moltiplicative Correction Factor: 10^(-5)", 103, -5},
    {0x72, " - Moltiplicative Correction Factor: 10^(-4)", 103, -4},
    {0x73, " - Moltiplicative Correction Factor: 10^(-3)", 103, -3},
    {0x74, " - Moltiplicative Correction Factor: 10^(-2)", 103, -2},
    {0x75, " - Moltiplicative Correction Factor: 10^(-1)", 103, -1},
    {0x76, " - Moltiplicative Correction Factor: 10^(0)", 103, 0},
    {0x77, " - Moltiplicative Correction Factor: 10^(1)", 103, 1},
    {0x78, " - Additive Correction Constant: 10^(-3) * Unit of VIF", 104, -3},
    {0x79, " - Additive Correction Constant: 10^(-2) * Unit of VIF", 104, -2},
    {0x7A, " - Additive Correction Constant: 10^(-1) * Unit of VIF", 104, -1},
    {0x7B, " - Additive Correction Constant: 10^(0) * Unit of VIF", 104, 0},
    {0x7C, "", -1, 0, CombinableKind::Phase},
    {0x7D, " - Multiplicative Cerrection Factor: 10^(3)", 105, 3},
    {0x7E, " - Future Value", 106, 0},
    {0x7F, " - Next VIFEs and Data of This Block Are Manufacturer Specific", 107, 0},
};

// The VIFE after a combinable 0x7C (& 0x7F): code, text.
struct PhaseRow {
    std::uint8_t code;
    std::string_view text;
};
constexpr PhaseRow kPhases[] = {
    {1, " - At Phase L1"},
    {2, " - At Phase L2"},
    {3, " - At Phase L3"},
    {4, " - At Neutral (N)"},
    {5, " - Between Phase L1 and L2"},
    {6, " - Between Phase L2 and L3"},
    {7, " - Between Phase L3 and L1"},
    {16, " - Accumulation of abs. Value for Both Positive and Negative Contribution (Absolute Count)"},
};


// LVAR ranges: first, last, kind, text before and after the count. The
// data length of a range is given by lvar_length() below.
struct LvarRange {
    std::uint8_t first;
    std::uint8_t last;
    LvarKind kind;
    std::string_view prefix;
    std::string_view suffix;
};
constexpr LvarRange kLvarRanges[] = {
    {0, 191, LvarKind::Ascii, "Variable Length - ASCII String with ", "characters"},
    {192, 207, LvarKind::PositiveBcd, "Variable Length - Positive BCD Number with ", " digits"},
    {208, 223, LvarKind::NegativeBcd, "Variable Length - Negative BCD Number with ", " digits"},
    {224, 246, LvarKind::Binary, "Variable Length - Binary Number with ", " Bytes"},
    {247, 250, LvarKind::Float, "Variable Length - Floating Point Number with ", " Bytes"},
    {251, 255, LvarKind::Reserved, "Variable Length - Reserved", ""},
};

struct MediumRow {
    int code;
    std::string_view name;
};
// Device types of EN 13757-3; the texts of the first ones are the product's
// long-standing ones.
constexpr MediumRow kMedia[] = {
    {0x00, "Other"},
    {0x01, "Oil"},
    {0x02, "Electricity"},
    {0x03, "Gas"},
    {0x04, "Heat (outlet)"},
    {0x05, "Steam"},
    {0x06, "Hot Water"},
    {0x07, "Water"},
    {0x08, "Heat Cost Allocator."},
    {0x09, "Compressed Air"},
    {0x0A, "Cooling load meter (outlet)"},
    {0x0B, "Cooling load meter (inlet)"},
    {0x0C, "Heat (inlet) "},
    {0x0D, "Heat/Cooling load meter"},
    {0x0E, "Bus/System"},
    {0x0F, "Unknown Medium"},
    {0x10, "Reserved (consumption meter)"},
    {0x11, "Reserved (consumption meter)"},
    {0x12, "Reserved (consumption meter)"},
    {0x13, "Reserved (consumption meter)"},
    {0x14, "Calorific value"},
    {0x15, "Hot Water (90 °C and above)"},
    {0x16, "Cold Water"},
    {0x17, "Dual Water"},
    {0x18, "Pressure"},
    {0x19, "A/D Converter"},
    {0x1A, "Smoke detector"},
    {0x1B, "Room sensor"},
    {0x1C, "Gas detector"},
    {0x1D, "Reserved (sensor)"},
    {0x1E, "Reserved (sensor)"},
    {0x1F, "Reserved (sensor)"},
    {0x20, "Breaker (electricity)"},
    {0x21, "Valve (gas or water)"},
    {0x22, "Reserved (switching device)"},
    {0x23, "Reserved (switching device)"},
    {0x24, "Reserved (switching device)"},
    {0x25, "Customer unit (display device)"},
    {0x26, "Reserved (customer unit)"},
    {0x27, "Reserved (customer unit)"},
    {0x28, "Waste water"},
    {0x29, "Garbage"},
    {0x2A, "Carbon dioxide"},
    {0x2B, "Reserved (environmental meter)"},
    {0x2C, "Reserved (environmental meter)"},
    {0x2D, "Reserved (environmental meter)"},
    {0x2E, "Reserved (environmental meter)"},
    {0x2F, "Reserved (environmental meter)"},
    {0x30, "Reserved (system device)"},
    {0x31, "Communication controller"},
    {0x32, "Unidirectional repeater"},
    {0x33, "Bidirectional repeater"},
    {0x34, "Reserved (system device)"},
    {0x35, "Reserved (system device)"},
    {0x36, "Radio converter (system side)"},
    {0x37, "Radio converter (meter side)"},
};
constexpr std::string_view kOtherMedium = "Other";
static_assert([] {
    for (std::size_t i = 0; i < std::size(kMedia); ++i)
        if (kMedia[i].code != static_cast<int>(i)) return false;
    return true;
}());


constexpr std::string_view kWeekdays[] = {
    "", "Monday ", "Tuesday ", "Wednesday ", "Thursday ", "Friday ", "Saturday ", "Sunday ",
};

// Time-unit words chosen by the low two bits of a code.
constexpr std::string_view kPluralUnits[] = {"Seconds", "Minutes", "Hours", "Days"};
constexpr std::string_view kBracketUnits[] = {"Second(s)", "Minute(s)", "Hour(s)", "Day(s)"};
constexpr std::string_view kLongUnits[] = {"Hour(s)", "Day(s)", "Month(s)", "Year(s)"};

// Descriptions of the time-point VIFs by data field.
struct TimePointRow {
    std::uint8_t data_field;
    std::string_view text;
};
constexpr TimePointRow kTimePoints[] = {
    {2, "Time Point Date (Type G)"},
    {4, "Time Point Date and Time (Type F)"},
    {3, "Time Point Extended Time Point (Type J)"},
    {6, "Time Point Extended Date and Time Point (Type I)"},
};

// clang-format on

// A 128-entry index over a table of ranges so that a lookup is one load.
template <typename Row>
using Index = std::array<const Row*, 128>;

constexpr Index<VifRow> index_ranges(std::span<const VifRow> rows) {
    Index<VifRow> index{};
    for (const VifRow& row : rows)
        for (int code = row.first; code <= row.last; ++code) index[code] = &row;
    return index;
}

constexpr Index<CombinableVifeRow> index_codes(std::span<const CombinableVifeRow> rows) {
    Index<CombinableVifeRow> index{};
    for (const CombinableVifeRow& row : rows) index[row.code] = &row;
    return index;
}

constexpr Index<VifRow> kPrimaryIndex = index_ranges(kPrimaryVif);
constexpr Index<VifRow> kFdIndex = index_ranges(kExtensionFd);
constexpr Index<VifRow> kFbIndex = index_ranges(kExtensionFb);
constexpr Index<CombinableVifeRow> kCombinableIndex = index_codes(kCombinable);

// Rows must be in code order and must not overlap, so that every code has
// exactly one meaning.
constexpr bool ascending_and_disjoint(std::span<const VifRow> rows) {
    int previous = -1;
    for (const VifRow& row : rows) {
        if (row.first <= previous || row.last < row.first || row.last > 0x7F) return false;
        previous = row.last;
    }
    return true;
}
constexpr bool ascending_codes(std::span<const CombinableVifeRow> rows) {
    int previous = -1;
    for (const CombinableVifeRow& row : rows) {
        if (row.code <= previous || row.code > 0x7F) return false;
        previous = row.code;
    }
    return true;
}
static_assert(ascending_and_disjoint(kPrimaryVif));
static_assert(ascending_and_disjoint(kExtensionFd));
static_assert(ascending_and_disjoint(kExtensionFb));
static_assert(ascending_codes(kCombinable));

constexpr bool covers_every_code(const Index<VifRow>& index) {
    for (const VifRow* row : index)
        if (row == nullptr) return false;
    return true;
}
static_assert(covers_every_code(kPrimaryIndex), "every primary VIF has a row");

}  // namespace

const VifRow& primary_vif(std::uint8_t code) {
    return *kPrimaryIndex[code & 0x7F];
}
const VifRow* vif_extension_fd(std::uint8_t code) {
    return kFdIndex[code & 0x7F];
}
const VifRow* vif_extension_fb(std::uint8_t code) {
    return kFbIndex[code & 0x7F];
}
const CombinableVifeRow* combinable_vife(std::uint8_t code) {
    return kCombinableIndex[code & 0x7F];
}

std::string_view vife_phase_text(std::uint8_t code) {
    for (const PhaseRow& row : kPhases)
        if (row.code == code) return row.text;
    return {};
}

namespace {

// The text of a row for one code: text plus the chosen unit suffix.
void append_row_text(std::string& out, const VifRow& row, std::uint8_t code) {
    out += row.text;
    switch (row.suffix) {
        case VifUnitSuffix::None:
            break;
        case VifUnitSuffix::Plural:
            out += kPluralUnits[code & 3];
            break;
        case VifUnitSuffix::Brackets:
            out += kBracketUnits[code & 3];
            break;
        case VifUnitSuffix::Long:
            out += kLongUnits[code & 3];
            break;
    }
}

// Data bytes after an LVAR. Binary numbers from 0xF0 on are long: 16, 20,
// 24, 28 and 32 bytes for 0xF0..0xF4, 48 for 0xF5 and 64 for 0xF6.
int lvar_length(int lvar) {
    if (lvar <= 191) return lvar;
    if (lvar <= 207) return lvar - 192;
    if (lvar <= 223) return lvar - 208;
    if (lvar <= 239) return lvar - 224;
    if (lvar <= 0xF4) return 4 * (lvar - 0xEC);
    if (lvar == 0xF5) return 48;
    if (lvar == 0xF6) return 64;
    if (lvar <= 250) return lvar - 240;
    return 0;
}

// The count in the data-type text: digits for BCD, bytes or characters
// otherwise.
int lvar_count(LvarKind kind, int length) {
    return kind == LvarKind::PositiveBcd || kind == LvarKind::NegativeBcd ? 2 * length : length;
}

// Every LVAR's length, kind and text, built once.
struct LvarTable {
    std::array<std::string, 256> texts;
    std::array<LvarInfo, 256> infos;
    LvarTable() {
        for (const LvarRange& range : kLvarRanges) {
            for (int lvar = range.first; lvar <= range.last; ++lvar) {
                const int length = lvar_length(lvar);
                std::string& text = texts[lvar];
                text.assign(range.prefix);
                if (range.kind != LvarKind::Reserved)
                    text += std::to_string(lvar_count(range.kind, length));
                text += range.suffix;
                infos[lvar] = {static_cast<std::uint8_t>(length), range.kind, text};
            }
        }
    }
};

// Whole descriptions of the VIF rows for every code, built once so that a
// record can point at them instead of copying.
struct VifTexts {
    std::array<std::string, 128> primary;
    std::array<std::string, 128> fd;
    std::array<std::string, 128> fb;
    VifTexts() {
        for (int code = 0; code < 128; ++code) {
            const auto c = static_cast<std::uint8_t>(code);
            append_row_text(primary[code], primary_vif(c), c);
            if (const VifRow* row = vif_extension_fd(c)) append_row_text(fd[code], *row, c);
            if (const VifRow* row = vif_extension_fb(c)) append_row_text(fb[code], *row, c);
        }
    }
};

// Built when the program starts, before anything can decode, so that a
// lookup needs no check for a first use.
const VifTexts kVifTexts;
const LvarTable kLvarTable;

const VifTexts& vif_texts() {
    return kVifTexts;
}

}  // namespace

const LvarInfo& lvar_info(std::uint8_t lvar) {
    return kLvarTable.infos[lvar];
}

std::string_view primary_vif_text(std::uint8_t code) {
    return vif_texts().primary[code & 0x7F];
}
std::string_view extension_fd_text(std::uint8_t code) {
    return vif_texts().fd[code & 0x7F];
}
std::string_view extension_fb_text(std::uint8_t code) {
    return vif_texts().fb[code & 0x7F];
}

std::string_view medium_name(int medium) {
    // The list runs without gaps from code 0.
    if (medium >= 0 && medium < static_cast<int>(std::size(kMedia))) return kMedia[medium].name;
    return kOtherMedium;
}

std::string_view weekday_name(int day) {
    return kWeekdays[day & 7];
}

std::string_view time_point_text(std::uint8_t data_field) {
    for (const TimePointRow& row : kTimePoints)
        if (row.data_field == data_field) return row.text;
    return {};
}

}  // namespace vireon

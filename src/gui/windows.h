#pragma once
// Creates every window of the program after the main window, in program
// order, and wires each to its button and to the language list.

namespace vireon::gui {
class TFVireoneFirmWare;
void create_windows(TFVireoneFirmWare& main);
// The "EDS File" step of the CANopen product.
void Build_EDS_File(TFVireoneFirmWare& main);
}  // namespace vireon::gui

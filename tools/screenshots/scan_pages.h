#pragma once
// The Scan & Decode window in the middle of a wired scan and with the grid
// of a wireless scan, against the simulated gateway's line and radio module
// in virtual time, for the README's pictures.

#include <QWidget>
#include <memory>
#include <string>

#include "core/session.h"

namespace vireon::screenshots {

// A Scan & Decode window brought to `page` ("wired-scan" or
// "wireless-grid"); null for another page.
std::unique_ptr<QWidget> scan_window_at(Session& session, const std::string& page);

}  // namespace vireon::screenshots

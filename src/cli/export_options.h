#pragma once
// --export FILE [--append] [--bcd] of the scan commands: where the meters
// found go besides the JSON on standard output.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli.h"
#include "mbus/scan_export.h"

namespace vireon::cli {

struct ExportRequest {
    std::optional<std::string> file;
    ExportMode mode = ExportMode::Replace;
    bool bcd_to_int = false;
};

// Takes the export options out of `args`; an empty result means no fault.
std::string take_export_options(Args& args, ExportRequest& request);

// Reports the export's outcome on `err` as `command`; the exit code.
int export_outcome(const ExportResult& result, const ExportRequest& request,
                   std::string_view command, std::ostream& err);

}  // namespace vireon::cli

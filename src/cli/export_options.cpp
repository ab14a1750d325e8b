#include "cli/export_options.h"

#include "core/text_table.h"

namespace vireon::cli {

std::string take_export_options(Args& args, ExportRequest& request) {
    std::string error;
    request.file = args.take_option("export", error);
    if (!error.empty()) return error;
    if (args.take_flag("append")) {
        if (!request.file) return "--append needs --export FILE";
        request.mode = ExportMode::Append;
    }
    request.bcd_to_int = args.take_flag("bcd");
    return {};
}

int export_outcome(const ExportResult& result, const ExportRequest& request,
                   std::string_view command, std::ostream& err) {
    if (result.status == ExportResult::Status::Failed) {
        err << "vireon-cli " << command << ": " << *request.file << ": " << result.error << "\n";
        return kExitFailed;
    }
    if (result.status == ExportResult::Status::Nothing)
        err << "vireon-cli " << command << ": no meter found, nothing exported\n";
    if (!result.unticked.empty()) {
        // What the gateway cannot take was written disabled: each is named.
        const TextTable texts;
        err << "vireon-cli " << command << ": " << *request.file << ": " << texts[kUntickedLeadText]
            << "\n";
        for (const UntickedEntry& entry : result.unticked)
            err << "  " << unticked_message(entry).render(texts) << "\n";
    }
    return kExitOk;
}

}  // namespace vireon::cli

#pragma once
// The checks of a whole configuration folder: every file that one of the
// variant's editor windows owns, loaded and checked as that window would on
// OK. `vireon-cli check` prints the outcome, and `Compile_Configuration`
// runs the same checks first and compiles nothing from a folder that fails
// them, so both always agree on what is acceptable.
//
// Rules for every checked file and its compiler:
//  - A file that is there but cannot be used (unreadable, too large, not
//    well-formed XML) fails its check; only a missing file means defaults.
//  - A table check covers every row its compiler takes: the rows are
//    selected by the one rule of editors/table.h (`row_enabled`,
//    CheckScope::File), and a file with more rows than the table fails.
//  - A value the compiler would have to cut, wrap or replace to fit the
//    image is refused by the check, never changed in silence.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/message.h"
#include "core/variants.h"
#include "editors/table.h"

namespace vireon {

// What loading and checking one file found.
struct CheckOutcome {
    std::optional<Message> failure;  // the message of the first failing rule
    int load_error_row = 0;          // > 0: the load stopped at this table row
    std::string unreadable;          // the file cannot be read: the reader's error
    // `failure` stopped the load: it follows "LOAD ERROR row N" (N the
    // load_error_row, 0 when there is no table row to name).
    bool load_stopped = false;
    bool failed() const { return failure || load_error_row > 0 || !unreadable.empty(); }
};

// One configuration file that the check covers: the main-window step that
// edits it, its name in the configuration folder, the variants it belongs to
// (nullptr: every variant that has the step) and its load-and-check.
struct CheckedFile {
    StepButton step;
    std::string_view file;
    bool (*applies)(int variant);
    CheckOutcome (*run)(const std::filesystem::path& file, int variant);
};

// Every checked file. A new table joins with one line in config_check.cpp.
const std::vector<CheckedFile>& checked_files();

// The checked files of a variant in the order of its main-window steps.
std::vector<const CheckedFile*> checked_files_of(int variant);

// A finding stops the compile (Error) or is shown and asked about (Warning:
// what may be meant that way but usually is a mistake).
enum class Severity { Error, Warning };

struct FileFinding {
    std::string_view file;
    CheckOutcome outcome;
    Severity severity = Severity::Error;
    // One line as `vireon-cli check` prints it after "<file>: ". Every load
    // error starts "LOAD ERROR row N" (N = 0 when the fault lies before or
    // outside the table's rows), so that scripts tell them from rule faults.
    std::string render(const TextTable& texts) const;
};

// A table file whose load leaves nothing a tool may edit and write back: the
// file cannot be read, a row lacks a required attribute (its row is carried)
// or the file holds more rows than the table. None for a whole load. Every
// command that loads a table before changing it reports this outcome through
// `FileFinding::render`, as the check does.
std::optional<CheckOutcome> load_outcome(const TableLoad& loaded, std::string_view file_name);

enum class CheckFindings { Errors, ErrorsAndWarnings };

// The findings one to a line, each "<file>: <text>" after a line break, as a
// message that refuses to go on lists them.
std::string findings_lines(const std::vector<FileFinding>& findings, const TextTable& texts);

// Runs every check of the variant over the folder; returns only the files
// that fail, in step order, and with ErrorsAndWarnings then the warnings
// (compiler/config_warnings.h) of the files that pass, file by file in step
// order.
std::vector<FileFinding> check_configuration(int variant, const std::filesystem::path& dir,
                                             CheckFindings which = CheckFindings::Errors);

}  // namespace vireon

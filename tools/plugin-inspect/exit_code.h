// The codes plugin-inspect ends with (docs/plugin-inspect-exit-codes.md lists them for its users,
// in this tree and in the kit alike).
#pragma once

namespace inspect {

enum ExitCode : int {
    Printed = 0,              // the report was printed
    UsageError = 2,           // the command line is not one plugin-inspect takes
    NotLoadable = 3,          // not a loadable PE32 DLL, or Windows would load another file in its place
    NoEntryPoint = 4,         // no REALPluginMain export
    PluginFailed = 5,         // the plugin faulted or ended the worker, or its report cannot be read
    TimedOut = 6,             // loading and start-up did not finish within the time-out
    RecordsInconsistent = 7,  // records that do not hold together (the report is printed when it can be)
    NotesRefused = 8,         // the notes file cannot be read or does not match the registration
    ReportUnwritten = 9,      // the report could not be written
    ReportRefused = 10,       // --upgrade-report: the file cannot be read, is no report, or is of a newer format
};

}  // namespace inspect

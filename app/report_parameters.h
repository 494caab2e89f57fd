// The report's parameter set: every parameter the module reads or prints, and the options applied
// to it as the parameter form would apply them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/job/print_job.h"
#include "app/options.h"
#include "host/engine/base_dll.h"
#include "host/engine/layout.h"

/// Declares every report parameter with its default text and the form's initial enabled state
/// (the signatory options are disabled until terms are switched on).
void DeclareReportParameters(TkpqPowerParam& params);

/// Sets the options' parameters one by one, each change followed by the form's DoParamChange.
/// An option for a parameter whose editor is disabled is ignored; the returned notes say which.
/// An --param for a parameter the report lacks raises UsageError.
std::vector<std::string> ApplyOptions(const livro::PrintJob& job, TkpqPowerParam& params,
                                      TkrwBaseDll& form);

/// The value of `--param NAME=VALUE` as the parameter stores it, for a run in the layout `mode`;
/// raises UsageError for a name the report does not have or a value the parameter does not
/// accept (dates, 0 or 1, the layout of `mode`, a code of digits; the parameters the report
/// fills while printing are refused).
std::string CheckedParamValue(const std::string& name, const std::string& value,
                              livro::LayoutMode mode);

/// Checks each --param assignment on its own, before the database is opened: its form, its name
/// and its value against what the parameter accepts (dates, 0 or 1, the layout of `mode`, a code
/// of digits; the parameters the report fills while printing are refused). Raises UsageError.
void CheckParamAssignments(const PrintOptions& options, livro::LayoutMode mode);

/// The help text of --param: each parameter an option may set, with its meaning.
std::string ParameterHelp();

/// The well-formed NAME=VALUE assignments of --param, as name and value, in order (ApplyOptions
/// refuses the others).
std::vector<std::pair<std::string, std::string>> ParamAssignments(const PrintOptions& options);

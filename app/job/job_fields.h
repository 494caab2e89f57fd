// The one table of the print job's fields: the command line's options, the JSON a worker process
// reads and the web page's choices are all derived from its rows, so a field is added in one place.
#pragma once

#include <CLI/CLI.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/job/print_job.h"
#include "app/options.h"

namespace livro {

/// One field of the job and how each entry point reads and writes it.
struct JobField {
  const char* Key = nullptr;     // member of the JSON and field of the web page
  const char* Option = nullptr;  // the command line's option that sets it ("--from")
  const char* Names = nullptr;   // the option's names for CLI11 ("-o,--output")
  const char* Help = nullptr;
  const char* TypeName = nullptr;  // the option's value in the help ("DATA"); null for a flag
  bool OnWebPage = false;          // the web page offers it among its choices
  /// Adds the option to `command`, bound to the field of `options`.
  void (*AddOption)(CLI::App& command, PrintOptions& options, const JobField& field) = nullptr;
  /// The arguments that give the field of `job` on the command line.
  void (*ToArgs)(const PrintJob& job, std::vector<std::string>& args,
                 const JobField& field) = nullptr;
  void (*ToJson)(const PrintJob& job, nlohmann::json& out, const JobField& field) = nullptr;
  /// Raises nlohmann::json::exception when the member is missing or of the wrong type.
  void (*FromJson)(const nlohmann::json& in, PrintJob& job, const JobField& field) = nullptr;
  /// The page's choice `value` (never null) into `options`; a value of the wrong type leaves
  /// the field as it was and returns the message for the page's field.
  std::string (*FromChoice)(const nlohmann::json& value, PrintOptions& options) = nullptr;
  /// The page's choice that gives the field of `job`.
  nlohmann::json (*ToChoice)(const PrintJob& job) = nullptr;
};

/// Every field of PrintJob, in the order of the command line's help.
const std::vector<JobField>& JobFields();
/// The row of the field with `key`; null when there is none.
const JobField* FindJobField(const std::string& key);

/// Adds every field's option to `print`, bound to `options`.
void AddJobOptions(CLI::App& print, PrintOptions& options);
/// The arguments of `livro-icms print` that give `job`.
std::vector<std::string> JobToArgs(const PrintJob& job);

/// The job as JSON (dates as yyyy-mm-dd) and back; JobFromJson raises Exception on a JSON that is
/// not a job, and validates what it reads as the command line does.
nlohmann::json JobToJson(const PrintJob& job);
PrintJob JobFromJson(const nlohmann::json& json);

/// Messages for the page's fields, by field name ("from", "accountantCode", ...).
using FieldErrors = std::map<std::string, std::string>;
/// Reads the page's `choices` (a JSON object) into `options`, for the fields the page offers; a
/// member of the wrong type is recorded in `errors` and left at its default. Unknown members and
/// nulls are ignored.
void ReadJobChoices(const nlohmann::json& choices, PrintOptions& options, FieldErrors& errors);
/// The page's choices that give the fields of `job` the page offers.
nlohmann::json JobChoices(const PrintJob& job);

}  // namespace livro

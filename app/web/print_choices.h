// The page's choices (a JSON object) as the print options of the command line.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app_error.h"
#include "app/job/job_fields.h"
#include "app/options.h"

/// Messages for the page's fields, by field name ("from", "accountantCode", ...).
using FieldErrors = livro::FieldErrors;

/// The options the choices give for a print of `database` (the fields the job's table offers the
/// page); a member of the wrong type is recorded in `errors` and left at its default. Unknown
/// members are ignored.
PrintOptions OptionsFromChoices(const nlohmann::json& choices, const std::string& database,
                                FieldErrors& errors);

/// `text` in the page's words: each command-line option it names is given as the page's label
/// of its field.
std::string PageWords(std::string text);

/// The page's field a usage error marks, by the option it names (its member, never its text:
/// "--from" is "from"), and the message without the option, in the page's words; the field is ""
/// for an error of no field of the page (the whole message then).
std::pair<std::string, std::string> FieldOfUsageError(const UsageError& error);

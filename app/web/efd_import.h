// The page's "Importar EFD": uploaded EFD ICMS/IPI files into the database, in one transaction.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/web/efd_upload.h"
#include "host/efd/efd_importer.h"

/// The import's settings from the upload's form fields "reductionColumn" (isentas|outras),
/// "regime" (a number; blank: none) and "regimeFrom" (a date; blank: the file's first day), as
/// the command line's options; a wrong field gets its message in `errors` (field: message).
livro::EfdImportSettings UploadSettings(const EfdUpload& upload, nlohmann::json& errors);

/// Imports `files` (in the order of the first day each states) into `database`, all or none:
/// {"imported", "months": [{"code", "text"}], "warnings": [...], "errors": [...], "summary"};
/// messages name each file by the name the browser gave. Raises when the database or a file
/// cannot be read (nothing is written then either).
nlohmann::json ImportUploadedEfd(const std::string& database,
                                 const std::vector<std::unique_ptr<UploadedFile>>& files,
                                 const livro::EfdImportSettings& settings);

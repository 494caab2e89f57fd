// The page's "Importar EFD": uploaded EFD ICMS/IPI files into the database, in one transaction.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/web/efd_upload.h"
#include "host/efd/efd_column_rule.h"

/// Imports `files` (in the order of the first day each states) into `database`, all or none:
/// {"imported", "months": [{"code", "text"}], "warnings": [...], "errors": [...], "summary"};
/// messages name each file by the name the browser gave. Raises when the database or a file
/// cannot be read (nothing is written then either).
nlohmann::json ImportUploadedEfd(const std::string& database,
                                 const std::vector<std::unique_ptr<UploadedFile>>& files,
                                 TkReductionColumn reduction);

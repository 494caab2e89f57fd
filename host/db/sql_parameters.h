// Parameter markers of the SQL the host runs: ":Name" and "?" rewritten into a back end's
// numbered form (internal to host/db).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace livro {

/// How a back end numbers its markers.
enum class MarkerStyle {
  Sqlite,   // ?1, ?2, ...; identifiers as written
  Postgres  // $1, $2, ...; quoted upper-case identifiers fold to lower case, as unquoted ones do
};

struct ParsedSql {
  std::string Text;                 // the statement with numbered markers
  std::vector<bool> MarkerIsNamed;  // per marker in order of appearance
};

}  // namespace livro

/// Rewrites ":Name" and "?" markers in order of appearance, leaving quoted texts, quoted
/// identifiers and comments as they are (but for the folding of the Postgres style). Raises
/// Exception for numbered markers ("?1", "$1") in the text.
livro::ParsedSql RewriteParameters(const std::string& sql, livro::MarkerStyle style);

/// True when the text holds nothing but blanks, semicolons and comments.
bool OnlyBlanksAndComments(std::string_view text);

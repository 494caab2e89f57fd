// RewriteParameters: one scan of the statement that numbers its markers for the back end.
#include "host/db/sql_parameters.h"

#include <cctype>

#include "host/base/exception.h"
#include "host/db/db_error.h"

namespace {

// Turns the :Name and ? markers of a statement into numbered ones in a single left-to-right pass.
// Run calls Step until the text is used up, and each Step takes a whole quoted text, comment or
// marker, or one plain character. Quoted texts and comments are taken whole, so a ? or : inside
// them is not read as a marker. The read position and the output are shared by the copying
// methods.
bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A quoted identifier of upper-case letters, digits and '_' only ("CODIGOEMPRESA").
bool IsUpperIdentifier(std::string_view quoted) {
  // Both quotes count towards the size, so an empty pair of quotes is refused here.
  if (quoted.size() < 3) return false;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    const char c = quoted[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

class Rewriter {
 public:
  Rewriter(const std::string& sql, livro::MarkerStyle style) : sql_(sql), style_(style) {}

  livro::ParsedSql Run() {
    while (i_ < sql_.size()) Step();
    return std::move(out_);
  }

 private:
  void Step() {
    const std::size_t n = sql_.size();
    const char c = sql_[i_];
    if (c == '\'' || c == '`') {
      CopyQuoted(c);
    } else if (c == '"') {
      const std::size_t start = out_.Text.size();
      CopyQuoted('"');
      // Tested on the copy already in the output. "CODIGO" becomes "codigo", while "Codigo" stays
      // as written because its case matters to the server.
      if (style_ == livro::MarkerStyle::Postgres &&
          IsUpperIdentifier(std::string_view(out_.Text).substr(start))) {
        // "NAME" is the same table or column as NAME there, which the server folds to name.
        std::string name = out_.Text.substr(start + 1, out_.Text.size() - start - 2);
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        out_.Text.resize(start);
        out_.Text += '"' + name + '"';
      }
    } else if (c == '[' && style_ == livro::MarkerStyle::Sqlite) {
      // In the Postgres style [ is an ordinary character, as in an array subscript, and markers
      // after it are still found.
      CopyQuoted(']');
    } else if (c == '-' && i_ + 1 < n && sql_[i_ + 1] == '-') {
      const std::size_t end = sql_.find('\n', i_);
      CopyUpTo(end == std::string::npos ? n : end);
    } else if (c == '/' && i_ + 1 < n && sql_[i_ + 1] == '*') {
      const std::size_t end = sql_.find("*/", i_ + 2);
      CopyUpTo(end == std::string::npos ? n : end + 2);
    } else if (c == '?') {
      if (i_ + 1 < n && IsDigit(sql_[i_ + 1])) {
        throw EDbError::NumberedParameters("?NNN", sql_);
      }
      AddMarker(false);
      ++i_;
    } else if (c == '$' && i_ + 1 < n && IsDigit(sql_[i_ + 1]) &&
               (i_ == 0 || !IsNameChar(sql_[i_ - 1]))) {
      throw EDbError::NumberedParameters("$N", sql_);
    } else if (c == ':' && i_ + 1 < n && IsNameStart(sql_[i_ + 1]) &&
               (i_ == 0 || sql_[i_ - 1] != ':')) {
      // Neither colon of x::date gets here: the first has no name after it, the second follows a
      // colon. The name is dropped from the output, so :A used twice gives two markers.
      ++i_;
      while (i_ < n && IsNameChar(sql_[i_])) ++i_;
      AddMarker(true);
    } else {
      out_.Text += c;
      ++i_;
    }
  }

  void CopyQuoted(char close) {
    const std::size_t n = sql_.size();
    out_.Text += sql_[i_++];
    while (i_ < n) {
      const char c = sql_[i_++];
      out_.Text += c;
      if (c == close) {
        if (close != ']' && i_ < n && sql_[i_] == close) {  // doubled quote inside
          out_.Text += sql_[i_++];
          continue;
        }
        return;
      }
    }
  }

  void CopyUpTo(std::size_t stop) {
    out_.Text.append(sql_, i_, stop - i_);
    i_ = stop;
  }

  void AddMarker(bool named) {
    // Pushed before the number is written, so the size counts from 1: "a = :X and b = ?" becomes
    // "a = ?1 and b = ?2" in the SQLite style.
    out_.MarkerIsNamed.push_back(named);
    out_.Text += style_ == livro::MarkerStyle::Postgres ? '$' : '?';
    out_.Text += std::to_string(out_.MarkerIsNamed.size());
  }

  const std::string& sql_;
  livro::MarkerStyle style_;
  std::size_t i_ = 0;
  livro::ParsedSql out_;
};

}  // namespace

livro::ParsedSql RewriteParameters(const std::string& sql, livro::MarkerStyle style) {
  return Rewriter(sql, style).Run();
}

// An unclosed block comment runs to the end of the text, and an empty text gives true.
bool OnlyBlanksAndComments(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i])) != 0 || s[i] == ';') {
      ++i;
    } else if (s.compare(i, 2, "--") == 0) {
      const std::size_t end = s.find('\n', i);
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else if (s.compare(i, 2, "/*") == 0) {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else {
      return false;
    }
  }
  return true;
}

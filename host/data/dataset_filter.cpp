// Parser and evaluator of dataset filters.
#include "host/data/dataset_filter.h"

#include <cctype>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/data/data_error.h"
#include "host/data/value_order.h"

namespace {

// Compiles filter text into a list of typed conditions and tests rows against it. Compile drives
// the parser in a fixed cycle of name, operator, literal and "and"; each step reads from the
// shared position pos_ and moves it on, so the calls must follow the order of the text. Literals
// are converted to the field's type once, at compile time, which lets Accepts compare stored
// values directly. A syntax error ends in Fail, which quotes the whole filter.
class TFilterParser {
 public:
  explicit TFilterParser(const std::string& text) : text_(text) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw EDataError("Invalid filter \"" + text_ + "\": " + what);
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  // Skips blanks first, so trailing spaces count as the end; this moves pos_.
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }

  static bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  }

  std::string Name() {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '[') {
      // Everything up to the first ']' is taken as it stands, blanks included, so [Due date] can
      // name a field that the plain form could not. A ']' inside the name cannot be written.
      const std::size_t close = text_.find(']', pos_);
      if (close == std::string::npos) Fail("missing ]");
      std::string name = text_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return name;
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    if (start == pos_) Fail("field name expected at position " + std::to_string(start + 1));
    return text_.substr(start, pos_ - start);
  }

  std::string Operator() {
    SkipBlanks();
    // Two-character operators come before their one-character prefixes. With "<" first, "<=5"
    // would match "<" and leave "=5" to be read as the literal.
    static const char* const kOps[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
    for (const char* op : kOps) {
      const std::string s(op);
      if (text_.compare(pos_, s.size(), s) == 0) {
        pos_ += s.size();
        return s;
      }
    }
    Fail("comparison operator expected at position " + std::to_string(pos_ + 1));
  }

  // Returns the literal as text (quoted) or number text; `quoted` / `isNull` say which.
  std::string Literal(bool& quoted, bool& isNull) {
    SkipBlanks();
    quoted = false;
    isNull = false;
    if (pos_ >= text_.size()) Fail("literal expected at the end");
    if (text_[pos_] == '\'') {
      quoted = true;
      std::string value;
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) Fail("unterminated text literal");
        if (text_[pos_] == '\'') {
          // A doubled quote stands for one quote and does not end the text: 'it''s' yields it's.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            value += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          return value;
        }
        value += text_[pos_++];
      }
    }
    const std::size_t start = pos_;
    if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
    const std::size_t digitsStart = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // Lets a sign continue the token only right after an 'e' in a word that starts with a digit.
      // So 1.5e-3 is read whole, while in e-3 the word stops at "e".
      const bool exponentSign = (c == '+' || c == '-') && pos_ > start &&
                                (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E') &&
                                digitsStart < text_.size() &&
                                std::isdigit(static_cast<unsigned char>(text_[digitsStart])) != 0;
      if (!IsNameChar(c) && c != '.' && !exponentSign) break;
      ++pos_;
    }
    std::string word = text_.substr(start, pos_ - start);
    // Only the bare word gets here; a quoted 'null' has already returned as ordinary text.
    if (SameText(word, "null")) {
      isNull = true;
      return word;
    }
    if (word.empty()) Fail("literal expected at position " + std::to_string(start + 1));
    return word;
  }

  // Compares the whole word, so "android" is not taken for "and". When it does not match, pos_
  // stays at the start of the word.
  bool Keyword(const char* keyword) {
    SkipBlanks();
    const std::size_t start = pos_;
    std::size_t end = start;
    while (end < text_.size() && IsNameChar(text_[end])) ++end;
    if (SameText(text_.substr(start, end - start), keyword)) {
      pos_ = end;
      return true;
    }
    return false;
  }

 private:
  // Held by reference, so the filter text must outlive the parser.
  const std::string& text_;
  std::size_t pos_ = 0;
};

}  // namespace

livro::DatasetFilter livro::DatasetFilter::Compile(const std::string& text,
                                                   const std::vector<FieldInfo>& fields) {
  livro::DatasetFilter filter;
  TFilterParser parser(text);
  // A blank filter has no conditions, and Accepts then passes every row.
  if (parser.AtEnd()) return filter;
  for (;;) {
    const std::string name = parser.Name();
    int field = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (SameText(fields[i].Name, name)) {
        field = static_cast<int>(i);
        break;
      }
    }
    if (field < 0) throw EDataError::FieldNotFound(name);
    const std::string op = parser.Operator();
    bool quoted = false;
    bool isNull = false;
    const std::string literal = parser.Literal(quoted, isNull);
    Condition c{field, Op::Eq, TVariant()};
    if (op == "=") {
      c.Operator = Op::Eq;
    } else if (op == "<>" || op == "!=") {
      c.Operator = Op::Ne;
    } else if (op == "<") {
      c.Operator = Op::Lt;
    } else if (op == "<=") {
      c.Operator = Op::Le;
    } else if (op == ">") {
      c.Operator = Op::Gt;
    } else {
      c.Operator = Op::Ge;
    }
    const FieldInfo& info = fields[static_cast<std::size_t>(field)];
    if (isNull) {
      // Null has no place in an ordering, so the comparison is refused here and not left to be
      // decided row by row.
      if (c.Operator != Op::Eq && c.Operator != Op::Ne) {
        parser.Fail("null can only be compared with = or <>");
      }
    } else {
      TVariant raw = literal;
      // A quoted literal stays text for CoerceToFieldType to read as the field's type. An unquoted
      // one must be a number, and is refused for a string field.
      if (!quoted && info.Type != TFieldType::ftString) {
        try {
          // The integer reading is tried first, so whole numbers do not pass through a double;
          // float is the fallback.
          raw = TVariant(literal).AsInteger();
        } catch (const Exception&) {
          try {
            raw = TVariant(literal).AsFloat();
          } catch (const Exception&) {
            parser.Fail("'" + literal + "' is not a number");
          }
        }
      } else if (!quoted) {
        parser.Fail("text literal expected for field '" + info.Name + "'");
      }
      try {
        c.Literal = CoerceToFieldType(raw, info.Type, info.Name);
      } catch (const Exception& e) {
        // Raised again through Fail so that the message also shows the filter text.
        parser.Fail(e.Message());
      }
    }
    filter.conditions_.push_back(std::move(c));
    if (parser.AtEnd()) break;
    // After "and" the loop demands a full condition, so a trailing "and" fails in Name with "field
    // name expected".
    if (!parser.Keyword("and")) parser.Fail("\"and\" expected");
  }
  return filter;
}

// Stops at the first condition that fails. The row must hold a value at each field position given
// to Compile.
bool livro::DatasetFilter::Accepts(const std::vector<TVariant>& row) const {
  for (const Condition& c : conditions_) {
    const TVariant& value = row[static_cast<std::size_t>(c.Field)];
    if (c.Literal.IsNull()) {
      // For "= null" the right side is true, so rows with a value are rejected; for "<> null" it
      // is false, so null rows are.
      if (value.IsNull() != (c.Operator == Op::Eq)) return false;
      continue;
    }
    // Must come before CompareValues, which sorts null below everything and would let a null row
    // pass "< 5". It also means "<> 5" drops null rows.
    if (value.IsNull()) return false;
    // Uses the default case-sensitive comparison, even when the active index ignores case.
    const int cmp = CompareValues(value, c.Literal);
    bool ok = false;
    switch (c.Operator) {
      case Op::Eq:
        ok = cmp == 0;
        break;
      case Op::Ne:
        ok = cmp != 0;
        break;
      case Op::Lt:
        ok = cmp < 0;
        break;
      case Op::Le:
        ok = cmp <= 0;
        break;
      case Op::Gt:
        ok = cmp > 0;
        break;
      case Op::Ge:
        ok = cmp >= 0;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

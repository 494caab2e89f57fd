// Where the parts of a book begin, read from the printed sections.
#include "host/engine/page_marks.h"

#include <cctype>
#include <vector>

namespace {

// Code points of a UTF-8 word.
std::size_t CodePoints(const std::string& word) {
  std::size_t count = 0;
  for (const char c : word) {
    // A byte of the form 10xxxxxx continues a character, so only first bytes are counted: "Ã" is
    // two bytes but one code point.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Gives one part more than there are separators, so adjacent separators yield empty parts and an
// empty text yields one empty part. The separator must not be empty: the search would then find it
// at the same place forever.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

// "Livro: 0003" gives "3": the last run of digits without leading zeros ("" when none).
std::string NumberIn(const std::string& text) {
  const auto last = text.find_last_of("0123456789");
  if (last == std::string::npos) return "";
  auto first = last;
  while (first > 0 && std::isdigit(static_cast<unsigned char>(text[first - 1])) != 0) --first;
  // For "Livro: 0003" the run spans positions 7 to 10. It stays text, so a long number cannot
  // overflow.
  std::string digits = text.substr(first, last - first + 1);
  const auto nonZero = digits.find_first_not_of('0');
  // A run of zeros alone gives "0", which keeps it distinct from a text without digits.
  return nonZero == std::string::npos ? "0" : digits.substr(nonZero);
}

std::string Value(const TkpqPowerParam& params, const std::string& name) {
  return name.empty() ? std::string() : params.GetValues(name);
}

// "TERMO DE ABERTURA" gives "Termo de abertura" (letters A to Z only; others stay as they are).
std::string SentenceCase(std::string text) {
  // Starts at 1 to keep the initial capital. The bytes of accented letters lie outside A to Z, so
  // "SAÍDAS" gives "SaÍdas".
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string PlainTitle(const std::string& text) {
  std::string plain;
  // Two spaces part the words of a letter-spaced title, so each group is judged by itself: "I C M
  // S  -  SÃO PAULO" gives "I C M S", "-" and "SÃO PAULO". Wider gaps leave stray spaces or empty
  // groups, which are trimmed or skipped.
  for (std::string group : Split(text, "  ")) {
    while (!group.empty() && group.front() == ' ') group.erase(0, 1);
    while (!group.empty() && group.back() == ' ') group.pop_back();
    if (group.empty()) continue;
    const std::vector<std::string> words = Split(group, " ");
    bool spaced = words.size() > 1;
    // A single longer word is enough to keep the group's spaces. Counting code points rather than
    // bytes lets "S Ã O" be joined too.
    for (const std::string& word : words) spaced = spaced && CodePoints(word) == 1;
    std::string joined;
    for (const std::string& word : words) joined += (spaced || joined.empty() ? "" : " ") + word;
    plain += (plain.empty() ? "" : " ") + joined;
  }
  return plain;
}

void livro::PageMarker::Section(bool mainReport, int section, bool header,
                                const TkpqPowerParam& params, TkClientDataSet* establishments,
                                livro::Page& page) {
  // Must come first: a new establishment clears what was seen, so that its book and period are
  // marked even when they equal the previous ones.
  MarkEstablishment(establishments, page);
  if (!mainReport) {
    const std::string book = NumberIn(Value(params, structure_.TermsBookParam));
    MarkBook(book, page);
    const std::string term = PlainTitle(Value(params, structure_.TermsTitleParam));
    if (!book.empty() && !term.empty()) page.Label = "Livro " + book + " – " + SentenceCase(term);
    // A term shares the slot of the main report's period, so a period printed after a term is
    // marked again although its dates did not change.
    if (!term.empty() && term != seen_.period) {
      Mark(livro::MarkLevel::Period, term, page);
      seen_.period = term;
      seen_.block.clear();
    }
    return;
  }
  // From the outermost part inwards: marking a book clears the period and block, so a later order
  // would lose marks or repeat them.
  if (header) {
    const std::string book = NumberIn(Value(params, structure_.BookParam));
    MarkBook(book, page);
    const std::string sheet = NumberIn(Value(params, structure_.SheetParam));
    if (!book.empty() && !sheet.empty()) page.Label = "Livro " + book + " – Folha " + sheet;
    const std::string start = Value(params, structure_.PeriodStartParam);
    const std::string period = start + " a " + Value(params, structure_.PeriodEndParam);
    if (!start.empty() && period != seen_.period) {
      Mark(livro::MarkLevel::Period, "Período " + period, page);
      seen_.period = period;
      seen_.block.clear();
    }
    const std::string movement = PlainTitle(Value(params, structure_.MovementParam));
    // A movement repeated in the headers of following pages is marked only once; an empty one
    // leaves the current block as it is.
    if (!movement.empty() && movement != seen_.block) {
      Mark(livro::MarkLevel::Block, movement, page);
      seen_.block = movement;
    }
  }
  // Unlike the header's movement, a title is marked at each printing, even if it equals the last
  // one. Remembering it keeps a header with the same text from marking that block again.
  if (structure_.TitleSection != 0 && section == structure_.TitleSection) {
    const std::string title = PlainTitle(Value(params, structure_.TitleParam));
    if (!title.empty()) {
      Mark(livro::MarkLevel::Block, title, page);
      seen_.block = title;
    }
  }
}

void livro::PageMarker::MarkEstablishment(TkClientDataSet* establishments, livro::Page& page) {
  if (establishments == nullptr || establishments->IsEmpty()) return;
  TField* company = establishments->FindField(structure_.CompanyField);
  TField* establishment = establishments->FindField(structure_.EstablishmentField);
  if (company == nullptr || establishment == nullptr) return;
  const int companyCode = company->AsInteger();
  const int establishmentCode = establishment->AsInteger();
  // The first establishment printed keeps the page: a second one beginning lower down adds its
  // mark but leaves these codes alone.
  if (page.CompanyCode == 0 && page.EstablishmentCode == 0) {
    page.CompanyCode = companyCode;
    page.EstablishmentCode = establishmentCode;
  }
  // Without `any`, an establishment with codes 0 and 0 would pass for one already seen at the
  // start of a pass.
  if (seen_.any && seen_.company == companyCode && seen_.establishment == establishmentCode) {
    return;
  }
  seen_ = {};
  seen_.any = true;
  seen_.company = companyCode;
  seen_.establishment = establishmentCode;
  TField* name = establishments->FindField(structure_.EstablishmentNameField);
  // Company 1 and establishment 2 give "1:2", put in brackets after the name or, without a name,
  // after "Estabelecimento".
  const std::string codes = std::to_string(companyCode) + ":" + std::to_string(establishmentCode);
  Mark(livro::MarkLevel::Establishment,
       name != nullptr && !name->AsString().empty() ? name->AsString() + " (" + codes + ")"
                                                    : "Estabelecimento " + codes,
       page);
}

void livro::PageMarker::MarkBook(const std::string& book, livro::Page& page) {
  // Numbers arrive without leading zeros, so "0003" and "3" are the same book. An empty one keeps
  // the current book.
  if (book.empty() || book == seen_.book) return;
  Mark(livro::MarkLevel::Book, "Livro " + book, page);
  seen_.book = book;
  // The same period or block title under another book counts as a new beginning.
  seen_.period.clear();
  seen_.block.clear();
}

void livro::PageMarker::Mark(livro::MarkLevel level, const std::string& title, livro::Page& page) {
  page.Marks.push_back({level, title});
}

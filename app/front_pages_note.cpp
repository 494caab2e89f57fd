// The note a run gives when a book numbers only the fronts of its sheets on one-sided printing.
#include "app/front_pages_note.h"

#include <optional>

#include "host/fiscal/book_control_store.h"
#include "host/fiscal/book_type.h"

// Decides whether a run needs the printing note, and holds its text. The check walks the
// establishments, takes the settings of the ICMS book of each, and stops at the first with both
// page flags off. The walk moves the cursor of the caller's dataset, which must be repositioned
// before it is read again.
const char* const kAvisoSoFrentesNumeradas =
    "só a frente das folhas é numerada: imprima em frente e verso e marque FRENTEVERSO = '1' no "
    "controle do livro (CONTROLELIVRO), ou numere todas as páginas com TODASPAGINAS = '1'; "
    "impressas só de um lado, metade das páginas fica sem número de folha.";

bool NumeraSoFrentes(livro::Database& db, TkClientDataSet& establishments) {
  livro::BookControlStore store(db);
  for (establishments.First(); !establishments.Eof(); establishments.Next()) {
    const livro::BookScopeKey key{establishments.FieldByName("CodigoEmpresa").AsInteger(),
                                  establishments.FieldByName("CodigoEstab").AsInteger(),
                                  livro::kTipoLivroApuracaoIcms};
    // An establishment without stored settings is judged by the defaults of BookSettings.
    const livro::BookSettings settings = store.Settings(key).value_or(livro::BookSettings{});
    if (!settings.TodasPaginas && !settings.FrenteVerso) return true;
  }
  return false;
}

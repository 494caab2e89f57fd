// The books of a run locked, then the numbering's question asked.
#include "report/run/confirm_books.h"

#include "host/db/database.h"
#include "host/engine/host_ui.h"
#include "host/fiscal/book_control_store.h"
#include "report/book_constants.h"

namespace {

// Position of "Sim" in the button list given to kMessageDlg below; reordering the buttons changes
// which answer counts as consent.
constexpr int kBotaoSim = 0;

}  // namespace

bool ConfirmarBloquearLivros(TkrwReport& report) {
  livro::Database& db = kDMSQLDataSet().Database();
  if (TkClientDataSet* list = report.EstablishmentList(); list != nullptr) {
    for (list->First(); !list->Eof(); list->Next()) {
      // All books are locked before the question, so a "Não" returns with the locks still held by
      // the caller's open transaction.
      LockBookScope(db,
                    {static_cast<int>(list->FieldByName("CodigoEmpresa").AsInteger()),
                     static_cast<int>(list->FieldByName("CodigoEstab").AsInteger()), kTipoLivro});
    }
    // Leaves the list on its first row rather than at Eof for whoever reads it next.
    list->First();
  }
  if (kMessageDlg(kPerguntaAtualizar, mtConfirmation, {"Sim", "Não"}, 0, 1, 1) == kBotaoSim) {
    return true;
  }
  report.MsgConfigurar({"Mensagem"});
  report.MsgMensagem(tmNota, kCancelada);
  return false;
}

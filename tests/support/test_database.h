// An in-memory SQLite database with the book's schema, installed as the host's default connection.
#pragma once

#include <string>

#include "host/base/date_time.h"
#include "host/db/database.h"

namespace livro_test {

/// Opens an in-memory database, runs host/fiscal/schema.sql on it and makes it the connection of
/// kDMSQLDataSet() for its lifetime. The Add* helpers insert fixture rows (test data only).
class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  livro::Database& Db() { return db_; }
  /// Runs statements without parameters.
  void Exec(const std::string& sql);
  /// Number of rows of a query's first column as an integer ("select count(*) ...").
  long long CountOf(const std::string& sql);

  void AddEmpresa(int empresa, const std::string& nome = "Empresa de Teste Ltda");
  void AddEstab(int empresa, int estab, const std::string& nome = "Loja Centro");
  void AddEstado(const std::string& sigla, const std::string& nome, bool brasil = true);
  /// A period of PERIODOAPURADOFIS; tipoImposto 1 is ICMS.
  void AddPeriodo(int empresa, int estab, TDateTime inicio, TDateTime fim, int tipoImposto = 1);
  /// A row of OPCAOICMSRS (or of OPCAOICMS<estado> for another state).
  void AddOpcao(int empresa, int estab, TDateTime data, int regime, const std::string& apura = "1",
                int tipoEstabelecimento = 1, const std::string& estado = "RS");
  /// The CONTROLELIVRO row of book type 6 (the numbering is set up).
  void AddControleLivro(int empresa, int estab, const std::string& incLivroMes = {},
                        int folhaFinal = 500, bool todasPaginas = false, bool frenteVerso = false);
  /// Creates the regime table of another state ("OPCAOICMS" + estado with its suffixed columns).
  void CreateOpcaoTable(const std::string& estado);

 private:
  livro::Database db_;
};

/// Text literal for fixture SQL (single quotes doubled).
std::string SqlText(const std::string& s);
/// A date as a SQL literal 'yyyy-mm-dd'.
std::string SqlDate(TDateTime d);

}  // namespace livro_test

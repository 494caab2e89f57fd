// The rows an EFD import writes, in the units of the file (amounts in cents).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/base/date_time.h"

namespace livro {

/// An establishment as the file's 0000 and 0005 records describe it.
struct EfdEstabData {
  std::string Nome;
  std::string Cnpj;
  std::string Cpf;
  std::string Uf;
  std::string Ie;
  std::string CodMun;
  std::string Endereco;                    // empty when the file has no 0005
  const std::string* Municipio = nullptr;  // name from the shipped table; null when unknown
};

struct EfdEstabKey {
  int Empresa = 0;
  int Estab = 0;
};

/// One fiscal entry (LCTOFIS) from one analytic record.
struct EfdLancamento {
  TDateTime Data = 0;
  char Origem = 'A';
  std::string Cfop;
  std::int64_t Contabil = 0;
  std::int64_t Base = 0;
  std::int64_t Icms = 0;
  std::int64_t Isentas = 0;
  std::int64_t Outras = 0;
  std::int64_t BaseSt = 0;
  std::int64_t IcmsSt = 0;
  std::int64_t Difal = 0;
  std::int64_t Fcp = 0;
  std::string Uf;
  bool Extemporaneo = false;  // a late document (COD_SIT 01, 07): outside E110's total debits
};

/// One line of the summary of values (APURACAOICMS).
struct EfdSummaryLine {
  int Classif = 0;
  int Codigo = 0;
  std::optional<std::string> Seq;  // null on title lines
  std::string Descricao;
  std::optional<std::int64_t> Valor;
};

/// One row of the ICMS to collect (ICMSRECOLHER).
struct EfdToCollect {
  int Ordem = 0;
  TDateTime Vencimento = 0;
  std::int64_t Proprio = 0;
  std::int64_t St = 0;
};

}  // namespace livro

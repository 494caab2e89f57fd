// A builder of CONTROLELIVRO rows (the implantation of a book's numbering) with named columns.
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>

namespace livro_test {

/// One CONTROLELIVRO row of book type 6; every column not named keeps the usual value: no book
/// break months, a book of 500 sheets captioned "Folha", numbered on the front only, from book 1
/// sheet 1. Sql() is its insert statement.
class ControleLivro {
 public:
  explicit ControleLivro(int empresa = 1, int estab = 1) : empresa_(empresa), estab_(estab) {}

  ControleLivro& IncLivroMes(const std::string& meses) { return Set(incLivroMes_, meses); }
  ControleLivro& FolhaFinal(int folha) { return Set(folhaFinal_, folha); }
  ControleLivro& TextoFolha(const std::string& texto) { return Set(textoFolha_, texto); }
  ControleLivro& TodasPaginas() { return Set(todasPaginas_, true); }
  ControleLivro& FrenteVerso() { return Set(frenteVerso_, true); }
  ControleLivro& Inicio(long long livro, long long folha) {
    livroInicial_ = livro;
    return Set(folhaInicial_, folha);
  }

  std::string Sql() const {
    return fmt::format(
        "insert into CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, INCLIVROMES, "
        "FOLHAFINAL, TEXTOFOLHA, TODASPAGINAS, FRENTEVERSO, LIVROINICIAL, FOLHAINICIAL) "
        "values ({}, {}, 6, {}, {}, '{}', '{}', '{}', {}, {});",
        empresa_, estab_, incLivroMes_ ? "'" + *incLivroMes_ + "'" : "null", folhaFinal_,
        textoFolha_, todasPaginas_ ? 1 : 0, frenteVerso_ ? 1 : 0, livroInicial_, folhaInicial_);
  }

 private:
  template <class T, class V>
  ControleLivro& Set(T& field, const V& value) {
    field = value;
    return *this;
  }

  int empresa_;
  int estab_;
  std::optional<std::string> incLivroMes_;
  int folhaFinal_ = 500;
  std::string textoFolha_ = "Folha";
  bool todasPaginas_ = false;
  bool frenteVerso_ = false;
  long long livroInicial_ = 1;
  long long folhaInicial_ = 1;
};

}  // namespace livro_test

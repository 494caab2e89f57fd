// The texts of the opening and closing terms: statement, place and date.
#pragma once

#include <string>
#include <vector>

#include "host/base/date_time.h"

namespace livro {

/// Term kinds of "pTermo".
enum class TipoTermo { ttAbertura = 1, ttEncerramento = 2 };

}  // namespace livro

/// "TERMO DE ABERTURA" or "TERMO DE ENCERRAMENTO".
std::string TituloTermo(livro::TipoTermo kind);

/// The statement of a term: its sheets, the book and the period, e.g. "Este livro contém 150
/// folhas numeradas eletronicamente, da folha 0001 à folha 0150, e servirá de Livro Registro de
/// Apuração do ICMS número 1 do estabelecimento abaixo identificado, no período de 01/01/2020 a
/// 31/12/2020." (`livro` is the book's name and number). A sheet count of 0 or less leaves the
/// count out.
std::string TextoTermo(livro::TipoTermo kind, const std::string& livro, int folhas,
                       const std::string& dataInicial, const std::string& dataFinal);

/// "Porto Alegre, 1º de janeiro de 2020" ("Porto Alegre, " + `dateText` when it is not a date;
/// the date alone without a place).
std::string LocalDataTermo(const std::string& municipio, const std::string& dateText);

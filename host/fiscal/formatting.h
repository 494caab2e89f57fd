// Fiscal formatting and helper functions of the host: registrations, CFOP codes, state lists.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "host/base/date_time.h"
#include "host/base/string_list.h"
#include "host/data/client_dataset.h"

/// Kinds of federal registration.
enum class TkTipoInscrFederal { tifCNPJ = 0, tifCPF = 1, tifCEI = 2 };

/// CNPJ 00.000.000/0000-00, CPF 000.000.000-00, CEI 00.000.00000/00 from the digits of `number`.
/// When the digit count does not fit `kind` but fits another kind (14, 11, 12 digits), `kind`
/// becomes that kind; other lengths return `number` unchanged. Without the mask: the digits.
/// `codigoEmpresa` is accepted for the platform's signature.
std::string FormatarInscrFederal(TkTipoInscrFederal& kind, const std::string& number,
                                 int codigoEmpresa, bool withMask);
/// The caption of a federal registration of `kind`: "CNPJ:", "CPF:" or "CEI:".
std::string LegendaInscrFederal(TkTipoInscrFederal kind);
/// RS registration 000/0000000 from the digits of `number`; other lengths unchanged.
std::string FormatarInscricaoEstadual(const std::string& number);
/// Digits of a CFOP as the book lists it; the codes of the entries (4 to 7 digits) are cut to them.
constexpr std::size_t kDigitosCFOP = 4;
/// The book's CFOP of a code: its first kDigitosCFOP characters (a shorter code unchanged).
std::string CortarCFOP(const std::string& codigo);
/// "1102" -> "1.102"; anything but four digits unchanged.
std::string FormatarCFOP(const std::string& cfop);
/// Cuts the CODIGOCFOP of every row to its first four characters, keeping one row per cut code:
/// the row of the four-character code itself when there is one, else the first row seen. Filter
/// and range are switched off while it works; the filter is switched back on afterwards.
void AjustarCFOPcom7para4(TkClientDataSet& cfops);
/// Text naming the current establishment of the list: "Empresa 1 - Estabelecimento 2" from its
/// "CodigoEmpresa" and "CodigoEstab", followed by " - " and "NomeEstab" when `withName` and the
/// name is not blank. Raises Exception for an empty list.
std::string CriarTextoItemEmpresa(TkClientDataSet& establishments, bool withName);
/// A new list of the union of both lists, each code once (empty texts dropped), `first` first
/// when either list holds it, the others in the order first seen (`a` before `b`).
std::unique_ptr<TStringList> AgruparListasString(const TStringList& a, const TStringList& b,
                                                 const std::string& first);
/// The period starting on `date` is under the new DIFAL/FCP assessment (date on or after the
/// start).
bool EhPeriodoNovaApuracaoDIFALFCP(TDateTime date);
/// Start of the new DIFAL/FCP assessment (a setting; default 01/01/2016).
void SetInicioNovaApuracaoDIFALFCP(TDateTime date);

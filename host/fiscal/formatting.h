// Fiscal formatting and helper functions of the host: registrations, CFOP codes, state lists.
#pragma once

#include <memory>
#include <string>

#include "host/base/date_time.h"
#include "host/base/string_list.h"
#include "host/data/client_dataset.h"

/// Kinds of federal registration.
enum class TkTipoInscrFederal { tifCNPJ = 0, tifCPF = 1, tifCEI = 2 };

/// CNPJ 00.000.000/0000-00, CPF 000.000.000-00, CEI 00.000.00000/00; other lengths unchanged.
std::string FormatarInscrFederal(TkTipoInscrFederal& kind, const std::string& number,
                                 int codigoEmpresa, bool withMask);
/// RS registration 000/0000000; other lengths unchanged.
std::string FormatarInscricaoEstadual(const std::string& number);
/// "1102" -> "1.102".
std::string FormatarCFOP(const std::string& cfop);
/// Cuts the CODIGOCFOP of every row to its first four characters (descriptions of longer codes
/// whose four-digit code already exists are dropped; the first description of a code stays).
void AjustarCFOPcom7para4(TkClientDataSet& cfops);
/// Text naming the current establishment of the list.
std::string CriarTextoItemEmpresa(TkClientDataSet& establishments, bool withName);
/// A new list of the union of both lists, each code once, `first` first when present.
std::unique_ptr<TStringList> AgruparListasString(const TStringList& a, const TStringList& b,
                                                 const std::string& first);
/// The period starting on `date` is under the new DIFAL/FCP assessment.
bool EhPeriodoNovaApuracaoDIFALFCP(TDateTime date);
/// Start of the new DIFAL/FCP assessment (a setting; default 01/01/2016).
void SetInicioNovaApuracaoDIFALFCP(TDateTime date);

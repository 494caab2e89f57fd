// Flags the commands share.
#include "app/command.h"

// Both switches are bound by reference, so `flags` must outlive the parsing of `command`.
void AddUiFlags(CLI::App& command, livro::UiFlags& flags) {
  command.add_flag("-q,--quiet", flags.Quiet,
                   "sem barra de progresso nem mensagens, exceto as de erro");
  command.add_flag("--verbose", flags.Verbose, "mensagens de erro com o detalhe técnico (SQL)");
}

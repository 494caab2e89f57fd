// The book type of this report in the book control and the texts of its confirmation, shared by
// the module and by the program that asks and locks for it when it prints in worker processes.
#pragma once

/// The assessment book's type in CONTROLELIVRO.
inline constexpr int kTipoLivro = 6;
/// The question asked before the numbering is stored, and what is said when it is answered "Não".
inline constexpr const char* kPerguntaAtualizar =
    "Deseja realmente atualizar a numeração dos livros e páginas no controle dos livros?";
inline constexpr const char* kCancelada = "A impressão foi cancelada pelo usuário.";

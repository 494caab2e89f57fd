// The book type of this report in the book control (the host's value) and the texts of its
// confirmation.
#pragma once

#include "host/fiscal/book_type.h"

/// The assessment book's type in CONTROLELIVRO.
inline constexpr int kTipoLivro = livro::kTipoLivroApuracaoIcms;
/// The question asked before the numbering is stored, and what is said when it is answered "Não".
inline constexpr const char* kPerguntaAtualizar =
    "Deseja realmente atualizar a numeração dos livros e páginas no controle dos livros?";
inline constexpr const char* kCancelada = "A impressão foi cancelada pelo usuário.";

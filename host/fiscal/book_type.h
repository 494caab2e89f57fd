// The assessment book's type in the book control (CONTROLELIVRO.TIPOLIVRO), one value for the
// module, the host and the program around them.
#pragma once

namespace livro {

/// The ICMS assessment book's type in CONTROLELIVRO and its related tables.
inline constexpr int kTipoLivroApuracaoIcms = 6;

}  // namespace livro

// Deflate through libdeflate (one call on the whole buffer) or zlib's compress2.
#include "host/pdf/pdf_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include "host/pdf/pdf_error.h"

namespace livro::pdf {

// Compresses each stream in one call and leaves exactly the compressed bytes in the caller's
// string. The constructor fixes the codec; Compress then uses either the libdeflate compressor
// held for the object's lifetime, which this deleter frees, or zlib, which needs no held state.
void Deflater::Free::operator()(libdeflate_compressor* c) const noexcept {
  libdeflate_free_compressor(c);
}

Deflater::Deflater(DeflateCodec codec, int level) : codec_(codec), level_(level) {
  if (codec_ == DeflateCodec::Libdeflate) {
    compressor_.reset(libdeflate_alloc_compressor(level_));
    if (!compressor_) throw PdfError("Não foi possível iniciar a compressão do PDF");
  }
}

Deflater::~Deflater() = default;

void Deflater::Compress(std::string_view data, std::string& out) {
  if (codec_ == DeflateCodec::Libdeflate) {
    // Sized for the worst case first, so a result of 0 below is a failure and not a buffer that
    // was too small.
    out.resize(libdeflate_zlib_compress_bound(compressor_.get(), data.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor_.get(), data.data(), data.size(),
                                                      out.data(), out.size());
    if (size == 0) throw PdfError("Falha ao comprimir um fluxo do PDF");
    out.resize(size);
    return;
  }
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  out.resize(size);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                level_) != Z_OK) {
    throw PdfError("Falha ao comprimir um fluxo do PDF");
  }
  // compress2 has replaced the bound in `size` with the length written.
  out.resize(size);
}

}  // namespace livro::pdf

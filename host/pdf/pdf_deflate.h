// Compression of PDF streams (/FlateDecode) with libdeflate or zlib.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct libdeflate_compressor;

namespace livro::pdf {

/// Which library compresses: both write the zlib format /FlateDecode reads.
enum class DeflateCodec { Libdeflate, Zlib };

/// Compresses stream data, keeping its compressor from one stream to the next.
class Deflater {
 public:
  explicit Deflater(DeflateCodec codec = DeflateCodec::Libdeflate, int level = 6);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  /// `data` compressed in the zlib format into `out` (replacing what it held).
  void Compress(std::string_view data, std::string& out);

 private:
  struct Free {
    void operator()(libdeflate_compressor* c) const noexcept;
  };
  DeflateCodec codec_;
  int level_;
  std::unique_ptr<libdeflate_compressor, Free> compressor_;
};

}  // namespace livro::pdf

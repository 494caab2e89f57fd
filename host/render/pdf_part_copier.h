// Copying the objects of one PDF into a PdfFileWriter as they are reached, renumbered, with
// the streams' data as stored (still compressed).
#pragma once

// qpdf's shared pointers without the old PointerHolder type.
#define POINTERHOLDER_TRANSITION 4
#include <cstdint>
#include <deque>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/render/pdf_file_writer.h"

namespace livro {

class PdfPartCopier {
 public:
  PdfPartCopier(QPDF& part, PdfFileWriter& out) : part_(&part), out_(out) {}

  /// Goes on reading from `part`, the same file opened again: what was numbered and written
  /// stays so (the copier keeps no object of the earlier QPDF). Only between `Drain`s.
  void Reattach(QPDF& part) { part_ = &part; }

  /// References to `object` of the part are written as references to `number` of the output,
  /// and the part's object itself is not copied.
  void MapTo(const QPDFObjectHandle& object, std::uint32_t number);
  /// Numbers the page `page` of the page tree, written with `parent` as its /Parent and with
  /// the `inherited` attributes it lacks. A page reached from other objects before is written
  /// only by this call.
  std::uint32_t Page(const QPDFObjectHandle& page, std::uint32_t parent,
                     const std::vector<std::pair<std::string, QPDFObjectHandle>>& inherited);
  /// Writes the pages reached from other objects that the page tree does not hold (with
  /// `parent` as their /Parent); after the last `Drain`.
  void WriteStrayPages(std::uint32_t parent);
  /// `object`, when written, leaves out `key` (written by the caller through `TakeHeld`), or
  /// has its value replaced by `value` when it is not empty.
  void Override(const QPDFObjectHandle& object, const std::string& key, std::string value);
  /// `object` is not written but kept as its dictionary without the final ">>", for the caller
  /// to end and write (`TakeHeld`) once it knows what to add.
  void Hold(const QPDFObjectHandle& object);

  /// The output's number of the indirect `object`, given on first use (the object written by
  /// the next `Drain`).
  std::uint32_t Number(const QPDFObjectHandle& object);
  /// Appends the PDF text of `value` (a direct value: its indirect objects numbered).
  void Append(std::string& into, QPDFObjectHandle value);
  /// Writes every object numbered and not yet written, and those they reach.
  void Drain();

  struct Held {
    std::uint32_t Number = 0;
    std::string Body;  // the dictionary without its closing ">>"
  };
  /// The object held back by `Hold`, once written by `Drain` (Number 0: none).
  Held TakeHeld() { return std::move(held_); }

 private:
  static std::uint64_t Key(const QPDFObjGen& og) {
    return (static_cast<std::uint64_t>(og.getObj()) << 32) |
           static_cast<std::uint32_t>(og.getGen());
  }
  void AppendDictionary(std::string& into, QPDFObjectHandle dict, std::uint64_t key);
  void WriteObject(const QPDFObjGen& og, std::uint32_t number);

  QPDF* part_;
  PdfFileWriter& out_;
  std::unordered_map<std::uint64_t, std::uint32_t> numbers_;
  std::deque<std::pair<QPDFObjGen, std::uint32_t>> pending_;
  std::unordered_map<std::uint64_t, std::unordered_map<std::string, std::string>> overrides_;
  std::unordered_set<std::uint64_t> pages_;  // of the page tree, given to Page
  // Pages reached before their turn in the page tree: written when it comes.
  std::unordered_map<std::uint64_t, std::pair<QPDFObjGen, std::uint32_t>> waiting_;
  std::uint64_t hold_ = 0;
  bool holding_ = false;
  Held held_;
  std::string body_;
};

}  // namespace livro

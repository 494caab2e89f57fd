// A PDF's page tree walked in page order, each page read only when its turn comes, with the
// attributes it inherits from the nodes above it.
#pragma once

// qpdf's shared pointers without the old PointerHolder type.
#define POINTERHOLDER_TRANSITION 4
#include <functional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace livro {

/// Attributes a page lacks and takes from the nearest node above it that has them.
using Inherited = std::vector<std::pair<std::string, QPDFObjectHandle>>;

class PdfPageWalk {
 public:
  /// Begins before the first page of `pdf`; `onNode` is called for each node (not a page) of the
  /// tree as the walk enters it.
  PdfPageWalk(QPDF& pdf, std::function<void(QPDFObjectHandle node)> onNode);

  /// The next page and what it inherits; false after the last. Raises std::runtime_error when
  /// the tree has a loop or an item that is not a dictionary.
  bool Next(QPDFObjectHandle& page, Inherited& inherited);

  /// Goes on in `pdf`, the same file opened again (the earlier QPDF may be gone: nothing of it is
  /// used again).
  void Reattach(QPDF& pdf);

 private:
  struct Frame {
    QPDFObjectHandle Node;
    QPDFObjGen Og;    // of Node, to find it again in the file opened again
    int Next = 0;     // the next of its kids
    Inherited Has;    // what its pages inherit
  };
  void Enter(QPDFObjectHandle node, Inherited above);
  static void Merge(Inherited& has, QPDFObjectHandle node);

  std::function<void(QPDFObjectHandle node)> onNode_;
  std::set<QPDFObjGen> seen_;
  std::vector<Frame> stack_;
};

}  // namespace livro

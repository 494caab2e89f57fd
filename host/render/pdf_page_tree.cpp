// PdfPageWalk: a depth-first walk of /Kids, the inheritable attributes carried down.
#include "host/render/pdf_page_tree.h"

#include <stdexcept>

namespace {

// Walks a page tree depth first on an explicit stack, giving out one page per Next call with the
// attributes it lacks and its ancestors have. Enter pushes a frame for a node, Next pops frames
// whose kids are used up, and Reattach binds the same frames to a reopened file.
constexpr const char* kInheritable[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

}  // namespace

livro::PdfPageWalk::PdfPageWalk(QPDF& pdf, std::function<void(QPDFObjectHandle node)> onNode)
    : onNode_(std::move(onNode)) {
  Enter(pdf.getRoot().getKey("/Pages"), {});
}

// The nearest node wins: a /Rotate of 90 from above becomes 0 when this node says 0, and stays 90
// when it has none.
void livro::PdfPageWalk::Merge(livro::Inherited& has, QPDFObjectHandle node) {
  for (const char* key : kInheritable) {
    QPDFObjectHandle value = node.getKey(key);
    if (value.isNull()) continue;
    bool replaced = false;
    for (auto& [name, held] : has) {
      if (name == key) {
        held = value;
        replaced = true;
      }
    }
    if (!replaced) has.emplace_back(key, value);
  }
}

void livro::PdfPageWalk::Enter(QPDFObjectHandle node, livro::Inherited above) {
  // A second visit to the same object number means a loop or a shared node, and a direct node
  // would have no number to check or to find again in Reattach.
  if (!node.isIndirect() || !seen_.insert(node.getObjGen()).second) {
    throw std::runtime_error("a árvore de páginas tem um ciclo ou um nó que não é um objeto");
  }
  onNode_(node);
  Merge(above, node);
  stack_.push_back({node, node.getObjGen(), 0, std::move(above)});
}

bool livro::PdfPageWalk::Next(QPDFObjectHandle& page, livro::Inherited& inherited) {
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    QPDFObjectHandle kids = top.Node.getKey("/Kids");
    if (!kids.isArray() || top.Next >= kids.getArrayNItems()) {
      stack_.pop_back();
      continue;
    }
    // The index advances before any descent, so the walk resumes at the following kid once the
    // child's frame is popped.
    QPDFObjectHandle kid = kids.getArrayItem(top.Next++);
    if (!kid.isDictionary()) throw std::runtime_error("a árvore de páginas tem um item inválido");
    if (kid.getKey("/Type").isNameAndEquals("/Pages") || kid.hasKey("/Kids")) {
      // Enter pushes onto stack_, which may move the frames, so `top` must not be used after this
      // call.
      Enter(kid, top.Has);
      continue;
    }
    inherited.clear();
    for (const auto& [name, value] : top.Has) {
      if (!kid.hasKey(name)) inherited.emplace_back(name, value);
    }
    page = kid;
    return true;
  }
  return false;
}

void livro::PdfPageWalk::Reattach(QPDF& pdf) {
  // Rebuilt from the root down because the held values belong to the earlier QPDF; seen_ holds
  // only object numbers and stays valid.
  livro::Inherited has;
  for (Frame& frame : stack_) {
    frame.Node = pdf.getObjectByObjGen(frame.Og);
    Merge(has, frame.Node);
    frame.Has = has;
  }
}

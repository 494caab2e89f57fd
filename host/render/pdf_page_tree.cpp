// ForEachPdfPage: a depth-first walk of /Kids, the inheritable attributes carried down.
#include "host/render/pdf_page_tree.h"

#include <set>
#include <stdexcept>

namespace {

// Walks the page tree depth first with an explicit stack, one frame per open node, so deep nesting
// does not use up the call stack. Entering a node reports it, copies the attributes carried from
// above and lays the node's own over them. A page is then compared with the top frame, so its
// callback gets just what it lacks.
constexpr const char* kInheritable[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

struct Frame {
  QPDFObjectHandle Node;
  int Next = 0;     // the next of its kids
  TkInherited Has;  // what its pages inherit
};

}  // namespace

void ForEachPdfPage(QPDF& pdf, const std::function<void(QPDFObjectHandle node)>& onNode,
                    const std::function<void(QPDFObjectHandle page, const TkInherited&)>& onPage) {
  std::set<QPDFObjGen> seen;
  std::vector<Frame> stack;
  const auto enter = [&](QPDFObjectHandle node, const TkInherited& above) {
    // Only indirect nodes have an identity to record. A node listed twice is refused here even
    // when it does not contain itself.
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) {
      throw std::runtime_error("a árvore de páginas tem um ciclo");
    }
    onNode(node);
    Frame frame{node, 0, above};
    for (const char* key : kInheritable) {
      QPDFObjectHandle value = node.getKey(key);
      if (value.isNull()) continue;
      bool replaced = false;
      for (auto& [name, held] : frame.Has) {
        if (name == key) {
          held = value;
          replaced = true;
        }
      }
      if (!replaced) frame.Has.emplace_back(key, value);
    }
    stack.push_back(std::move(frame));
  };
  enter(pdf.getRoot().getKey("/Pages"), {});
  TkInherited lacking;
  while (!stack.empty()) {
    Frame& top = stack.back();
    QPDFObjectHandle kids = top.Node.getKey("/Kids");
    // A node whose /Kids is absent or not an array is popped without giving pages.
    if (!kids.isArray() || top.Next >= kids.getArrayNItems()) {
      stack.pop_back();
      continue;
    }
    QPDFObjectHandle kid = kids.getArrayItem(top.Next++);
    if (!kid.isDictionary()) throw std::runtime_error("a árvore de páginas tem um item inválido");
    if (kid.getKey("/Type").isNameAndEquals("/Pages") || kid.hasKey("/Kids")) {
      // `enter` pushes onto the stack, which may move the frames, so `top` is not used after it.
      const TkInherited above = top.Has;
      enter(kid, above);
      continue;
    }
    lacking.clear();
    for (const auto& [name, value] : top.Has) {
      if (!kid.hasKey(name)) lacking.emplace_back(name, value);
    }
    onPage(kid, lacking);
  }
}

// A PDF's page tree walked in page order, each page read only when its turn comes, with the
// attributes it inherits from the nodes above it.
#pragma once

// qpdf's shared pointers without the old PointerHolder type.
#define POINTERHOLDER_TRANSITION 4
#include <functional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <utility>
#include <vector>

/// Attributes a page lacks and takes from the nearest node above it that has them.
using TkInherited = std::vector<std::pair<std::string, QPDFObjectHandle>>;

/// Calls `onNode` for each node of the tree (not a page) and `onPage` for each page, in order,
/// with what the page inherits. Raises std::runtime_error when the tree has a loop.
void ForEachPdfPage(QPDF& pdf, const std::function<void(QPDFObjectHandle node)>& onNode,
                    const std::function<void(QPDFObjectHandle page, const TkInherited&)>& onPage);

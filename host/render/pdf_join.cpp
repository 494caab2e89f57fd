// PDF joining with qpdf: pages copied from each part, outlines linked, page labels renumbered.
#include "host/render/pdf_join.h"

// qpdf's shared pointers without the old PointerHolder type.
#define POINTERHOLDER_TRANSITION 4
#include <cstdlib>
#include <exception>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "host/render/render_error.h"

namespace {

using Object = QPDFObjectHandle;

// The joined outline: the top-level bookmarks of every part, linked in order under one root.
class JoinedOutline {
 public:
  explicit JoinedOutline(QPDF& target) : target_(target) {}

  void AddPart(QPDF& part) {
    Object root = part.getRoot().getKey("/Outlines");
    if (!root.isDictionary() || !root.getKey("/First").isDictionary()) return;
    Object copied = target_.copyForeignObject(root);
    if (root_.isNull()) {
      root_ = target_.makeIndirectObject(Object::newDictionary());
      root_.replaceKey("/Type", Object::newName("/Outlines"));
    }
    Object item = copied.getKey("/First");
    if (!last_.isNull()) {
      last_.replaceKey("/Next", item);
      item.replaceKey("/Prev", last_);
    } else {
      root_.replaceKey("/First", item);
    }
    for (; item.isDictionary(); item = item.getKey("/Next")) {
      item.replaceKey("/Parent", root_);
      last_ = item;
    }
    if (copied.getKey("/Count").isInteger()) {
      const long long count = copied.getKey("/Count").getIntValue();
      count_ += count < 0 ? -count : count;
      negative_ = negative_ || count < 0;
    }
  }

  void Install() {
    if (root_.isNull()) return;
    root_.replaceKey("/Last", last_);
    root_.replaceKey("/Count", Object::newInteger(negative_ ? -count_ : count_));
    target_.getRoot().replaceKey("/Outlines", root_);
  }

 private:
  QPDF& target_;
  Object root_ = Object::newNull();
  Object last_ = Object::newNull();
  long long count_ = 0;
  bool negative_ = false;
};

// Pages without a label text show their page number in the joined file, as in one file.
void NumberUnlabelledPages(std::vector<Object>& labels, std::size_t from) {
  for (std::size_t i = from; i + 1 < labels.size(); i += 2) {
    Object& label = labels[i + 1];
    if (!labels[i].isInteger() || !label.isDictionary() || label.hasKey("/P")) continue;
    label = label.shallowCopy();
    label.replaceKey("/St", Object::newInteger(labels[i].getIntValue() + 1));
  }
}

void SetInfo(QPDF& target, QPDF& first, const TkDocumentInfo& info) {
  Object dict = Object::newDictionary();
  Object source = first.getTrailer().getKey("/Info");
  for (const char* key : {"/Producer", "/CreationDate", "/ModDate"}) {
    if (source.isDictionary() && source.getKey(key).isString()) {
      dict.replaceKey(key, Object::newString(source.getKey(key).getStringValue()));
    }
  }
  const std::pair<const char*, const std::string*> fields[] = {{"/Title", &info.Title},
                                                               {"/Author", &info.Author},
                                                               {"/Subject", &info.Subject},
                                                               {"/Creator", &info.Creator}};
  for (const auto& [key, value] : fields) {
    if (!value->empty()) dict.replaceKey(key, Object::newUnicodeString(*value));
  }
  target.getTrailer().replaceKey("/Info", target.makeIndirectObject(dict));
}

void Join(const std::vector<std::string>& parts, const std::string& target,
          const TkDocumentInfo& info) {
  QPDF joined;
  joined.emptyPDF();
  QPDFPageDocumentHelper pages(joined);
  JoinedOutline outline(joined);
  std::vector<Object> labels;
  bool anyLabel = false;
  // The parts stay open until the joined file is written: their page contents are read then.
  std::vector<std::unique_ptr<QPDF>> sources;
  long long pageCount = 0;
  for (const std::string& path : parts) {
    auto part = std::make_unique<QPDF>();
    part->processFile(path.c_str());
    const std::vector<QPDFPageObjectHelper> partPages = QPDFPageDocumentHelper(*part).getAllPages();
    for (const QPDFPageObjectHelper& page : partPages) pages.addPage(page, false);
    QPDFPageLabelDocumentHelper partLabels(*part);
    if (!partPages.empty()) {
      const auto last = static_cast<long long>(partPages.size()) - 1;
      if (partLabels.hasPageLabels()) {
        anyLabel = true;
        const std::size_t from = labels.size();
        partLabels.getLabelsForPageRange(0, last, pageCount, labels);
        NumberUnlabelledPages(labels, from);
      } else {
        // Pages without labels keep showing their numbers after the join.
        labels.push_back(Object::newInteger(pageCount));
        labels.push_back(Object::parse("<< /S /D /St " + std::to_string(pageCount + 1) + " >>"));
      }
    }
    outline.AddPart(*part);
    pageCount += static_cast<long long>(partPages.size());
    sources.push_back(std::move(part));
  }
  outline.Install();
  if (anyLabel) {
    Object tree = Object::newDictionary();
    tree.replaceKey("/Nums", Object::newArray(labels));
    joined.getRoot().replaceKey("/PageLabels", joined.makeIndirectObject(tree));
  }
  if (!sources.empty()) {
    Object mode = sources.front()->getRoot().getKey("/PageMode");
    if (mode.isName()) joined.getRoot().replaceKey("/PageMode", mode.shallowCopy());
    SetInfo(joined, *sources.front(), info);
  }
  QPDFWriter writer(joined, target.c_str());
  // The parts' streams are copied as they are, not decoded and compressed again.
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setCompressStreams(false);
  if (!sources.empty()) writer.setMinimumPDFVersion(sources.front()->getPDFVersion());
  writer.write();
}

}  // namespace

void JoinPdfFiles(const std::vector<std::string>& parts, const std::string& target,
                  const TkDocumentInfo& info) {
  try {
    Join(parts, target, info);
  } catch (const std::exception& e) {
    throw ERenderError("Não foi possível juntar as partes do PDF em '" + target + "': " + e.what());
  }
}

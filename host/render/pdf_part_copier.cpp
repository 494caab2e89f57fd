// PdfPartCopier: objects reached from what the caller numbers, written one at a time.
#include "host/render/pdf_part_copier.h"

#include <cstring>
#include <qpdf/Buffer.hh>

namespace {

// A dictionary key as a PDF name: as it is when it holds only regular characters.
void AppendName(std::string& into, const std::string& name) {
  // Starts at 1 to pass over the leading slash, itself one of the characters looked for. A name
  // such as "/A B" is written escaped, as "/A#20B".
  for (std::size_t i = 1; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c <= 32 || c >= 127 || std::strchr("()<>[]{}/%#", c) != nullptr) {
      into += QPDFObjectHandle::newName(name).unparse();
      return;
    }
  }
  into += name;
}

}  // namespace

// Must come before the first reference to the object: Number then finds the entry and does not
// queue the object. A direct object has no number and is ignored.
void livro::PdfPartCopier::MapTo(const QPDFObjectHandle& object, std::uint32_t number) {
  if (object.isIndirect()) numbers_[Key(object.getObjGen())] = number;
}

std::uint32_t livro::PdfPartCopier::Page(
    const QPDFObjectHandle& page, std::uint32_t parent,
    const std::vector<std::pair<std::string, QPDFObjectHandle>>& inherited) {
  const std::uint64_t key = Key(page.getObjGen());
  // Registered before it is written, so that WriteObject writes the page instead of setting it
  // aside.
  pages_.insert(key);
  Override(page, "/Parent", std::to_string(parent) + " 0 R");
  for (const auto& [name, value] : inherited) {
    std::string text;
    Append(text, value);
    Override(page, name, std::move(text));
  }
  const auto waiting = waiting_.find(key);
  if (waiting == waiting_.end()) return Number(page);
  // References already written use the number the page got when first reached, so it is queued
  // again under that number.
  pending_.push_back(waiting->second);
  const std::uint32_t number = waiting->second.second;
  waiting_.erase(waiting);
  return number;
}

void livro::PdfPartCopier::WriteStrayPages(std::uint32_t parent) {
  // Draining one stray page may reach others, so the first entry is taken afresh each time. Page
  // removes the entry it is given, which lets the loop end.
  while (!waiting_.empty()) {
    const auto [og, number] = waiting_.begin()->second;
    Page(part_->getObjectByObjGen(og), parent, {});
    Drain();
  }
}

void livro::PdfPartCopier::Override(const QPDFObjectHandle& object, const std::string& key,
                                    std::string value) {
  overrides_[Key(object.getObjGen())][key] = std::move(value);
}

void livro::PdfPartCopier::Hold(const QPDFObjectHandle& object) {
  hold_ = Key(object.getObjGen());
  holding_ = true;
}

std::uint32_t livro::PdfPartCopier::Number(const QPDFObjectHandle& object) {
  const QPDFObjGen og = object.getObjGen();
  // The number is recorded before the object is written, so objects that refer to each other get
  // plain references instead of endless recursion. Only the first request queues the object.
  const auto [at, added] = numbers_.try_emplace(Key(og), 0);
  if (added) {
    at->second = out_.Reserve();
    pending_.emplace_back(og, at->second);
  }
  return at->second;
}

void livro::PdfPartCopier::Append(std::string& into, QPDFObjectHandle value) {
  if (value.isIndirect()) {
    into += std::to_string(Number(value));
    into += " 0 R";
    return;
  }
  switch (value.getTypeCode()) {
    case ::ot_array:
      into += '[';
      for (QPDFObjectHandle item : value.aitems()) {
        Append(into, item);
        into += ' ';
      }
      into += ']';
      break;
    case ::ot_dictionary:
      AppendDictionary(into, value, 0);
      into += ">>";
      break;
    default:
      into += value.unparse();
  }
}

// The dictionary without its closing ">>", with the overrides of the object `key` (0: none).
void livro::PdfPartCopier::AppendDictionary(std::string& into, QPDFObjectHandle dict,
                                            std::uint64_t key) {
  // 0 is free to mean a direct dictionary, since indirect objects are numbered from 1.
  const auto found = key == 0 ? overrides_.end() : overrides_.find(key);
  const std::unordered_map<std::string, std::string>* replaced =
      found == overrides_.end() ? nullptr : &found->second;
  into += "<<";
  for (auto [name, value] : dict.ditems()) {
    // Keys with an override are passed over here and written below, so none appears twice; an
    // empty override is skipped there too, which leaves the key out.
    if (replaced && replaced->count(name) > 0) continue;
    AppendName(into, name);
    into += ' ';
    Append(into, value);
    into += '\n';
  }
  if (replaced) {
    for (const auto& [name, value] : *replaced) {
      if (value.empty()) continue;
      AppendName(into, name);
      into += ' ';
      into += value;
      into += '\n';
    }
  }
}

void livro::PdfPartCopier::Drain() {
  while (!pending_.empty()) {
    // Copied and removed before writing, because WriteObject may append to the queue.
    const auto [og, number] = pending_.front();
    pending_.pop_front();
    WriteObject(og, number);
  }
}

void livro::PdfPartCopier::WriteObject(const QPDFObjGen& og, std::uint32_t number) {
  QPDFObjectHandle object = part_->getObjectByObjGen(og);
  const std::uint64_t key = Key(og);
  body_.clear();
  if (object.isStream()) {
    // The data as stored, with the length it has: its /Length may be an object of its own.
    const std::shared_ptr<Buffer> data = object.getRawStreamData();
    Override(object, "/Length", std::to_string(data->getSize()));
    AppendDictionary(body_, object.getDict(), key);
    body_ += ">>\nstream\n";
    out_.BeginObject(number);
    out_.Write(body_);
    out_.Write(std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
    out_.Write("\nendstream");
    out_.EndObject();
  } else if (object.isDictionary()) {
    // A page reached through another object, such as a link, before its turn lacks its new /Parent
    // and inherited attributes. It waits under its number, and returning here keeps its overrides
    // and the part's object for the later write.
    if (pages_.count(key) == 0 && object.getKey("/Type").isNameAndEquals("/Page")) {
      waiting_.try_emplace(key, og, number);
      return;
    }
    AppendDictionary(body_, object, key);
    // The held dictionary stays open for the caller to extend; its number is already reserved, so
    // references to it hold.
    if (holding_ && key == hold_) {
      held_ = {number, std::move(body_)};
      body_ = {};
    } else {
      body_ += ">>";
      out_.WriteObject(number, body_);
    }
  } else {
    // Append writes an indirect object as a reference, which here would make the object refer to
    // itself; the shallow copy is direct, so its contents are written.
    Append(body_, object.isIndirect() ? object.shallowCopy() : object);
    out_.WriteObject(number, body_);
  }
  overrides_.erase(key);
  // What was written is not read again (references to it are by number): the part's copy of it
  // is let go. Not for null, which would drop the dictionary entries that refer to it.
  part_->replaceObject(og, QPDFObjectHandle::newInteger(0));
}

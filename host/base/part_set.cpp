// Parts by type, made on first use.
#include "host/base/part_set.h"

namespace livro {

PartSet::PartSet() = default;

// A later part may hold on to an earlier one: they go in the reverse order of their making.
PartSet::~PartSet() {
  while (!parts_.empty()) parts_.pop_back();
}

void* PartSet::Find(std::type_index type, Maker make) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [kind, part] : parts_) {
    if (kind == type) return part.get();
  }
  return parts_.emplace_back(type, make()).second.get();
}

}  // namespace livro

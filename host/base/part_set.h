// One object of each type, made on first use and kept until its owner goes: what a run context or
// a database keeps of its own.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

namespace livro {

/// Parts by type, each default-constructed on first use (under a lock) and destroyed with the set,
/// the last made first. A part used by more than one thread locks what it holds itself.
class PartSet {
 public:
  PartSet();
  ~PartSet();
  PartSet(const PartSet&) = delete;
  PartSet& operator=(const PartSet&) = delete;

  /// The part of type `T`.
  template <class T>
  T& Part() {
    return *static_cast<T*>(
        Find(typeid(T), [] { return std::shared_ptr<void>(std::make_shared<T>()); }));
  }

 private:
  using Maker = std::shared_ptr<void> (*)();
  void* Find(std::type_index type, Maker make);

  std::mutex mutex_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> parts_;
};

}  // namespace livro

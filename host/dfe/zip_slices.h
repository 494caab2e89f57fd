// An archive read a slice of its central directory at a time: libzip keeps the directory of
// every member it opens (about 260 bytes a member), so a large .zip is opened as several
// archives, each over a source that shows the file's bytes up to the end of one slice of the
// directory followed by an end record for that slice alone.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct zip;

namespace livro::dfe {

/// Members of each slice.
inline constexpr std::size_t kZipSliceMembers = 1024;

/// Calls `use` with the archive of each slice of at most `perSlice` members of the .zip file at
/// `path`, in the order of its directory; an archive that holds no more than `perSlice` members,
/// or whose end records this reading does not follow (a multi-disk archive, say), is opened
/// whole. Raises XmlError naming `path` when libzip cannot open it.
void ForEachZipSlice(const std::string& path, std::size_t perSlice,
                     const std::function<void(zip* archive)>& use);

}  // namespace livro::dfe

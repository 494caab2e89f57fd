// A .zip read a slice of its directory at a time shows every member once, in order, with its
// bytes, as the whole archive does; an archive whose directory is damaged still fails clearly.
#include "host/dfe/zip_slices.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/dfe/dfe_sources.h"
#include "host/dfe/xml_source.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

struct ZipSpec {
  std::size_t Count = 0;
  bool Comments = false;  // an archive comment and a comment on every member
};

// Writes the archive and answers its members (a tenth of them stored, the rest deflated).
Members Write(const std::string& path, const ZipSpec& spec) {
  Members members;
  for (std::size_t i = 0; i < spec.Count; ++i) {
    // Names are unique and lengths vary, so a lost, repeated or swapped member shows up. Member
    // 123, for example, is pasta1/nota123.xml with 23 times the letter x.
    members.emplace_back(
        "pasta" + std::to_string(i / 100) + "/nota" + std::to_string(i) + ".xml",
        "<nota n=\"" + std::to_string(i) + "\">" + std::string(i % 50, 'x') + "</nota>");
  }
  if (members.empty()) {  // libzip writes no file for an empty archive: its end record alone
    // The record is 22 bytes, 4 of signature and 18 zeros. The zeros need an explicit count, since
    // a plain literal would end at the first one.
    std::ofstream(path, std::ios::binary) << std::string("PK\x05\x06", 4) << std::string(18, '\0');
    return members;
  }
  int code = 0;
  // Cases reuse one path, so the archive of the case before has to be discarded, not added to.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (z == nullptr) throw std::runtime_error("zip_open");
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto& [name, bytes] = members[i];
    // libzip does not copy this buffer and reads it only in zip_close. The vector must therefore
    // be complete before this loop and stay untouched until the archive is closed.
    zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    const zip_int64_t at = zip_file_add(z, name.c_str(), src, 0);
    if (at < 0) throw std::runtime_error("zip_file_add");
    if (i % 10 == 0) zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
    if (spec.Comments) {
      const std::string comment = "comentário " + std::to_string(i);
      zip_file_set_comment(z, static_cast<zip_uint64_t>(at), comment.data(),
                           static_cast<zip_uint16_t>(comment.size()), 0);
    }
  }
  if (spec.Comments) zip_set_archive_comment(z, "arquivo do escritório", 21);
  // The file is written here, so this is where errors of compression or of the disk appear.
  if (zip_close(z) != 0) throw std::runtime_error("zip_close");
  return members;
}

// What the slices show: every member's name and bytes, and how many archives were opened.
Members Read(const std::string& path, std::size_t perSlice, int& archives) {
  Members seen;
  archives = 0;
  livro::dfe::ForEachZipSlice(path, perSlice, [&](zip* z) {
    ++archives;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    // Indexes start again at zero in each slice. Appending to seen across the calls is what
    // rebuilds the order of the whole archive.
    for (zip_int64_t i = 0; i < n; ++i) {
      const auto index = static_cast<zip_uint64_t>(i);
      zip_stat_t st;
      if (zip_stat_index(z, index, 0, &st) != 0) throw std::runtime_error("zip_stat_index");
      // This is the size after decompression, so one read must fill the buffer exactly; a shorter
      // one is treated as an error.
      std::string bytes(static_cast<std::size_t>(st.size), '\0');
      zip_file_t* f = zip_fopen_index(z, index, 0);
      if (f == nullptr) throw std::runtime_error("zip_fopen_index");
      const zip_int64_t got = zip_fread(f, bytes.data(), bytes.size());
      // Closed before the count is checked, so the exception below leaves no member open.
      zip_fclose(f);
      if (got != static_cast<zip_int64_t>(bytes.size())) throw std::runtime_error("zip_fread");
      // The name belongs to the open archive, so it is copied into seen while the slice is still
      // at hand.
      seen.emplace_back(zip_get_name(z, index, 0), std::move(bytes));
    }
  });
  return seen;
}

class ZipSlices : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = livro_test::FreshTestFolder("livro-zip-slices"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// The number of archives is the member count divided by the slice size, rounded up: 50 by 7 gives
// seven full slices and one of a single member, so 8. An empty archive is still shown once. In the
// ZIP64 case the first slice has 66000 members, above the 65535 of the plain end record, so the
// slice itself needs ZIP64 too.
TEST_F(ZipSlices, EveryMemberOnceInOrderWithItsBytes) {
  struct Case {
    const char* name;
    ZipSpec spec;
    std::size_t perSlice;
    int archives;
  };
  const Case cases[] = {
      {"fewer members than a slice: the archive whole", {5, false}, 8, 1},
      {"as many as a slice", {8, false}, 8, 1},
      {"slices and a short last one", {50, false}, 7, 8},
      {"an exact multiple", {21, false}, 7, 3},
      {"comments on the archive and on every member", {30, true}, 4, 8},
      {"one member a slice", {3, false}, 1, 3},
      {"an empty archive", {0, false}, 4, 1},
      // More members than the plain end record counts: the ZIP64 records, read and written.
      {"ZIP64", {70000, false}, 66000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("notas.zip");
    const Members written = Write(path, c.spec);
    int archives = 0;
    const Members seen = Read(path, c.perSlice, archives);
    EXPECT_EQ(archives, c.archives);
    EXPECT_EQ(seen.size(), written.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both lists, which can hold 70000
    // members.
    EXPECT_TRUE(seen == written) << "the slices show other members or bytes";
  }
}

TEST_F(ZipSlices, TheInputsOfAnImportCountAndShowEveryMemberOfALargeArchive) {
  const std::string path = Path("notas.zip");
  // Five short of three whole slices, so the count also has to be right when the last slice is not
  // full.
  const std::size_t count = 3 * livro::dfe::kZipSliceMembers - 5;
  const Members written = Write(path, {count, false});
  const livro::dfe::XmlInputs inputs({path});
  EXPECT_EQ(inputs.Count(), count);
  std::size_t shown = 0;
  inputs.Visit([&](const std::string& name, std::string_view bytes) {
    // This leaves only the lambda, not the test. It guards the index into written should more
    // members be shown than exist.
    ASSERT_LT(shown, written.size());
    // Members are named by the archive's path, a colon and their own name, the form error messages
    // use as well.
    EXPECT_EQ(name, path + ":" + written[shown].first);
    EXPECT_EQ(bytes, written[shown].second);
    ++shown;
  });
  // The checks inside the visit cannot notice members that were never shown; this one does.
  EXPECT_EQ(shown, count);
}

TEST_F(ZipSlices, ADamagedArchiveIsRefusedNamingIt) {
  const std::string path = Path("notas.zip");
  Write(path, {40, false});
  const auto size = fs::file_size(path);
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"a directory entry overwritten",
       [&] {
         // The middle of the directory: the slices cannot be cut, libzip says why.
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         std::string bytes((std::istreambuf_iterator<char>(f)), {});
         // Searching backwards from 200 bytes before the end skips the end record and the last
         // entries, so the damaged entry has intact ones after it.
         const auto at = bytes.rfind("PK\x01\x02", bytes.size() - 200);
         f.seekp(static_cast<std::streamoff>(at));
         // The bytes reach the disk at the latest when f closes at the end of the lambda, before
         // the archive is read.
         f.write("XXXX", 4);
       }},
      {"cut short", [&] { fs::resize_file(path, size / 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each damage starts from an intact archive; otherwise the second case would cut a file that
    // is already broken.
    Write(path, {40, false});
    c.damage();
    try {
      int archives = 0;
      Read(path, 8, archives);
      ADD_FAILURE() << "read";
    } catch (const livro::dfe::XmlError& e) {
      EXPECT_EQ(e.File(), path);
      // Searching from position 0 and expecting 0 tests for a prefix. The reason in the
      // parentheses is left open, as it differs with the damage.
      EXPECT_EQ(e.Problem().rfind("arquivo .zip ilegível (", 0), 0u) << e.Problem();
    }
  }
}

}  // namespace

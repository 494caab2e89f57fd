// Helpers of the renderer tests: a scratch folder, file reading, running poppler tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/engine/page.h"

/// A fresh empty folder per test, removed afterwards.
class ScratchFolder {
 public:
  // The suite, test name and process number make the folder's name, so tests running in parallel
  // processes don't share one. It must be built inside a running test, since the name comes from
  // the current test.
  ScratchFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            (std::string("render-") + info->test_suite_name() + "-" + info->name() + "-" +
             std::to_string(::getpid()));
    // An earlier run that was killed may have left a folder of the same name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  /// Names of the files in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename().string());
    // Directory iteration has no set order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  // Binary mode keeps line ends as they are in the file. A file that can't be opened gives an
  // empty text.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Standard output of a shell command (its arguments are test-made paths without quotes).
inline std::string RunCommand(const std::string& command) {
  struct PipeCloser {
    // A stream from popen must be closed with pclose, which also waits for the command to end.
    void operator()(std::FILE* f) const { ::pclose(f); }
  };
  std::unique_ptr<std::FILE, PipeCloser> pipe(::popen(command.c_str(), "r"));
  // An empty result makes the callers' text searches fail, so a command that can't start shows up
  // as a failed check.
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

// Alignment 0 is left, 1 right and 2 centred. The height of 1 is one line of a text page; tests
// that need a taller box set it afterwards.
inline livro::PageText Text(double x, double y, double width, const std::string& text,
                            int alignment = 0) {
  livro::PageText t;
  t.X = x, t.Y = y, t.Width = width, t.Height = 1, t.Text = text, t.Alignment = alignment;
  return t;
}

inline livro::PageShape Shape(livro::ShapeKind kind, double x, double y, double width,
                              double height) {
  livro::PageShape s;
  s.Kind = kind, s.X = x, s.Y = y, s.Width = width, s.Height = height;
  return s;
}

inline livro::Page TextPage(int columns, int lines) {
  livro::Page page;
  page.Mode = livro::LayoutMode::Text;
  page.Width = columns, page.Height = lines;
  return page;
}

// Units here are points, and 842 by 595 is A4 on its side.
inline livro::Page GraphicPage() {
  livro::Page page;
  page.Mode = livro::LayoutMode::Graphic;
  page.Width = 842, page.Height = 595;
  return page;
}

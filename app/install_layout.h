// Where the program's own parts are, relative to the program: the report module in the private
// library folder, the layouts in the data folder (the same shape in the build tree and installed).
#pragma once

#include <filesystem>

/// The folder of the running program; raises std::runtime_error when it cannot be read.
std::filesystem::path ProgramDirectory();
/// <prefix>/lib/livro-icms beside the program's bin/: the host library and the report module.
std::filesystem::path PrivateLibraryDirectory();
/// <prefix>/share/livro-icms/layouts beside the program's bin/: the book's report layouts.
std::filesystem::path LayoutsDirectory();
/// <prefix>/share/livro-icms/data beside the program's bin/: the tables the EFD import ships.
std::filesystem::path DataTablesDirectory();
/// <prefix>/share/livro-icms/web beside the program's bin/: the local web page's files.
std::filesystem::path WebDirectory();

// The paths of a run, from its job and establishments.
#include "app/run/run_paths.h"

#include "host/render/output.h"

namespace livro {

std::vector<RunPath> RunPaths(const PrintJob& job, TkClientDataSet* establishments) {
  const bool png = job.Output.Kind == OutputKind::Png;
  std::vector<RunPath> paths;
  // The database is the only entry with the last flag set; the flag before it marks PNG output.
  if (job.Database) paths.push_back({"--db", *job.Database, false, true});
  if (job.Trace) paths.push_back({"--trace", *job.Trace, false, false});
  if (job.DumpPages) paths.push_back({"--dump-pages", *job.DumpPages, false, false});
  if (job.Manifest) paths.push_back({"--manifest", *job.Manifest, false, false});
  // With --split but no list, neither -o nor any split file is included. With a list, each row
  // gives one entry: --trace and three establishments make four paths, besides the database when
  // --db is given.
  if (!job.Split) {
    paths.push_back({"--output", job.Output.Path, png, false});
  } else if (establishments != nullptr) {
    for (establishments->First(); !establishments->Eof(); establishments->Next()) {
      const auto company = establishments->FieldByName("CodigoEmpresa").AsInteger();
      const auto establishment = establishments->FieldByName("CodigoEstab").AsInteger();
      paths.push_back({"--split",
                       SplitFileName(job.Output.Path, static_cast<int>(company),
                                     static_cast<int>(establishment)),
                       png, false});
    }
    // The loop leaves the cursor past the end; later users of the list expect the first row.
    establishments->First();
  }
  return paths;
}

}  // namespace livro

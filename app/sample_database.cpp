// Building the sample database from the scripts compiled into the program.
#include "app/sample_database.h"

#include "app/embedded_scripts.h"
#include "host/db/run_snapshot.h"
#include "host/render/temp_file.h"

// Turns the embedded scripts into strings, each built once on first use, and runs them to create
// the sample in memory or in a file. The schema runs before the data, which needs its tables. The
// file is built under a temporary name and committed after the database object is gone.
const std::string& SchemaScript() {
  static const std::string script(kEmbeddedSchemaSql);
  return script;
}

const std::string& StatesScript() {
  static const std::string script(kEmbeddedStatesSql);
  return script;
}

const std::string& SampleScript() {
  static const std::string script(kEmbeddedSampleSql);
  return script;
}

livro::Database OpenSampleDatabase() {
  livro::Database db = livro::Database::OpenMemory();
  db.ExecScript(SchemaScript());
  db.ExecScript(SampleScript());
  return db;
}

void WriteSampleDatabase(const std::string& path) {
  livro::TempFile temp(path);
  // Ends TempFile's own writing before the database opens the same path.
  temp.Close();
  {
    livro::Database db = livro::Database::OpenFile(temp.TempPath());
    UseWriteAheadLog(db);
    db.ExecScript(SchemaScript());
    db.ExecScript(SampleScript());
  }
  temp.Commit();
}

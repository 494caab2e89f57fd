// A served run's job in, its result out.
#include "app/web/child_job.h"

#include <csignal>
#include <exception>
#include <optional>
#include <string>

#include "app/app_error.h"
#include "app/interrupt.h"
#include "app/job/job_fields.h"
#include "app/web/child_process.h"
#include "host/base/exception.h"

using nlohmann::json;

// Reads one job line, hands the parsed job to `work` and writes the outcome as the run's last
// event. An error raised on the way becomes a result too, so the server gets a status and a
// message instead of silence. What `work` returns must hold an integer "status", since that
// becomes the return value.
int RunChildJob(const char* missingJob, const std::function<json(const livro::PrintJob&)>& work) {
  InstallInterruptHandlers();
  std::signal(SIGPIPE, SIG_IGN);  // a server that went away is seen on the next write
  json result = {{"status", kExitRunFailed}};
  try {
    const std::optional<std::string> line = ReadServerLine();
    // Parsing without exceptions lets no line, an empty line and broken JSON all fail the
    // is_object test below and end as `missingJob`.
    const json spec = json::parse(line.value_or(""), nullptr, false);
    if (!spec.is_object() || !spec.contains("job")) throw Exception(missingJob);
    result = work(livro::JobFromJson(spec["job"]));
  } catch (const AppError& e) {
    result = {{"status", e.Status()}, {"error", e.what()}};
  } catch (const std::exception& e) {
    result = {{"status", kExitRunFailed}, {"error", e.what()}};
  }
  WriteChildEvent({{"result", result}});
  return result["status"].get<int>();
}

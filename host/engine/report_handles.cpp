// The registry of live reports by their 32-bit handle.
#include <map>
#include <mutex>

#include "host/base/exception.h"
#include "host/engine/report_impl.h"

namespace {

/// Handles start away from small numbers so that a stray integer is rarely a live report.
constexpr std::int32_t kFirstHandle = 0x00A10001;

std::mutex gHandlesMutex;
std::map<std::int32_t, TkrwReport*> gReports;
std::int32_t gNextHandle = kFirstHandle;

}  // namespace

std::int32_t RegisterReportHandle(TkrwReport* report) {
  std::lock_guard<std::mutex> lock(gHandlesMutex);
  for (;;) {
    std::int32_t handle = gNextHandle;
    gNextHandle = gNextHandle == INT32_MAX ? kFirstHandle : gNextHandle + 1;
    if (handle != 0 && gReports.count(handle) == 0) {
      gReports.emplace(handle, report);
      return handle;
    }
  }
}

void UnregisterReportHandle(std::int32_t handle) {
  std::lock_guard<std::mutex> lock(gHandlesMutex);
  gReports.erase(handle);
}

TkrwReport* FindReportByHandle(std::int32_t handle) {
  std::lock_guard<std::mutex> lock(gHandlesMutex);
  auto it = gReports.find(handle);
  return it == gReports.end() ? nullptr : it->second;
}

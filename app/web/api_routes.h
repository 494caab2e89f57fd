// The JSON API the page calls: lists, the form's state, print, preview.
#pragma once

#include "app/web/web_server.h"
#include "host/engine/base_dll.h"

namespace httplib {
class Server;
}
class RunSlot;
class PrintJob;
class Preview;

struct ApiContext {
  const WebServerSettings& settings;
  const TkrwBaseDllClass& reportClass;
  RunSlot& slot;
  PrintJob& job;
  Preview& preview;
};

/// Adds the /api/... routes to `server`; `context` outlives it.
void AddApiRoutes(httplib::Server& server, const ApiContext& context);

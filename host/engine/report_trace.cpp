// The trace of printed sections: one JSON object a line, in printing order.
#include <nlohmann/json.hpp>
#include <ostream>

#include "host/engine/report_impl.h"

// A section that goes over page ends still gives one line, as EmitAcrossPages calls this once,
// before its slicing loop.
void TkrwReport::Impl::Trace(const livro::PrintSource& source,
                             const livro::pqSection& section) const {
  nlohmann::ordered_json line;
  line["pass"] = Pass;
  line["report"] = source.Name;
  line["page"] = PageIndex;
  line["section"] = section.Number;
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  // A source with TraceAllParams, as RepInterno sets it, writes its whole parameter set; otherwise
  // visible labels choose the names, and two labels with one Param share one key.
  if (source.TraceAllParams) {
    for (const std::string& name : source.Params->Names()) {
      params[name] = source.Params->GetValues(name);
    }
  } else {
    for (const auto& label : section.Labels) {
      if (label->Visible && !label->Param.empty()) {
        params[label->Param] = source.Params->GetValues(label->Param);
      }
    }
  }
  line["params"] = std::move(params);
  *Owner.trace_ << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                << '\n';
}

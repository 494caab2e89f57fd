// The terms sub-report: opening and closing terms of a book, registered under the class names
// "kFisRRTermoAbertEncerGrafico" (graphic layout) and "kFisRRTermoAbertEncer" (text layout).
#pragma once

#include "host/engine/sub_report.h"

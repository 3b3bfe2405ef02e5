// The report framework, everything a report is written with: the output model that turns
// writes at (row, column) into bytes, the number and date formats, and the Report with its
// options, state and shared steps. The reports themselves are in reports.h, the menu that
// runs them in reports_menu.h.
#pragma once

#include "reports/output_model.h"
#include "reports/report.h"
#include "reports/report_formats.h"

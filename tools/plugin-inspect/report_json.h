// The JSON report, its schema and the upgrade of an older report: each made by walking the rows of
// testhost/registration_rows.h, so that the three agree with the model by construction.
#pragma once

#include <string>
#include <string_view>

#include "tools/plugin-inspect/json.h"
#include "tools/plugin-inspect/model_names.h"

namespace inspect {

// The registration as the JSON report shows it.
Json reportJson(const Registration &r);

// The rows as a document: for each kind of record, its fields in order, each with its type,
// whether it may be null, whether a report may leave it out, and the rule that decides.
Json reportSchema();

// An earlier report (of format 1, with no "reportFormat") with the fields of this format that
// the grammar can tell: each member's "declared" and "reportFormat". A report of this format is
// given back as it is. False, with `error`, for a text that is no report, or one newer than this
// program writes.
bool upgradeReport(std::string_view text, Json &report, std::string &error);

}  // namespace inspect

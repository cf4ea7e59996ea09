#pragma once

#include <string>

namespace halvorn::cli {

/// The text of --help: commands, options, the --set value forms, the field names with their
/// types (from the record's own field table) and the exit statuses.
std::string HelpText();

/// The two lines shown after a usage error.
std::string UsageHint();

}  // namespace halvorn::cli

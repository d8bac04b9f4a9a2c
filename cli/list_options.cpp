#include "cli/list_options.h"

namespace quorvane::cli {

bool WantsHelp(Args args) {
  for (const std::string_view arg : args) {
    if (arg == "--") return false;  // what follows is a name, not an option
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

bool ParseListOptions(Args args, ListOptions& options, std::FILE* err, unsigned extras) {
  const bool output_wanted = (extras & kOutput) != 0;
  bool names_only = false;  // after "--" every word is a name
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!names_only && arg == "--") {
      names_only = true;
    } else if (names_only) {
      if (!options.list.empty()) {
        std::fprintf(err, "quorvane-cli: only one list can be given\n");
        return false;
      }
      options.list = arg;
    } else if (arg == "--any-length") {
      options.any_length = true;
    } else if ((extras & kJson) != 0 && arg == "--json") {
      options.json = true;
    } else if ((extras & kRecord) != 0 && arg == "--record") {
      if (i + 1 == args.size()) {
        std::fprintf(err, "quorvane-cli: --record needs a file name\n");
        return false;
      }
      options.record = args[++i];
    } else if (output_wanted && (arg == "-o" || arg == "--output")) {
      if (i + 1 == args.size()) {
        std::fprintf(err, "quorvane-cli: %.*s needs a file name\n", static_cast<int>(arg.size()),
                     arg.data());
        return false;
      }
      options.output = args[++i];
    } else if (arg.size() > 1 && arg.starts_with('-')) {
      std::fprintf(err, "quorvane-cli: unknown option %.*s\n", static_cast<int>(arg.size()),
                   arg.data());
      return false;
    } else if (options.list.empty()) {
      options.list = arg;
    } else {
      std::fprintf(err, "quorvane-cli: only one list can be given\n");
      return false;
    }
  }
  if (options.list.empty()) {
    std::fprintf(err, "quorvane-cli: no barcode list given\n");
    return false;
  }
  if (output_wanted && options.output.empty()) {
    std::fprintf(err, "quorvane-cli: no image file given (-o IMAGE)\n");
    return false;
  }
  return true;
}

Outcome ListRefusal(FileProblem problem) {
  return problem == FileProblem::kNone || problem == FileProblem::kMissing ? Outcome::kFailure
                                                                           : Outcome::kUsage;
}

}  // namespace quorvane::cli

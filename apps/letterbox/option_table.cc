/*
 * Turns the pipeline library's option records into the structures getopt_long needs and into the
 * help text. Both are built from the same array, so parsing and help list the same options in the
 * same order. Parsing gets a code from getopt_long and passes it to Find, which leads back to the
 * record.
 */
#include "option_table.h"

namespace pixelprep::letterbox {
namespace {

constexpr size_t kHelpColumn = 22;

OptionTable MakeTable() {
  size_t count = 0;
  const PixelprepOption* records = PixelprepProgramOptions(&count);
  OptionTable table;
  table.short_options = ":";
  // One slot for each possible long-only code after the 256 for short letters; slots that no
  // option uses stay null.
  table.by_code.assign(OptionTable::kFirstLongOnly + count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    const PixelprepOption& record = records[i];
    const bool takes_value = record.kind != PixelprepOptionSwitch;
    // A record at index 3 without a short letter gets code 259, clear of every character.
    const int code = record.short_name != 0 ? record.short_name
                                            : OptionTable::kFirstLongOnly + static_cast<int>(i);
    table.long_options.push_back(
        {record.name, takes_value ? required_argument : no_argument, nullptr, code});
    if (record.short_name != 0) {
      table.short_options += static_cast<char>(record.short_name);
      if (takes_value) table.short_options += ':';
    }
    table.by_code[code] = &record;
  }
  // getopt_long stops at this all-zero record.
  table.long_options.push_back({nullptr, 0, nullptr, 0});
  return table;
}

}  // namespace

const PixelprepOption* OptionTable::Find(int code) const {
  // The -1 that ends parsing fails the range check.
  return code >= 0 && static_cast<size_t>(code) < by_code.size() ? by_code[code] : nullptr;
}

const OptionTable& ProgramOptionTable() {
  static const OptionTable table = MakeTable();
  return table;
}

std::string OptionHelp() {
  size_t count = 0;
  const PixelprepOption* records = PixelprepProgramOptions(&count);
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    const PixelprepOption& record = records[i];
    std::string line = record.short_name != 0
                           ? std::string("  -") + static_cast<char>(record.short_name) + ", --"
                           : std::string("      --");
    line += record.name;
    if (record.metavar != nullptr) line += std::string(" ") + record.metavar;
    // "  -o, --output FILE" has 19 characters and gets 3 spaces; a line of 22 or more gets two, so
    // the text never touches it.
    line += line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "  ";
    const std::string help = record.help;
    for (size_t start = 0;;) {
      const size_t end = help.find('\n', start);
      // On the last line end is npos, and substr stops at the end of the text.
      text += line + help.substr(start, end - start) + "\n";
      if (end == std::string::npos) break;
      line.assign(kHelpColumn, ' ');
      start = end + 1;
    }
  }
  return text;
}

}  // namespace pixelprep::letterbox

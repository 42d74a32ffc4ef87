/*
 * Checks that one array of option records agrees with the getopt tables, the usage text and the
 * argument parser built around it. Each test walks the records that Records() copies out and
 * compares them with one of the three. A new record is thus picked up by the loops, but a new
 * short letter also changes the literal string below, and an option that needs others beside it
 * needs an entry among the companions.
 */
#include "option_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli.h"

namespace pixelprep::letterbox {
namespace {

std::vector<PixelprepOption> Records() {
  size_t count = 0;
  const PixelprepOption* records = PixelprepProgramOptions(&count);
  return {records, records + count};
}

TEST(OptionTable, GetoptTablesHoldEveryRecordOnce) {
  const OptionTable& table = ProgramOptionTable();
  const std::vector<PixelprepOption> records = Records();
  // The leading colon makes getopt return ':' for a missing argument instead of '?'. A colon after
  // a letter means it takes an argument, so s, o and j do, and r, q and h are switches.
  EXPECT_EQ(table.short_options, ":s:o:j:rqh");
  // The extra entry is the terminator with a null name, by which getopt_long finds the end of the
  // table.
  ASSERT_EQ(table.long_options.size(), records.size() + 1);
  EXPECT_EQ(table.long_options.back().name, nullptr);
  for (size_t i = 0; i < records.size(); ++i) {
    const option& o = table.long_options[i];
    SCOPED_TRACE(records[i].name);
    EXPECT_STREQ(o.name, records[i].name);
    // With a null flag getopt_long returns val, which Find then maps back to the record.
    EXPECT_EQ(o.flag, nullptr);
    EXPECT_EQ(o.has_arg,
              records[i].kind == PixelprepOptionSwitch ? no_argument : required_argument);
    // A record without a letter takes its value from its index: the one at index 4 gets
    // kFirstLongOnly + 4, whatever letters come before it.
    EXPECT_EQ(o.val, records[i].short_name != 0 ? records[i].short_name
                                                : OptionTable::kFirstLongOnly + int(i));
    ASSERT_NE(table.Find(o.val), nullptr);
    EXPECT_STREQ(table.Find(o.val)->name, records[i].name);
  }
  // Values that belong to no record: an unused letter, getopt's own end mark, and the first value
  // past the last index.
  EXPECT_EQ(table.Find('x'), nullptr);
  EXPECT_EQ(table.Find(-1), nullptr);
  EXPECT_EQ(table.Find(OptionTable::kFirstLongOnly + int(records.size())), nullptr);
}

TEST(OptionTable, HelpGivesEveryRecordInItsColumn) {
  const std::string usage = Usage();
  for (const PixelprepOption& record : Records()) {
    SCOPED_TRACE(record.name);
    // Both forms put eight characters before the long name, so the names line up with or without a
    // letter.
    std::string head = record.short_name != 0
                           ? std::string("  -") + char(record.short_name) + ", --" + record.name
                           : std::string("      --") + record.name;
    if (record.metavar != nullptr) head += std::string(" ") + record.metavar;
    const std::string first_line(record.help, std::strcspn(record.help, "\n"));
    // The newline and the closing space make the whole head match at the start of a line, so a
    // longer option name that begins the same does not count.
    const size_t at = usage.find("\n" + head + " ");
    ASSERT_NE(at, std::string::npos);
    const size_t text = usage.find_first_not_of(' ', at + 1 + head.size());
    EXPECT_EQ(usage.compare(text, first_line.size(), first_line), 0);
    // Since at is the newline, text - at - 1 is the zero-based column of the help text.
    EXPECT_GE(text - at - 1, 22u);
  }
}

// Every option of the table reaches a place in the configuration.
TEST(OptionTable, ProgramTakesEveryOption) {
  for (const PixelprepOption& record : Records()) {
    const std::string name = record.name;
    if (name == "help" || name == "version") continue;
    SCOPED_TRACE(name);
    // The options some need beside them.
    const std::map<std::string, std::vector<std::string>> companions = {
        {"stride", {"--minimal"}}, {"resize", {"--fit", "crop"}}};
    std::vector<std::string> arguments = {"a.png"};
    if (companions.count(name) != 0) {
      const std::vector<std::string>& with = companions.at(name);
      arguments.insert(arguments.end(), with.begin(), with.end());
    }
    arguments.push_back("--" + name);
    if (record.kind != PixelprepOptionSwitch) {
      // The value comes from the default, else the example, else "p" for a path, else the lowest
      // number allowed.
      arguments.push_back(record.default_text != nullptr       ? record.default_text
                          : record.example != nullptr          ? record.example
                          : record.kind == PixelprepOptionPath ? "p"
                                                               : std::to_string(record.low));
    }
    Config config;
    std::string error;
    EXPECT_EQ(ParseArguments(arguments, &config, &error), Parsed::kRun) << error;
  }
}

}  // namespace
}  // namespace pixelprep::letterbox

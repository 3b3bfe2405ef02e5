// varnholt-setup --check and --repair on tables whose own bytes lie (the test of
// ledger_check_test.cpp on the cases here): a header counting too few records, which --repair
// corrects only where every index holds the records it leaves out; records past the count
// that an add cut short left; a header whose length or end breaks the format; a field list
// that is not the ledger's; a deletion flag neither blank nor '*'; an index marked unique
// whose entries repeat a key. Then one miscounted ledger end to end: checked, repaired,
// checked again, its last item in a report and kept by the next add.
#include "tests/tools/ledger_check_fixture.h"

namespace ledger_check {
namespace {

// Where field n (from 1) of CASHB1 is described in its header.
constexpr long cash_field(int n) { return 32 + 32L * (n - 1); }

// A whole record written past the count and before the end-of-file mark, as an add leaves
// it when it dies before it reaches an index: a copy of record 1 with its own reference.
void add_uncounted_item() {
  std::string bytes = read_file("CASHB1.DBF");
  const std::size_t at = static_cast<std::size_t>(kCashHeader + kCashRecord * count_of("CASHB1.DBF"));
  std::string record = bytes.substr(kCashHeader, kCashRecord);
  record.replace(1, 6, "LEFT01");
  bytes.insert(at, record);
  write_file("CASHB1.DBF", bytes);
}

const std::string kNotChecked = "not checked: its table CASHB1.DBF is damaged";
const std::map<std::string, std::string> kCashIndexesNotChecked = {
    {"CBA2.NDX", kNotChecked}, {"CBA3.NDX", kNotChecked}, {"CBA4.NDX", kNotChecked}, {"CBA5.NDX", kNotChecked}};

// The cash book's four indexes not checked, and the table's verdict.
std::map<std::string, std::string> cash_table_damaged(const std::string& verdict) {
  std::map<std::string, std::string> v = kCashIndexesNotChecked;
  v["CASHB1.DBF"] = "damaged: " + verdict;
  return v;
}

const std::string kAddCutShort =
    "after them the file holds one record that is not counted, left by an add that was cut short: the next add "
    "writes over it";

const Damage kTableDamages[] = {
    // Counts one too few, every index holding the record it leaves out: corrected.
    {"CashBookCountsOneTooFew", [] { set_count("CASHB1.DBF", LedgerCheck::items() - 1); },
     {{"CASHB1.DBF",
       "damaged: the header counts {items-1} records, the file holds {items} whole records and the indexes refer to "
       "record {items}"}},
     1, 0, true,
     {{"CASHB1.DBF",
       "count corrected: the header counted {items-1} records and now counts the {items} that the indexes refer to; "
       "no record was written"},
      {"CBA4.NDX", "ok: {items} entries, kept"}},
     "CASHB1.DBF", "{items}"},
    {"OptionsCountNone", [] { set_count("OPTION1.DBF", 0); },
     {{"OPTION1.DBF",
       "damaged: the header counts 0 records, the file holds 1 whole record and the indexes refer to record 1"}},
     1, 0, true,
     {{"OPTION1.DBF",
       "count corrected: the header counted 0 records and now counts the 1 that the indexes refer to; no record "
       "was written"},
      {"OPT1.NDX", "ok: 1 entry, kept"}},
     "OPTION1.DBF", "1"},
    {"NamesCountOneTooFew", [] { set_count("NAMES1.DBF", LedgerCheck::names() - 1); },
     {{"NAMES1.DBF",
       "damaged: the header counts {names-1} records, the file holds {names} whole records and the indexes refer to "
       "record {names}"}},
     1, 0, true,
     {{"NAMES1.DBF", "count corrected: ..."}, {"NAM1.NDX", "ok: {names} entries, kept"}}, "NAMES1.DBF", "{names}"},
    // One index lacks the record past the count: nothing tells that the table ever counted it.
    {"CountOneTooFewAndAnIndexWithoutTheRecord",
     [] {
       add_item_behind_an_index("CBA4.NDX");
       set_count("CASHB1.DBF", LedgerCheck::items());
     },
     {{"CASHB1.DBF",
       "damaged: the header counts {items} records, the file holds {items+1} whole records and the indexes refer to "
       "record {items+1}; CBA4.NDX holds no entry of record {items+1}"},
      {"CBA4.NDX", "damaged: {items} entries for {items+1} records"}},
     1, 1, false,
     {{"CASHB1.DBF",
       "damaged: the header counts {items} records, the file holds {items+1} whole records and the indexes refer to "
       "record {items+1}; CBA4.NDX holds no entry of record {items+1}; varnholt-setup does not change a table"},
      {"CBA2.NDX", "not repaired: its table CASHB1.DBF is damaged"}}},
    // What an add that died before its index entries leaves: tolerated, and said.
    {"AnUncountedRecordNoIndexRefersTo", add_uncounted_item, {{"CASHB1.DBF", "ok: {items} records; " + kAddCutShort}},
     0, 0, true, {{"CASHB1.DBF", "ok: {items} records, not changed; " + kAddCutShort}}},
    // An add that died after its index entries, before the count: the change flag tells, and
    // the indexes are made again from the counted records.
    {"ChangeCutShortByAnAddAfterItsEntries",
     [] {
       add_item();
       set_count("CASHB1.DBF", LedgerCheck::items());
       overwrite("CASHB1.DBF", 14, "\x01");
     },
     {{"CASHB1.DBF",
       "ok: {items} records; a change was cut short, and the next opening rebuilds its indexes; " + kAddCutShort},
      {"CBA2.NDX", "damaged: {items+1} entries for {items} records"},
      {"CBA3.NDX", "damaged: {items+1} entries for {items} records"},
      {"CBA4.NDX", "damaged: {items+1} entries for {items} records"},
      {"CBA5.NDX", "damaged: {items+1} entries for {items} records"}},
     1, 0, true, {{"CBA2.NDX", "made again: from CASHB1.DBF, {items} entries; a change of its table was cut short"}}},
    // A flush that died after its records and its index blocks, before its count: the change
    // flag tells, the indexes are made again from the counted records and the records past
    // the count are cut off. Without the flag the same file is a header counting too few.
    {"ChangeCutShortByAFlushBeforeItsCount",
     [] {
       for (int i = 0; i < 3; ++i) add_item();
       set_count("CASHB1.DBF", LedgerCheck::items());
       overwrite("CASHB1.DBF", 14, "\x01");
     },
     {{"CASHB1.DBF",
       "ok: {items} records; a change was cut short, and the next opening rebuilds its indexes; after them the "
       "file holds 3 records that are not counted, left by a change that was cut short: the next opening cuts them "
       "off"},
      {"CBA2.NDX", "damaged: ..."},
      {"CBA3.NDX", "damaged: ..."},
      {"CBA4.NDX", "damaged: ..."},
      {"CBA5.NDX", "damaged: ..."}},
     1, 0, true, {{"CBA2.NDX", "made again: from CASHB1.DBF, {items} entries; a change of its table was cut short"}},
     nullptr, nullptr, 3},
    {"HeaderOneByteTooLong", [] { overwrite("CASHB1.DBF", 8, little_endian(kCashHeader + 1, 2)); },
     cash_table_damaged("its header is 418 bytes long, where the header of its 12 fields is 417"), 1, 1, false,
     {{"CASHB1.DBF", "damaged: its header is 418 bytes long, where the header of its 12 fields is 417; "
                     "varnholt-setup does not change a table"},
      {"CBA3.NDX", "not repaired: its table CASHB1.DBF is damaged"}}},
    {"DescriptorsWithoutTheirEnd", [] { overwrite("CASHB1.DBF", kCashHeader - 1, " "); },
     cash_table_damaged("the end of its field descriptors is not marked: byte 416 is 0x20, where 0x0D belongs"), 1, 1,
     false},
    {"TwoFieldsOfOneName", [] { overwrite("CASHB1.DBF", cash_field(8), std::string("NETRECD\0\0\0", 10)); },
     cash_table_damaged("its fields 7 and 8 are both named NETRECD"), 1, 1, false},
    {"AFieldNameWithAByteAbove127", [] { overwrite("CASHB1.DBF", cash_field(5) + 3, "\xC1"); },
     cash_table_damaged("the name of its field 5 holds the byte 0xC1, which no field name holds"), 1, 1, false},
    {"DetailsAMemoWithoutItsFile", [] { overwrite("CASHB1.DBF", cash_field(5) + 11, "M"); },
     cash_table_damaged("its field DETAILS is a memo field (type M), but there is no memo file CASHB1.DBT beside it"),
     1, 1, false},
    {"NetrecdLogical", [] { overwrite("CASHB1.DBF", cash_field(7) + 11, "L"); },
     cash_table_damaged("its field NETRECD is a logical field (type L) of width 8, where a logical field is 1 wide"),
     1, 1, false},
    {"NetrecdWithNineDecimals", [] { overwrite("CASHB1.DBF", cash_field(7) + 17, "\x09"); },
     cash_table_damaged("its field NETRECD has 9 decimals in a width of 8"), 1, 1, false},
    {"NetrecdWith200Decimals", [] { overwrite("CASHB1.DBF", cash_field(7) + 17, "\xC8"); },
     cash_table_damaged("its field NETRECD has 200 decimals in a width of 8"), 1, 1, false},
    // Sound to the format, but not the ledger's fields.
    {"NetrecdWithoutDecimals", [] { overwrite("CASHB1.DBF", cash_field(7) + 17, std::string(1, '\0')); },
     cash_table_damaged("its field 7 is NETRECD N 8, where the ledger has NETRECD N 8.2"), 1, 1, false},
    {"TwoFieldsSwapped",
     [] {
       overwrite("CASHB1.DBF", cash_field(7), std::string("VATRECD\0", 8));
       overwrite("CASHB1.DBF", cash_field(8), std::string("NETRECD\0", 8));
     },
     cash_table_damaged("its field 7 is VATRECD N 8.2, where the ledger has NETRECD N 8.2"), 1, 1, false},
    {"ADeletionFlagThatIsNul", [] { overwrite("NAMES1.DBF", kNamesHeader + 2 * kNameRecord, std::string(1, '\0')); },
     {{"NAMES1.DBF", "damaged: record 3 has the deletion flag 0x00, where a record has a blank or *"},
      {"NAM1.NDX", "not checked: its table NAMES1.DBF is damaged"},
      {"NAM2.NDX", "not checked: its table NAMES1.DBF is damaged"},
      {"NAM3.NDX", "not checked: its table NAMES1.DBF is damaged"}},
     1, 1, false},
    // Made anew: a rebuild would keep the flag.
    {"UniqueFlagOverRepeatedKeys", [] { overwrite("CBA3.NDX", 23, "\x01"); },
     {{"CBA3.NDX", "damaged: it is marked unique, but records ..."}}, 1, 0, true,
     {{"CBA3.NDX",
       "made again: from CASHB1.DBF, {items} entries; it was damaged: it is marked unique, but records ..."}}},
};

INSTANTIATE_TEST_SUITE_P(TableDamages, LedgerCheck, ::testing::ValuesIn(kTableDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// The last item of a cash book whose header counts one too few, from the check to the next
// add: --repair counts it again, a report shows it, and the item added next goes after it.
TEST(MiscountedLedger, TheItemLeftOutIsCountedReportedAndKeptByTheNextAdd) {
  testing_support::ScratchDir dir;
  ASSERT_EQ(system((kSetup + " --demo books >/dev/null 2>&1").c_str()), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(system(("chown -R 65534:65534 " + dir.path()).c_str()), 0);
  }
  const long items = count_of("books/CASHB1.DBF");
  const std::string last = read_file("books/CASHB1.DBF").substr(kCashHeader + (items - 1) * kCashRecord + 1, 6);
  ASSERT_NE(setup("books 8", kReport).out.find(last), std::string::npos) << "the sound ledger's report lacks " << last;
  set_count("books/CASHB1.DBF", items - 1);

  const Ran check = setup("--check books");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("CASHB1.DBF   damaged: the header counts " + std::to_string(items - 1) +
                           " records, the file holds " + std::to_string(items) +
                           " whole records and the indexes refer to record " + std::to_string(items) + "\n"),
            std::string::npos)
      << check.out;
  const Ran repair = setup("--repair books");
  EXPECT_EQ(repair.status, 0) << repair.out;
  EXPECT_NE(repair.out.find("varnholt-setup: the header of CASHB1.DBF in books now counts every record its indexes "
                            "hold\n"),
            std::string::npos)
      << repair.out;
  const Ran again = setup("--check books");
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(count_of("books/CASHB1.DBF"), items);
  const Ran report = setup("books 8", kReport);
  EXPECT_EQ(report.status, 0);
  EXPECT_NE(report.out.find(last), std::string::npos) << "the report lacks item " << items << ", " << last;

  ASSERT_EQ(chdir("books"), 0);
  add_item();
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_EQ(count_of("books/CASHB1.DBF"), items + 1);
  EXPECT_EQ(read_file("books/CASHB1.DBF").substr(kCashHeader + (items - 1) * kCashRecord + 1, 6), last);
  EXPECT_EQ(setup("--check books").status, 0);
}

}  // namespace
}  // namespace ledger_check

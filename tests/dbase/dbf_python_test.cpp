// Tables this library writes must open in a reader we did not write: Debian's python3-dbf.
#include <cstdio>
#include <string>

#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;

// Runs python3-dbf over ITEMS.DBF and returns one line per record:
// deleted|REF|BOOK|DATE|AMOUNT|NOTE, and a first line with the field specs.
std::string read_with_python_dbf() {
  const char* script =
      "import dbf\n"
      "t = dbf.Table('ITEMS.DBF')\n"
      "t.open(dbf.READ_ONLY)\n"
      "print(';'.join(t.structure()))\n"
      "for r in t:\n"
      "    d = r.date\n"
      "    ds = d.strftime('%Y%m%d') if d else '-'\n"
      "    a = r.amount\n"
      "    print('%s|%s|%s|%s|%s|%s' % (dbf.is_deleted(r), r.ref.rstrip(), r.book, ds,\n"
      "          '%.2f' % a if a is not None else 'None', r.note.rstrip()))\n"
      "t.close()\n";
  FILE* f = std::fopen("read.py", "w");
  if (!f) return "cannot write read.py";
  std::fputs(script, f);
  std::fclose(f);
  FILE* p = popen("/usr/bin/python3 read.py 2>&1", "r");
  if (!p) return "cannot run python3";
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

TEST_F(TableTest, PythonDbfReadsTheSameFieldsAndValues) {
  if (system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-dbf missing";
  make_items_table();
  open_items();
  add("CHQ001", 1, "20260201", 117.5, "Timber");
  add("D00002", 2, "19991231", -42.25, "Refund");
  add("", 0, "        ", 0.125);
  ASSERT_EQ(dbase::go_record(2), 0);
  ASSERT_EQ(dbase::mark_deleted(), 0);
  ASSERT_EQ(dbase::flush(), 0);
  EXPECT_EQ(read_with_python_dbf(),
            "ref C(6);book N(2,0);date D;amount N(8,2);note C(15)\n"
            "False|CHQ001|1|20260201|117.50|Timber\n"
            "True|D00002|2|19991231|-42.25|Refund\n"
            "False||0|-|0.12|\n");
  EXPECT_TRUE(reported.empty());
}

}  // namespace

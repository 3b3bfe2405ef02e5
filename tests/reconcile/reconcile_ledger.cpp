/*
 * Builds a small ledger in the current directory, runs the tool on it through the shell, and reads
 * back what the run left. All of it works on the current directory, and make_ledger() deletes the
 * ledger there first, so a caller must stand in a folder it can lose. The ledger is closed again
 * before make_ledger() returns, because the tool opens it from another process. The helpers remove
 * their own capture and script files, so these do not show up when two folder_files() snapshots
 * are compared.
 */
#include "tests/reconcile/reconcile_ledger.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "dbase/dbase.h"
#include "ledger/ledger.h"

namespace reconcile_test {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

bool make_ledger(const std::vector<fixtures::CashItem>& items, const std::vector<double>& rates) {
  for (int i = 0; i < 11; ++i) std::filesystem::remove(ledger::ledger_file_names()[i]);  // the eleven files
  std::filesystem::remove("AUDIT.LOG");  // and the trail, which a new ledger begins afresh
  int errors = 0;
  // The handler holds a reference to the local count, so it has to be taken off again before this
  // function returns.
  dbase::set_error_handler([&errors](int, const std::vector<std::string>&) { ++errors; });
  std::string existing;
  if (ledger::create_ledger(".", &existing) != 0) ++errors;
  ledger::open_ledger();
  dbase::select_table(ledger::OPTION1);
  (void)dbase::go_record(0);
  (void)dbase::write_field_integer(ledger::OPTION, 1);
  const dbase::FieldHandle vat[] = {ledger::VAT1, ledger::VAT2, ledger::VAT3, ledger::VAT4, ledger::VAT5,
                                    ledger::VAT6, ledger::VAT7, ledger::VAT8, ledger::VAT9};
  // Rates past the ninth are ignored, and with fewer than nine the remaining VAT fields are not
  // written.
  for (std::size_t i = 0; i < rates.size() && i < 9; ++i) (void)dbase::write_field(vat[i], rates[i]);
  if (dbase::append() != 0) ++errors;
  for (const fixtures::CashItem& item : items)
    if (fixtures::append_item(item) != 0) ++errors;
  ledger::close_ledger();
  dbase::set_error_handler(nullptr);
  return errors == 0;
}

ToolRun run_reconcile(const std::string& args) {
  const std::string tool = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-reconcile";
  const int status = std::system((tool + " " + args + " >tool.out 2>tool.err").c_str());
  ToolRun r;
  // The shell passes on the tool's exit code. -1 stands for a shell that could not be started or
  // did not exit normally, which no expected status equals.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp("tool.out");
  r.err = slurp("tool.err");
  std::filesystem::remove("tool.out");
  std::filesystem::remove("tool.err");
  return r;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::map<std::string, std::string> folder_files() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    files[entry.path().filename().string()] = slurp(entry.path().string());
  return files;
}

std::vector<std::string> dbf_cash_book(bool* skip) {
  *skip = std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0;
  if (*skip) return {};
  const char* script =
      "import dbf\n"
      "t = dbf.Table('CASHB1.DBF'); t.open(dbf.READ_ONLY)\n"
      "def a(v): return '%.2f' % (v or 0)\n"
      "for r in t:\n"
      "    d = r.date\n"
      "    print('|'.join([r.cashref2.strip(), str(r.cb_no), d.strftime('%Y%m%d') if d else '', str(r.period),\n"
      "        r.details.strip(), str(r.vat_code), a(r.netrecd), a(r.vatrecd), a(r.netpaid), a(r.vatpaid),\n"
      "        str(r.nl_no), str(r.bank_rec), str(dbf.is_deleted(r))]))\n";
  write_text("dbf_read.py", script);
  // Python's error output joins the rows, so a script that fails shows its message in the
  // comparison.
  std::FILE* pipe = popen("/usr/bin/python3 dbf_read.py 2>&1", "r");
  std::vector<std::string> lines;
  if (!pipe) return lines;
  char buffer[1024];
  std::string all;
  while (std::fgets(buffer, sizeof buffer, pipe)) all += buffer;
  pclose(pipe);
  std::filesystem::remove("dbf_read.py");
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace reconcile_test

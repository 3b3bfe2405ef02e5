#include "ledger/audit_trail.h"

#include <memory>
#include <string>

#include "dbase/dbase.h"
#include "ledger/audit_log.h"
#include "ledger/ledger.h"

namespace ledger {
namespace {

// Attached when AUDIT.LOG cannot be used: every change is refused, so that none is made
// without its entry.
class RefusingLog final : public dbase::ChangeLog {
 public:
  int record_changing(const dbase::Table&, long, const char*, const char*) override { return refuse(); }
  int records_removing(const dbase::Table&, long, const std::vector<std::pair<long, std::string>>&) override {
    return refuse();
  }
  void change_abandoned(const dbase::Table&) override {}
  int sync() override { return 0; }

 private:
  static int refuse() {
    dbase::report_error(dbase::kErrOpen, {kAuditLogName});
    return -1;
  }
};

std::unique_ptr<AuditLog> g_log;
std::unique_ptr<RefusingLog> g_refusing;
bool g_detached = false;

dbase::ChangeLog* current_log() {
  if (g_detached) return nullptr;
  if (g_log) return g_log.get();
  return g_refusing.get();
}

// Opens the log (once a run); false when it cannot be used (said, and the refusing log set).
bool open_log() {
  if (g_log || g_refusing) return g_log != nullptr;
  std::string why;
  g_log = AuditLog::open(dbase::find_file_nocase(kAuditLogName), true, &why);
  if (g_log) return true;
  dbase::report_notice({why + ".", "Until it can be used, every change of the ledger is refused."});
  g_refusing = std::make_unique<RefusingLog>();
  return false;
}

}  // namespace

void open_audit_trail(const std::vector<dbase::Table*>& tables) {
  std::vector<dbase::Table*> held;
  for (dbase::Table* t : tables)
    if (t && t->holds_lock()) held.push_back(t);
  if (held.empty()) return;
  g_detached = false;
  // Reconciled before anything changes: a copy killed between an entry and its change.
  if (open_log()) (void)reconcile_audit_log(*g_log, held);  // a failure is reported
  for (dbase::Table* t : held) t->set_change_log(current_log());
}

void attach_audit_trail(dbase::Table* table) {
  if (!table || !table->holds_lock() || g_detached) return;
  (void)open_log();
  table->set_change_log(current_log());
}

void close_audit_trail() {
  g_log.reset();
  g_refusing.reset();
  g_detached = false;
}

AuditLog* audit_log() { return g_detached ? nullptr : g_log.get(); }

void detach_audit_log() {
  g_detached = true;
  for (int t : {OPTION1, CASHB1, NAMES1})
    if (dbase::Table* table = dbase::table_object(t)) table->set_change_log(nullptr);
}

}  // namespace ledger

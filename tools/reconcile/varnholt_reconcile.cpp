// varnholt-reconcile DIR --cash-book N --statement FILE [--closing-balance AMOUNT] [--days D]
//                    [--columns KEY=HEADER,...] [--period P --apply] [--rules RULES.csv [--add]]
//                    [--json] [--wait]
//
// Reads the bank's statement file (CSV, QIF or OFX), matches its lines against the
// outstanding items of cash book N (matching.h), and writes the matched pairs, the lines
// without an item, the items without a line and the balances, with the sets of items or lines
// that would explain a difference (difference.h). Nothing is written to the ledger without
// --apply and --period.
//
// The statement is read whole before the ledger is opened: a line that cannot be read ends
// the tool with status 1, "FILE:LINE: reason", and nothing opened or written.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "tools/reconcile/cash_book.h"
#include "tools/reconcile/clearing.h"
#include "tools/reconcile/reconciliation.h"
#include "tools/reconcile/rules.h"
#include "entry/vat.h"
#include "tools/reconcile/statement.h"
#include "ledger/vat_returns.h"
#include "tools/tool_conventions.h"

namespace {

using namespace reconcile;

// The command line as given. closing and columns stay text until main parses them, and period is
// optional so that main can tell a missing one from a given one.
struct Options {
  int cash_book = 0;
  std::string statement;
  std::string closing;
  int days = 10;
  std::string columns;
  std::optional<int> period;
  bool apply = false;
  std::string rules;
  bool add = false;
  bool json = false;
};

// The amount goes out as text such as "-12.50", so a program reading the JSON gets exact pence and
// no binary fraction.
nlohmann::json line_json(const StatementLine& l) {
  return {{"line", l.line}, {"date", day_text(l.day)}, {"amount", pence_text(l.pence)},
          {"reference", l.reference}, {"description", l.description}};
}

// A day of 0 is taken as no date and written as an empty string.
nlohmann::json item_json(const BookItem& i) {
  return {{"record", i.record}, {"date", i.day ? day_text(i.day) : ""}, {"amount", pence_text(i.pence)},
          {"reference", i.reference}, {"details", i.details}};
}

// Shows one signed net and one signed VAT for each item. new_items fills only the received or the
// paid side from the gross, so the subtraction gives the amount its sign: 100.00 net paid is shown
// as -100.00.
std::string additions_text(const Reconciliation& r, const std::vector<NewItem>& items, bool added) {
  std::string t = std::string("\n") + (added ? "Items added" : "Items the rules would add (--add adds them)") + " (" +
                  std::to_string(items.size()) + ")\n";
  for (const NewItem& i : items) {
    const StatementLine& l = r.statement.lines[i.line];
    char text[256];
    // std::llround is needed because a double times 100 can fall just short of the whole pence:
    // 1.15 * 100 is slightly under 115, and cutting it off would show 1.14. The reference and
    // details fit their columns, as new_items cut them to 6 and 15 characters.
    std::snprintf(text, sizeof text, "  line %5d  %s  %-6s  %-15s  code %d  nominal %3d  net %s  VAT %s\n", l.line,
                  date_text(l.day).c_str(), i.reference.c_str(), i.details.c_str(), i.rule->vat_code, i.rule->nominal,
                  pence_text(std::llround((i.net_received - i.net_paid) * 100)).c_str(),
                  pence_text(std::llround((i.vat_received - i.vat_paid) * 100)).c_str());
    t += text;
  }
  return t;
}

// Keeps received and paid apart, unlike the signed figures of additions_text. rule_line is the
// line of the rules file the rule came from, so a reader can trace an item back to its rule. With
// no items the result is an empty array, not null.
nlohmann::json additions_json(const Reconciliation& r, const std::vector<NewItem>& items) {
  nlohmann::json list = nlohmann::json::array();
  for (const NewItem& i : items)
    list.push_back({{"line", r.statement.lines[i.line].line}, {"rule_line", i.rule->line},
                    {"reference", i.reference}, {"details", i.details}, {"vat_code", i.rule->vat_code},
                    {"nominal", i.rule->nominal},
                    {"net_received", pence_text(std::llround(i.net_received * 100))},
                    {"vat_received", pence_text(std::llround(i.vat_received * 100))},
                    {"net_paid", pence_text(std::llround(i.net_paid * 100))},
                    {"vat_paid", pence_text(std::llround(i.vat_paid * 100))}});
  return list;
}

// Resolves the indexes held in r into whole lines and items, so the output can be read without the
// vectors behind it. The arrays are created before their loops, so an empty list is written as []
// and not left out.
std::string reconciliation_json(const Reconciliation& r, bool apply, const std::vector<NewItem>& items, bool add) {
  nlohmann::json j;
  j["cash_book"] = r.cash_book;
  j["matched"] = nlohmann::json::array();
  for (const auto& [line, item] : r.match.pairs)
    j["matched"].push_back({{"line", line_json(r.statement.lines[line])}, {"item", item_json(r.book.outstanding[item])}});
  j["unmatched_lines"] = nlohmann::json::array();
  for (std::size_t l : r.match.unmatched_lines) j["unmatched_lines"].push_back(line_json(r.statement.lines[l]));
  j["already_cleared"] = nlohmann::json::array();
  // item indexes book.cleared here, while in the matched pairs it indexes book.outstanding; mixing
  // them up would name the wrong record.
  for (const auto& [line, item] : r.already_cleared)
    j["already_cleared"].push_back({{"line", line_json(r.statement.lines[line])}, {"item", item_json(r.book.cleared[item])}});
  j["unmatched_items"] = nlohmann::json::array();
  for (std::size_t i : r.match.unmatched_items) j["unmatched_items"].push_back(item_json(r.book.outstanding[i]));
  // closing and difference are null when no closing balance is known, which keeps that case apart
  // from a difference of 0.00. The difference is closing less book: 150.00 against 120.00 gives
  // "30.00".
  j["balances"] = {{"cleared", pence_text(r.book.cleared_pence)},
                   {"matched", pence_text(r.matched_pence)},
                   {"book", pence_text(r.book_pence())},
                   {"closing", r.closing_pence ? nlohmann::json(pence_text(*r.closing_pence)) : nlohmann::json()},
                   {"difference", r.closing_pence ? nlohmann::json(pence_text(*r.closing_pence - r.book_pence()))
                                                  : nlohmann::json()}};
  j["explanations"] = nlohmann::json::array();
  // Two steps lead to each member: the set holds positions in r.explainers, and the explainer's
  // index then points into the statement's lines or the outstanding items, as is_line says. A line
  // is named by its line in the file, an item by its record.
  for (const auto& set : r.explanation.sets) {
    nlohmann::json members = nlohmann::json::array();
    for (std::size_t at : set) {
      const Explainer& e = r.explainers[at];
      members.push_back(e.is_line ? nlohmann::json{{"line", r.statement.lines[e.index].line}}
                                  : nlohmann::json{{"record", r.book.outstanding[e.index].record}});
    }
    j["explanations"].push_back(members);
  }
  j["search_bound_reached"] = r.explanation.bound_reached;
  // Both counts come from the options, as this text is built before write_clearing runs; the exit
  // status tells whether the write succeeded.
  j["marked"] = apply ? r.match.pairs.size() : 0;
  j["additions"] = additions_json(r, items);
  j["added"] = add ? items.size() : 0;
  return j.dump(2) + "\n";
}

// Opened as binary so that the bytes reach the parsers as they stand in the file. assign replaces
// what *text held, which lets main use one string for the statement and then for the rules.
bool read_file(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// Works in a fixed order: options, statement and rules are checked first, then the ledger is
// opened, the match and the additions are worked out in memory, and the writing comes last. Once
// open_ledger has succeeded, each way out has to go through close_ledger.
int main(int argc, char** argv) {
  tools::start_process();
  tools::Command cmd("varnholt-reconcile",
                     "matches the bank's statement file against the outstanding items of a cash book in DIR");
  Options o;
  CLI::App& cli = cmd.cli();
  cli.add_option("--cash-book", o.cash_book, "the cash book (CB_NO) the statement is of")->required()->check(CLI::Range(0, 99));
  cli.add_option("--statement", o.statement, "the statement file: CSV with a header row, QIF or OFX")->required();
  cli.add_option("--closing-balance", o.closing, "the statement's closing balance, where the file gives none");
  cli.add_option("--days", o.days, "how many days apart a line's and an item's dates may be (10)")->check(CLI::Range(0, 3660));
  cli.add_option("--columns", o.columns, "the CSV's columns by header: date=,amount=,in=,out=,description=,reference=,balance=");
  cli.add_option("--period", o.period, "the period the matched items cleared in (1 to 99)")->check(CLI::Range(1, 99));
  cli.add_flag("--apply", o.apply, "marks the matched items cleared in --period");
  cli.add_option("--rules", o.rules, "RULES.csv: description patterns and the nominal account and VAT code they mean");
  cli.add_flag("--add", o.add, "with --apply, adds the lines a rule covers as items cleared in --period");
  cli.add_flag("--json", o.json, "the report as JSON");
  if (const std::optional<int> end = cmd.parse(argc, argv)) return *end;
  // The comma expression reports the error and then yields the exit status. This check is also
  // what allows *o.period to be read further down without another test.
  if (o.apply && !o.period) return cmd.error("--apply needs --period P"), tools::kExitUsage;
  // Asking for --apply here brings in the check above, so --add implies a period as well.
  if (o.add && (o.rules.empty() || !o.apply)) return cmd.error("--add needs --rules and --apply"), tools::kExitUsage;

  Reconciliation r;
  r.cash_book = o.cash_book;
  r.statement_file = o.statement;
  CsvColumns columns;
  std::string why;
  if (!o.columns.empty() && !parse_columns(o.columns, &columns, &why)) return cmd.error("%s", why.c_str()), tools::kExitUsage;
  // Set before the statement is read, so that an amount on the command line takes precedence; the
  // file's own balance fills in only when this is still empty.
  if (!o.closing.empty()) {
    r.closing_pence = parse_amount(o.closing);
    if (!r.closing_pence) return cmd.error("--closing-balance takes an amount, not %s", o.closing.c_str()), tools::kExitUsage;
  }
  std::string text;
  if (!read_file(o.statement, &text)) return cmd.error("cannot read %s", o.statement.c_str()), tools::kExitFailed;
  ReadFailure failure;
  if (!read_statement_text(text, columns, &r.statement, &failure)) {
    cmd.error("%s:%d: %s; nothing was written", o.statement.c_str(), failure.line, failure.reason.c_str());
    return tools::kExitFailed;
  }
  if (!r.closing_pence) r.closing_pence = r.statement.closing_pence;
  std::vector<Rule> rules;
  // The rules are read before the ledger is opened, so a bad rules file ends the run with nothing
  // to close. The items made later point into this vector, so it must not change after new_items.
  if (!o.rules.empty()) {
    if (!read_file(o.rules, &text)) return cmd.error("cannot read %s", o.rules.c_str()), tools::kExitFailed;
    if (!read_rules(text, &rules, &failure)) {
      cmd.error("%s:%d: %s; nothing was written", o.rules.c_str(), failure.line, failure.reason.c_str());
      return tools::kExitFailed;
    }
  }

  // Write access is asked for only with --apply; a plain report opens the ledger read-only.
  const tools::LedgerAccess access = o.apply ? tools::LedgerAccess::kReadWrite : tools::LedgerAccess::kReadOnly;
  if (const int status = tools::open_ledger(cmd, access); status != tools::kExitDone) return status;
  if (!read_cash_book(o.cash_book, &r.book)) {
    cmd.error("the cash book could not be read; nothing was written");
    tools::close_ledger();
    return tools::kExitFailed;
  }
  // The stop function turns true two seconds from here. A steady clock is used so that a change of
  // the system time cannot move the deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The name is qualified because the using directive above makes plain reconcile ambiguous
  // between the namespace and the function.
  reconcile::reconcile(&r, o.days, [deadline] { return std::chrono::steady_clock::now() > deadline; });

  std::vector<NewItem> items;
  std::vector<std::string> records;
  if (!rules.empty()) {
    // Has to come before new_items, which splits the amounts at the rates loaded last.
    entry::load_vat_rates();  // the options record's rates, as the gross entry form loads them
    // unmatched_lines leaves out lines already cleared, so reading a statement a second time does
    // not propose their items again.
    items = new_items(r.statement.lines, r.match.unmatched_lines, rules);
    if (o.add) records = item_records(items, r.statement.lines, o.cash_book, *o.period);
  }
  if (!records.empty()) {
    // An added item changes the VAT figures of its period: a period of a filed VAT return whose
    // lock stands takes none, as on the program's screens (a mark of an item cleared may be
    // made: it changes no VAT figure).
    std::vector<ledger::FiledReturn> returns;
    // Without the list of filed returns a lock on the period cannot be ruled out, so the run ends
    // here.
    if (ledger::read_filed_returns(&returns) != 0) {
      cmd.error("%s", ledger::kVatReturnsUnreadable);
      (void)tools::close_ledger();
      return tools::kExitFailed;
    }
    if (const ledger::FiledReturn* locked = ledger::locked_return_for(returns, *o.period)) {
      cmd.error("%s; nothing was written", ledger::period_locked_text(*o.period, *locked).c_str());
      (void)tools::close_ledger();
      return tools::kExitUsage;
    }
  }
  std::string report = o.json ? reconciliation_json(r, o.apply, items, o.add) : reconciliation_text(r);
  if (!rules.empty() && !o.json) report += additions_text(r, items, o.add);
  bool written = tools::engine_errors() == 0 && records.size() == (o.add ? items.size() : 0);
  if (!written) cmd.error("the ledger could not be read; nothing was written");
  if (o.apply && written) {
    // The marks and the added records are handed over in one call, with 0 meaning success.
    written = write_clearing(r, *o.period, records) == 0;
    // journal_left tells the two failures apart: with a journal the changes will be finished at
    // the next opening, without one the ledger is as it was.
    if (!written)
      cmd.error(journal_left() ? "the changes were not all written; the next opening of the ledger finishes them"
                               : "the ledger could not be written; nothing was changed");
    else if (!o.json)
      report += "\nMarked " + std::to_string(r.match.pairs.size()) + " items cleared in period " +
                std::to_string(*o.period) + (o.add ? " and added " + std::to_string(records.size()) : std::string()) +
                ".\n";
  }
  // The ledger is closed before the report is printed, so an output failure cannot leave it open.
  // The report is printed even when the write failed.
  const int closed = tools::close_ledger();
  if (const int err = tools::write_standard_output(report); err != 0) {
    cmd.error("cannot write standard output: %s", std::strerror(err));
    return tools::kExitFailed;
  }
  // written stays true in a run without --apply unless an earlier check failed, and then the
  // status of closing the ledger decides the result.
  return written ? closed : tools::kExitFailed;
}

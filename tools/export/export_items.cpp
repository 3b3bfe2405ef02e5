/*
 * Reads cash-book items from CASHB1 and writes them as CSV rows or plain-text journal entries.
 * walk_items goes over the table once to group record numbers by cash book, then fetches each
 * chosen record again, fills one Item and hands it to the visitor. The append functions add an
 * Item's text to the end of a string that the caller owns. Text stays in code page 437 inside an
 * Item and becomes UTF-8 when it is written; amounts are carried as whole pennies, so no rounding
 * creeps in between reading and writing.
 */
#include "tools/export/export_items.h"

#include <map>
#include <string_view>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/numeric.h"
#include "ledger/ledger.h"
#include "ledger/names.h"
#include "platform/cp437.h"

namespace exporting {
namespace {

// Where each field the export reads lies in a CASHB1 record.
struct Fields {
  const dbase::FieldInfo *ref, *cb, *date, *period, *details, *vat_code, *net_recd, *vat_recd, *net_paid,
      *vat_paid, *nl, *bank_rec;
  // All twelve fields must be there, because the readers below use these pointers without a test.
  bool found() const {
    return ref && cb && date && period && details && vat_code && net_recd && vat_recd && net_paid && vat_paid &&
           nl && bank_rec;
  }
};

Fields fields_of(const dbase::RecordLayout& l) {
  // The order must match the declaration in Fields. All members have the same type, so two swapped
  // names would compile and put amounts in the wrong columns.
  return {l.find("CASHREF2"), l.find("CB_NO"),   l.find("DATE"),    l.find("PERIOD"),
          l.find("DETAILS"),  l.find("VAT_CODE"), l.find("NETRECD"), l.find("VATRECD"),
          l.find("NETPAID"),  l.find("VATPAID"),  l.find("NL_NO"),   l.find("BANK_REC")};
}

// A view into the table's own buffer: it must be used or copied before the next go.
std::string_view bytes(const char* record, const dbase::FieldInfo* f) {
  return std::string_view(record + f->offset, static_cast<std::size_t>(f->width));
}

// Trailing blanks and zero bytes are padding and are cut; leading blanks stay.
std::string text(const char* record, const dbase::FieldInfo* f) {
  std::string_view t = bytes(record, f);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  return std::string(t);
}

long whole(const char* record, const dbase::FieldInfo* f) {
  return dbase::whole_number(dbase::parse_number(bytes(record, f)));
}

// 12.34 becomes 1234. A value that round_to_units cannot take counts as 0.
std::int64_t pennies(const char* record, const dbase::FieldInfo* f) {
  std::int64_t units = 0;
  return dbase::round_to_units(dbase::parse_number(bytes(record, f)), 2, units) ? units : 0;
}

// The names of the cash books or the nominal accounts, looked up once each as the reports
// look them up (ledger::find_name).
class Names {
 public:
  Names(int index, dbase::FieldHandle key) : index_(index), key_(key) {}
  // The pointer stays valid while this object lives, since a std::map does not move its entries
  // when others are added. It is never null: a number without a name gets an empty string, which
  // also keeps it from being looked up again.
  const std::string* of(long number) {
    auto [at, added] = names_.try_emplace(number);
    if (added && ledger::find_name(index_, key_, static_cast<double>(number))) {
      std::string_view t = dbase::field_text(ledger::ALLNAMES);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      at->second = std::string(t);
    }
    return &at->second;
  }

 private:
  int index_;
  dbase::FieldHandle key_;
  std::map<long, std::string> names_;
};

bool wanted(const std::optional<tools::Range>& range, long n) { return !range || range->holds(n); }

void append_csv_field(std::string& out, const std::string& cp437) {
  // Quotes are added only for a comma, a quote or a line end. A field 6" pipe is written as "6""
  // pipe".
  if (cp437.find_first_of(",\"\r\n") == std::string::npos) {
    append_utf8(out, cp437);
    return;
  }
  out += '"';
  for (char c : cp437) {
    if (c == '"') out += '"';
    // Inside quotes an ASCII byte goes out as it stands, so line ends survive; append_utf8 would
    // send control characters through the code page table.
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      append_utf8(out, std::string(1, c));
    }
  }
  out += '"';
}

void append_number(std::string& out, long n) { out += std::to_string(n); }

}  // namespace

// False means that a table or field is missing or a record could not be read, perhaps after some
// items were visited; true also covers a visitor that stopped early. The Item is reused and its
// name pointers end with this call, so a visitor must copy what it wants to keep.
bool walk_items(const Selection& selection, const std::function<bool(const Item&)>& visit, Walked* walked) {
  *walked = {};
  dbase::Table* table = dbase::table_object(ledger::CASHB1);
  if (!table || ledger::NAMES1 < 0) return false;
  const Fields f = fields_of(table->layout());
  if (!f.found()) return false;
  const long count = table->record_count();

  // First the record numbers of each cash book's items, in record order; then each cash
  // book's items in turn, from the lowest number.
  std::map<long, std::vector<long>> by_cash_book;
  for (long n = 1; n <= count; ++n) {
    if (table->go(n) != 0) return false;
    const char* r = table->buffer();
    const long cb = whole(r, f.cb);
    // The filter comes before the deletion test, so walked->deleted counts deleted records within
    // the selection alone.
    if (!wanted(selection.cash_books, cb) || !wanted(selection.periods, whole(r, f.period))) continue;
    if (r[0] == '*') {
      ++walked->deleted;
      continue;
    }
    // If records 1 to 4 belong to cash books 2, 1, 2 and 1, the visits go 2, 4, 1, 3.
    by_cash_book[cb].push_back(n);
  }

  Names cash_books(ledger::NAM2, ledger::CASHB_NO), nominals(ledger::NAM3, ledger::NOMINAL_NO);
  Item item;
  for (const auto& [cb, records] : by_cash_book) {
    for (const long n : records) {
      // The first pass kept numbers only, so the record is fetched again, and the buffer pointer
      // is taken anew after the move.
      if (table->go(n) != 0) return false;
      const char* r = table->buffer();
      item.record = n;
      item.reference = text(r, f.ref);
      item.cash_book = cb;
      item.date = std::string(bytes(r, f.date));
      // An invalid date becomes empty, which the writers take as no date; a valid one has the
      // eight digits they cut up by position.
      if (!dbase::is_valid_date(item.date)) item.date.clear();
      item.period = whole(r, f.period);
      item.details = text(r, f.details);
      item.vat_code = whole(r, f.vat_code);
      item.net_received = pennies(r, f.net_recd);
      item.vat_received = pennies(r, f.vat_recd);
      item.net_paid = pennies(r, f.net_paid);
      item.vat_paid = pennies(r, f.vat_paid);
      item.nominal = whole(r, f.nl);
      item.cleared = whole(r, f.bank_rec);
      item.cash_book_name = cash_books.of(cb);
      item.nominal_name = nominals.of(item.nominal);
      // Counted before the visit, so the item at which a visitor stops is included.
      ++walked->items;
      if (!visit(item)) return true;
    }
  }
  return true;
}

void append_utf8(std::string& out, const std::string& cp437) {
  for (const char byte : cp437) {
    if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII: the same in both
      out += byte;
      continue;
    }
    // Code page byte 0x82 is U+00E9 and becomes the two bytes C3 A9; 0xB3 is U+2502 and becomes
    // the three bytes E2 94 82. Three are enough, as the code page has no character above U+FFFF.
    const char32_t c = platform::cp437_to_unicode(static_cast<unsigned char>(byte));
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

void append_amount(std::string& out, std::int64_t pennies) {
  // Written from the pennies, digit by digit, as the table library writes an amount it has
  // rounded to them; only amounts too large for any ledger field go through the library.
  constexpr std::int64_t kDirect = 1'000'000'000'000'000;
  if (pennies > -kDirect && pennies < kDirect) {
    // Filled from the right. The longest direct amount has 15 digits, a point and a sign, 17
    // characters in all.
    char buf[24];
    char* p = buf + sizeof buf;
    std::uint64_t u = pennies < 0 ? static_cast<std::uint64_t>(-pennies) : static_cast<std::uint64_t>(pennies);
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
    *--p = '.';
    // Runs at least once, so there is a digit before the point: -5 pennies gives -0.05.
    do {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (pennies < 0) *--p = '-';
    out.append(p, buf + sizeof buf);
    return;
  }
  // The library pads the number to 24 places, and the leading blanks are cut off.
  const std::string text = dbase::format_number(static_cast<double>(pennies) / 100.0, 24, 2);
  out.append(text, text.find_first_not_of(' '));
}

// The sixteen names must stay in the order in which append_csv_row writes its values.
void append_csv_header(std::string& out) {
  out +=
      "record,reference,cash_book,cash_book_name,date,period,details,nominal,nominal_name,vat_code,"
      "net_received,vat_received,net_paid,vat_paid,gross,cleared_period\r\n";
}

void append_csv_row(std::string& out, const Item& item) {
  append_number(out, item.record);
  out += ',';
  append_csv_field(out, item.reference);
  out += ',';
  append_number(out, item.cash_book);
  out += ',';
  // The name pointers are followed without a test in a CSV row, so both must be set, as walk_items
  // sets them.
  append_csv_field(out, *item.cash_book_name);
  out += ',';
  // Without a date the column stays empty; the comma after it is still written, so the later
  // columns keep their places.
  if (!item.date.empty()) {
    out.append(item.date, 0, 4);
    out += '-';
    out.append(item.date, 4, 2);
    out += '-';
    out.append(item.date, 6, 2);
  }
  out += ',';
  append_number(out, item.period);
  out += ',';
  append_csv_field(out, item.details);
  out += ',';
  append_number(out, item.nominal);
  out += ',';
  append_csv_field(out, *item.nominal_name);
  out += ',';
  append_number(out, item.vat_code);
  for (const std::int64_t amount : {item.net_received, item.vat_received, item.net_paid, item.vat_paid, item.gross()}) {
    out += ',';
    append_amount(out, amount);
  }
  out += ',';
  if (item.cleared > 0) append_number(out, item.cleared);
  out += "\r\n";
}

namespace {

// Keeps of a code page 437 text the characters every plain-text accounting program takes in
// an account name: ASCII letters and digits, '-', '_', '.', '&' and single blanks between
// words. The rest (':' the separator, ';' a comment, brackets and parentheses of virtual
// postings, '@' of prices, the letters beyond ASCII) is left out.
std::string account_text(const std::string& cp437) {
  std::string out;
  // A blank is held back until the next kept character, so blanks at either end vanish and runs
  // shrink to one: "  Smith (Sales) " becomes "Smith Sales". A double blank inside a name would
  // end the account name early in a journal.
  bool blank = false;
  for (const char c : cp437) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '&';
    if (keep) {
      if (blank && !out.empty()) out += ' ';
      out += c;
      blank = false;
    } else if (c == ' ') {
      blank = true;
    }
  }
  return out;
}

// A journal description or code: UTF-8, on one line, without the ';' that starts a comment.
std::string journal_text(const std::string& cp437) {
  std::string cleaned;
  // A comma takes the place of the character, so the words on both sides stay apart.
  for (const char c : cp437) cleaned += (c == ';' || c == '\t' || c == '\r' || c == '\n') ? ',' : c;
  std::string out;
  append_utf8(out, cleaned);
  return out;
}

void append_posting(std::string& out, const std::string& account, std::int64_t pennies) {
  out += "    ";
  out += account;
  // Two blanks, because a single one would be read as part of the account name.
  out += "  ";
  append_amount(out, pennies);
  out += " GBP\n";
}

}  // namespace

std::string account_segment(long number, const std::string* cp437_name) {
  // The number comes first, so accounts with equal names, or with no usable name, stay distinct.
  std::string segment = std::to_string(number);
  const std::string name = cp437_name ? account_text(*cp437_name) : "";
  if (!name.empty()) segment += " " + name;
  return segment;
}

void append_journal_entry(std::string& out, const Item& item) {
  if (item.date.empty()) {
    // A journal entry has to start with a date; the note added at the end of the line marks this
    // one as a placeholder.
    out += "1900-01-01";
  } else {
    out.append(item.date, 0, 4);
    out += '-';
    out.append(item.date, 4, 2);
    out += '-';
    out.append(item.date, 6, 2);
  }
  std::string code;
  // The code is written between parentheses, so its own are dropped: A(1)2 becomes A12.
  for (const char c : journal_text(item.reference))
    if (c != '(' && c != ')') code += c;
  while (!code.empty() && code.front() == ' ') code.erase(0, 1);
  if (!code.empty()) out += " (" + code + ")";
  std::string description = journal_text(item.details);
  // A description that began with a status mark would be read as one when there is no code.
  while (code.empty() && !description.empty() && (description.front() == '*' || description.front() == '!'))
    description.erase(0, 1);
  while (!description.empty() && description.front() == ' ') description.erase(0, 1);
  if (!description.empty()) out += " " + description;
  if (item.date.empty()) out += "  ; no date in the ledger";
  out += '\n';

  append_posting(out, "assets:bank:" + account_segment(item.cash_book, item.cash_book_name), item.gross());
  // The nominal account takes the net amount: paid is a debit (an expense), received a
  // credit (income).
  const std::int64_t net = item.net_paid - item.net_received;
  append_posting(out, (net > 0 ? "expenses:" : "income:") + account_segment(item.nominal, item.nominal_name), net);
  // An item without VAT gets a 0.00 posting here, one with paid VAT alone gets just the input
  // posting, and one with both gets two. Received VAT is written negative, as a credit.
  if (item.vat_received != 0 || item.vat_paid == 0) append_posting(out, "liabilities:vat:output", -item.vat_received);
  if (item.vat_paid != 0) append_posting(out, "assets:vat:input", item.vat_paid);
  out += '\n';
}

}  // namespace exporting

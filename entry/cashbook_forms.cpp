// The cash-book forms as tables of rows, labels, fields, columns and messages.
#include "entry/cashbook_forms.h"

#include "browser/record_form.h"
#include "core/frame.h"
#include "entry/vat_entry.h"
#include "ledger/ledger.h"

namespace entry {
namespace {

using browser::FormItem;
using namespace ledger;

constexpr const char* kReferenceHelp = "Enter your cheque no or depit no here";
constexpr const char* kPeriodHelp = "This is used for period & VAT analysis";
// The rates appear here as fixed wording only; the VAT screens work with those fetched by
// load_vat_rates() before the form is painted.
constexpr const char* kVatCodeHelp =
    "0 for outside scope,1 for 17.5% purchases, 5 for 17.5% sales etc";
// Marks amounts the user need not type: net and VAT on the gross form, but VAT alone on the net
// VAT form, where the net is the input.
constexpr const char* kCalculatedHelp = "The program will calculate this amount.";
constexpr const char* kBankRecHelp =
    "When item has cleared through bank enter period details as above";
// A row and a text with no field, so the cursor has nothing to visit here. It reaches each form as
// the last item of kNominalAndBank.
constexpr FormItem kDefaultsNote = {15, "NB Press return to enter 0 defaults"};

// Rows 3 to 6 and 12 to 13 are the same on every form.
constexpr FormItem kBookToDetails[] = {
    {3, "Cashbook Number", 1, &CB_NO, 20},
    {4, "Date ", 1, &DATE, 20},
    {5, "Period", 1, &PERIOD, 20, kPeriodHelp},
    {6, "Details", 1, &DETAILS, 20},
};
// Shared by all four forms, so moving a row here moves it on each of them. Row 15 is taken by the
// note, which is why the gross form's own notes start at row 16.
constexpr FormItem kNominalAndBank[] = {
    {12, "Nominal Account No", 1, &NL_NO, 22},
    {13, "Bank reconciliation", 1, &BANK_REC, 22, kBankRecHelp},
    kDefaultsNote,
};
// Same row and field as kReferenceWithHelp but without its help text; a form takes one of the two,
// and only the net entry form takes the one with help.
constexpr FormItem kReference[] = {{2, "Cash Reference", 1, &CASHREF2, 20}};
constexpr FormItem kReferenceWithHelp[] = {{2, "Cash Reference", 1, &CASHREF2, 20, kReferenceHelp}};
constexpr FormItem kVatCode[] = {{7, "VAT Code", 1, &VAT_CODE, 20, kVatCodeHelp}};

// VAT is typed by the user on this form, so rows 9 and 11 carry no help about calculation;
// otherwise the items equal those of kNetVatAmounts.
constexpr FormItem kNetAmounts[] = {
    {8, "Net Amount Received", 1, &NETRECD, 25},
    {9, "VAT Amount Received", 1, &VATRECD, 25},
    {10, "Net Amount Paid", 1, &NETPAID, 25},
    {11, "VAT Amount Paid", 1, &VATPAID, 25},
};

// Rows 7, 9 and 11 stay empty: no VAT code or VAT amounts on this form.
constexpr FormItem kNonVatAmounts[] = {
    {8, "Net Amount Received", 1, &NETRECD, 25},
    {10, "Net Amount Paid", 1, &NETPAID, 25},
};

// The gross amounts are not fields of CASHB1: their field handle is null and the item points to a
// screen variable instead. Net and VAT are record fields sharing one row, the net at column 5 and
// the VAT label at column 20 with its field at 25. The item order is the cursor order, so each
// gross amount is visited before the two amounts derived from it.
constexpr FormItem kGrossAmounts[] = {
    {8, "Gross Amount Received", 1, nullptr, 25, nullptr, &gross_received},
    {9, "Net", 1, &NETRECD, 5, kCalculatedHelp},
    {9, "VAT ", 20, &VATRECD, 25, kCalculatedHelp},
    {10, "Gross Amount Paid", 1, nullptr, 25, nullptr, &gross_paid},
    {11, "Net", 1, &NETPAID, 5, kCalculatedHelp},
    {11, "VAT  ", 20, &VATPAID, 25, kCalculatedHelp},
};
constexpr FormItem kGrossNotes[] = {
    {16, "This input facility will calculate the VAT & net payment/receipt"},
    {18, "This input form always shows gross values as"},
    {19, " nil after calculating the net & VAT"},
};

// The flag shares row 7 with the VAT code and is bound through the last member, a screen variable,
// so both the field handle and the number pointer before it are null.
constexpr FormItem kVatCodeAndFlag[] = {
    {7, "VAT Code", 1, &VAT_CODE, 20, kVatCodeHelp},
    {7, "Calculate VAT?", 23, nullptr, 40, "Enter Y or T to calculate VAT on net", nullptr,
     &calculate_vat},
};
constexpr FormItem kNetVatAmounts[] = {
    {8, "Net Amount Received", 1, &NETRECD, 25},
    {9, "VAT Amount Received", 1, &VATRECD, 25, kCalculatedHelp},
    {10, "Net Amount Paid", 1, &NETPAID, 25},
    {11, "VAT Amount Paid", 1, &VATPAID, 25, kCalculatedHelp},
};

}  // namespace

// The order of the tables in the list sets the cursor order, here from the reference on row 2 down
// to the bank reconciliation on row 13.
int net_entry_form() {
  return browser::paint_form(core::kNetEntryFrame, {kReferenceWithHelp, kBookToDetails, kVatCode,
                                                    kNetAmounts, kNominalAndBank});
}

int non_vat_form() {
  return browser::paint_form(core::kNonVatEntryFrame,
                             {kReference, kBookToDetails, kNonVatAmounts, kNominalAndBank});
}

// The notes come last and hold only text, so adding to them does not disturb the cursor order of
// the fields.
int gross_entry_form() {
  return browser::paint_form(core::kGrossEntryFrame, {kReference, kBookToDetails, kVatCode,
                                                      kGrossAmounts, kNominalAndBank, kGrossNotes});
}

int net_vat_form() {
  return browser::paint_form(core::kNetVatFrame, {kReference, kBookToDetails, kVatCodeAndFlag,
                                                  kNetVatAmounts, kNominalAndBank});
}

}  // namespace entry

// The options screens, each its frame and its table of labels and fields.
#include "browser/record_form.h"
#include "core/frame.h"
#include "entry/options.h"
#include "ledger/ledger.h"

namespace entry {
namespace {

using browser::FormItem;
using browser::ListColumn;
using namespace ledger;

// Each entry gives a heading with its column, then a field with its own column. The two columns
// agree except at the ends: Opt is headed at 0 with its value at 1, and Name is headed at 63 with
// its value at 62. A value has only the gap to the next column, so FROM_ACC at 4 has ten places
// before TO_ACC at 14.
constexpr ListColumn kListColumns[] = {
    {"Opt ", 0, &OPTION, 1},        {"From Acc ", 4, &FROM_ACC, 4}, {"To Acc ", 14, &TO_ACC, 14},
    {"From Per ", 22, &FROM_PER, 22}, {"To Per ", 32, &TO_PER, 32}, {"Page ", 40, &PAGE, 40},
    {"Pause ", 46, &PAUSE, 46},     {"Reptype", 53, &REPTYPE, 53},  {"Name ", 63, &YOURN, 62},
};

// Shown on both ends of the account range, while kForVat does the same for the period range.
constexpr const char* kForAnalysis = "For Analysis reports only.";
constexpr const char* kForVat = "For VAT Summary and Analysis reports only.";
// The two note texts are kept apart from their rows because each form places them differently.
constexpr const char* kNote1 = "NB  Use this entry form for your reporting requirements";
constexpr const char* kNote2 = "  Modify From Account No & To Account No,Type of report etc";

// Rows 2 to 10, the same on both forms.
constexpr FormItem kSettings[] = {
    {2, "Option ", 1, &OPTION, 20, "Enter 1 here -ONLY one record needed"},
    {3, "Your Name", 1, &YOURN, 20},
    {4, "From Account No", 1, &FROM_ACC, 20, kForAnalysis},
    {5, "To Account No", 1, &TO_ACC, 20, kForAnalysis},
    {6, "From Period No", 1, &FROM_PER, 20, kForVat},
    {7, "To Period No", 1, &TO_PER, 20, kForVat},
    {8, "Break  at line no", 1, &PAGE, 20, "Try 23 for screen, 54 or 60 for printer"},
    {9, "Pause at line ", 1, &PAUSE, 25, "Enter 1 if you wish to pause at page break"},
    {10, "Report type ", 1, &REPTYPE, 20, "Enter 0 for screen or 1 for printer"},
};

// The rates in cursor order VAT1 .. VAT9: odd ones on the left, even ones beside them.
constexpr FormItem kVatRates[] = {
    {11, "Purchases VAT1 rate ", 1, &VAT1, 25}, {11, "VAT2 rate ", 35, &VAT2, 45},
    {12, "Purchases VAT3 rate ", 1, &VAT3, 25}, {12, "VAT4 rate ", 35, &VAT4, 45},
    {13, "Sales VAT5 rate ", 1, &VAT5, 25},     {13, "VAT6 rate ", 35, &VAT6, 45},
    {14, "Sales VAT7 rate ", 1, &VAT7, 25},     {14, "VAT8 rate ", 35, &VAT8, 45},
    {15, "Special VAT9 rate ", 1, &VAT9, 25},
};

// The rates fill rows 11 to 15, so the notes must stand below them.
constexpr FormItem kNotesBelowVat[] = {{18, kNote1}, {19, kNote2}};
// Rows 12 and 14 are free only when the rates are left out; combined with kVatRates these notes
// would land on the rate rows.
constexpr FormItem kNotes[] = {{12, kNote1}, {14, kNote2}};

}  // namespace

// Serves as the browse screen for both the main-menu action and the options step; only the edit
// form differs between them.
int options_list() { return browser::paint_list(core::kOptionsListFrame, kListColumns); }
// The rates follow the settings in the list, so the cursor goes from the report type on row 10 to
// VAT1 on row 11.
int options_form_with_vat() {
  return browser::paint_form(core::kOptionsFormFrame, {kSettings, kVatRates, kNotesBelowVat});
}
// Uses the same frame as the form with the rates, so a change to that frame affects both forms.
int options_form() { return browser::paint_form(core::kOptionsFormFrame, {kSettings, kNotes}); }

}  // namespace entry

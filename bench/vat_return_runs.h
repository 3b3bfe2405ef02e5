// The VAT return benchmark: the nine boxes and the exceptions of a quarter (periods 1 to 3) on
// the whole ledger, ours (tools::vat::work_out_return, the CBA5 walk of varnholt-vat) beside
// SQLite doing the same sums with one GROUP BY and one query per kind of exception, each
// query's rows fetched. After the runs both sides' boxes (to the penny) and counts must agree.
//
// SQLite's cashb holds no deletion flag (its rows are the live records), so the kind "marked
// for deletion" has no query; the generated ledger has no such item either.
#pragma once

#include <map>
#include <string>

#include "bench/bench_context.h"

namespace bench {

// Prints the queries' plans. 0 or -1.
int prepare_vat_return_peer(Context& ctx);
void register_vat_return();
// The pair with its ratio and target and the cross-check; returns the number of targets missed.
int print_vat_return_summary(const Context& ctx, const std::map<std::string, double>& seconds);

}  // namespace bench

// The pieces of varnholt-setup: each works on the ledger open in the current directory.
#pragma once

namespace setup {

// Writes the one options record with its starting values.
int write_options_record();
// Adds a believable year of a small business: two cash books, named nominal accounts and
// a few hundred items over twelve periods, most of them reconciled.
int add_demo_year();
// Appends n generated items in large batches, then rebuilds the cash-book indexes once.
int add_generated_items(long n);

}  // namespace setup

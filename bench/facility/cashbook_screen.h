// The cash book browse screen laid out for the benchmark: the frame, headings and twelve
// fields of the cash book's browse painter, seventeen lines of one record each.
#pragma once

namespace facility_bench {

int cashbook_browse_screen();

}  // namespace facility_bench

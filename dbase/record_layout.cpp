/*
 * Finds a field by walking the list in order; the first match wins.
 */
#include "dbase/record_layout.h"

#include <cctype>

namespace dbase {

const FieldInfo* RecordLayout::find(std::string_view name) const {
  // "CUSTOMER_NUMBER" is sought as "CUSTOMER_N", since stored names have no more than that.
  if (name.size() > 10) name = name.substr(0, 10);
  for (const FieldInfo& f : fields) {
    if (f.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = std::toupper(static_cast<unsigned char>(f.name[i])) ==
             std::toupper(static_cast<unsigned char>(name[i]));
    if (same) return &f;
  }
  return nullptr;
}

}  // namespace dbase

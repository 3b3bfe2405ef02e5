// Mapping a descriptor for reading (file_mapping.cpp), for the POSIX file system. Internal.
#pragma once

#include <cstddef>
#include <memory>

#include "dbase/file_io.h"

namespace dbase {

// fd's first length bytes mapped PROT_READ, MAP_SHARED, or nullptr when mmap refuses (the
// file system cannot map files, the address space is full). The first mapping installs the
// handler that turns a lost page under copy_out into a false result.
std::unique_ptr<FileMapping> map_for_reading(int fd, std::size_t length);

}  // namespace dbase

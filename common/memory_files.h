// Files held in memory: while a memory_files_scope is active, text_source,
// text_sink and grads_file read and write the files of its map instead of
// the file system, with the same outcomes, so that a whole run can go in
// memory (whole-program fuzzing). The programs use the real files.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace common {

// The content of every file by its path as the run names it.
using memory_files = std::map<std::string, std::string, std::less<>>;

// Makes `files` the files of this thread until the scope ends. Scopes do not nest.
class memory_files_scope {
 public:
  explicit memory_files_scope(memory_files& files);
  ~memory_files_scope();
  memory_files_scope(const memory_files_scope&) = delete;
  memory_files_scope& operator=(const memory_files_scope&) = delete;
};

// The files of the active scope of this thread; null when the run uses the file system.
memory_files* active_memory_files();

}  // namespace common

/*
 * The scope stores a thread-local pointer to the caller's map and clears it; nothing is copied.
 */
#include "common/memory_files.h"

namespace common {

namespace {

thread_local memory_files* active = nullptr;

}  // namespace

memory_files_scope::memory_files_scope(memory_files& files) { active = &files; }

memory_files_scope::~memory_files_scope() { active = nullptr; }

memory_files* active_memory_files() { return active; }

}  // namespace common

/*
 * Registers thread names and looks them up under a mutex; an atomic flag lets lookups return empty
 * without locking until the first registration.
 */
#include "log/thread_names.h"

std::string TLogThreadListL::GetName(uint32_t thread_id) {
  if (empty_.load(std::memory_order_acquire)) return {};
  std::lock_guard guard(Lock);
  for (const Entry& e : List)
    if (e.thread_id == thread_id) return e.name;
  return {};
}

void TLogThreadListL::Register(std::string name, uint32_t thread_id) {
  std::lock_guard guard(Lock);
  List.push_back({std::move(name), thread_id});
  empty_.store(false, std::memory_order_release);
}

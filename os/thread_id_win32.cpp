/*
 * Asks the system for the thread's id on each call and keeps no copy.
 */
#include <windows.h>

#include "os/thread_id.h"

namespace os {

unsigned long CurrentThreadId() { return GetCurrentThreadId(); }

}  // namespace os
